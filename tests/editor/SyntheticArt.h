// Small pictures and a tiny font built in the test, so that painted pixels can be predicted.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/dib/DIBFont.h"
#include "editor/dib/DIBImageList.h"

namespace synthetic {

// Pixel value of a picture at (x, y).
using TPixelRule = std::function<std::uint32_t(int X, int Y)>;

struct TPictureRecipe {
  int Width = 0, Height = 0;
  TPixelRule Rule;
};

// An opaque pixel that encodes a picture number and a position, so that every pixel of every
// picture differs: red = Tag, green = X mod 256, blue = Y mod 256.
inline std::uint32_t Coded(int Tag, int X, int Y) {
  return 0xFF000000u | (static_cast<std::uint32_t>(Tag & 0xFF) << 16) | (static_cast<std::uint32_t>(X & 0xFF) << 8) |
         static_cast<std::uint32_t>(Y & 0xFF);
}

inline TDIBImageList MakeImageList(const std::vector<TPictureRecipe>& Recipes) {
  auto storage = std::make_shared<std::vector<std::vector<std::uint32_t>>>();
  std::vector<TDIBImage> images;
  for (const TPictureRecipe& recipe : Recipes) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(recipe.Width) * recipe.Height);
    for (int y = 0; y < recipe.Height; ++y)
      for (int x = 0; x < recipe.Width; ++x) pixels[static_cast<std::size_t>(y) * recipe.Width + x] = recipe.Rule(x, y);
    storage->push_back(std::move(pixels));
  }
  for (std::size_t i = 0; i < Recipes.size(); ++i)
    images.push_back({Recipes[i].Width, Recipes[i].Height, (*storage)[i].data()});
  return TDIBImageList(std::move(images), {}, storage);
}

// Every glyph is a solid block GlyphWidth x Height (full coverage) standing on the baseline,
// advancing GlyphWidth + 1 pixels; the blank has no bitmap.
inline TDIBFont MakeBlockFont(int GlyphWidth = 3, int Height = 5) {
  auto coverage = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(GlyphWidth) * Height, 255);
  TDIBFont font;
  font.Height = Height;
  font.Ascent = Height;
  font.Descent = 1;
  for (char c = TDIBFont::kFirst;; ++c) {
    TDIBGlyph& glyph = font.Glyphs[static_cast<std::size_t>(c - TDIBFont::kFirst)];
    glyph.Advance64 = (GlyphWidth + 1) * 64;
    if (c != ' ') {
      glyph.Width = GlyphWidth;
      glyph.Height = Height;
      glyph.Top = Height;
      glyph.Coverage = coverage->data();
    }
    if (c == TDIBFont::kLast) break;
  }
  font.Owner = coverage;
  return font;
}

}  // namespace synthetic
