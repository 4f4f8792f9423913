/*
 * Builds the panel's art for a zoom step from the inflated artwork. The pictures become an image
 * list and two font atlases become fonts. Each keeps a shared pointer to its source, so the pixel
 * and coverage pointers it hands out stay valid.
 */
#include <memory>
#include <string>
#include <vector>

#include "editor/PanelImagesAndFonts.h"
#include "editor/artwork/ArtworkInflater.h"

namespace {

// The character height the panel's fonts were drawn for at 100 % (a font height of -10).
constexpr int kFontHeight = 10;

TDIBImageList ImageListOf(std::shared_ptr<const std::vector<TPicture>> Pictures) {
  std::vector<TDIBImage> images;
  std::vector<std::string> names;
  for (const TPicture& picture : *Pictures) {
    // The entries point into each picture's pixel vector, which the shared pointer moved into the
    // list keeps alive.
    images.push_back({picture.Width, picture.Height, picture.Pixels.data(), !picture.Masked});
    names.push_back(picture.Name);
  }
  return TDIBImageList(std::move(images), std::move(names), std::move(Pictures));
}

TDIBFont FontOf(std::shared_ptr<const TFontAtlas> Atlas, int Step) {
  TDIBFont font;
  font.Height = panel::Scaled(kFontHeight, Step);
  font.Ascent = Atlas->Ascent;
  font.Descent = Atlas->Descent;
  for (std::size_t i = 0; i < font.Glyphs.size(); ++i) {
    const TGlyph& glyph = Atlas->Glyphs[i];
    font.Glyphs[i] = {glyph.Width, glyph.Height,    glyph.Left,
                      glyph.Top,   glyph.Advance64, glyph.Coverage.empty() ? nullptr : glyph.Coverage.data()};
  }
  font.Owner = std::move(Atlas);
  return font;
}

}  // namespace

TPanelArt AcquirePanelArt(int Step) {
  // A step that is not one of the zoom steps falls back to 100.
  if (panel::ZoomStepIndex(Step) < 0) Step = 100;
  return {Step, ImageListOf(AcquirePanelPictures(Step)), FontOf(AcquirePanelFont(TPanelFont::ArialNarrow10, Step), Step),
          FontOf(AcquirePanelFont(TPanelFont::Arial10, Step), Step)};
}
