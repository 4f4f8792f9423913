// The panel's 23 pictures at their listed sizes, each coded with its list index, and block fonts.
#pragma once

#include "editor/PanelImagesAndFonts.h"
#include "editor/SyntheticArt.h"

namespace synthetic {

struct TListedSize {
  int Width, Height;
};

constexpr TListedSize kPanelPictureSizes[TPanelArt::kPictureCount] = {
    {514, 414}, {84, 8484}, {68, 6868}, {232, 40}, {156, 39}, {484, 25}, {208, 18}, {208, 18},
    {208, 18},  {208, 18},  {208, 18},  {208, 18}, {208, 18}, {208, 18}, {208, 18}, {208, 18},
    {10, 70},   {204, 68},  {76, 18},   {45, 19},  {42, 19},  {52, 18},  {42, 18}};

// Picture i has red = i; green and blue code the position.
inline TPanelArt MakePanelArt() {
  std::vector<TPictureRecipe> recipes;
  for (int i = 0; i < TPanelArt::kPictureCount; ++i) {
    recipes.push_back(
        {kPanelPictureSizes[i].Width, kPanelPictureSizes[i].Height, [i](int x, int y) { return Coded(i, x, y); }});
  }
  return {100, MakeImageList(recipes), MakeBlockFont(3, 10), MakeBlockFont(4, 10)};
}

}  // namespace synthetic
