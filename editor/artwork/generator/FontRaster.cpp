#include "FontRaster.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <stdexcept>

namespace {

constexpr int kFirstChar = 32;
constexpr int kLastChar = 126;

// Face units to whole pixels at a size in 1/64 pixel, rounded as the Windows text metrics of a
// font round them.
int ToPixels(long units, int unitsPerEm, long size64) {
  return static_cast<int>((units * size64 * 2 + 64L * unitsPerEm) / (128L * unitsPerEm));
}

}  // namespace

TRasterFont RasteriseFont(const std::string& fontFile, int pixels, int step) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) throw std::runtime_error("FreeType");
  const std::unique_ptr<FT_LibraryRec_, FT_Error (*)(FT_Library)> libraryGuard(library, FT_Done_FreeType);
  FT_Face face = nullptr;
  if (FT_New_Face(library, fontFile.c_str(), 0, &face) != 0) throw std::runtime_error("cannot open " + fontFile);
  const std::unique_ptr<FT_FaceRec_, FT_Error (*)(FT_Face)> faceGuard(face, FT_Done_Face);
  // The size at the zoom step, in 1/64 pixel (12.5 pixels at 125 %, not 13).
  const long size64 = static_cast<long>(pixels) * step * 64 / 100;
  if (FT_Set_Char_Size(face, 0, size64, 72, 72) != 0) throw std::runtime_error("font size");

  TRasterFont font;
  // Ascent and descent of the face's Windows metrics; the line is their sum (no extra leading),
  // the height a label of this font lays out.
  const int unitsPerEm = face->units_per_EM;
  font.Ascent = ToPixels(face->ascender, unitsPerEm, size64);
  font.Descent = ToPixels(-face->descender, unitsPerEm, size64);
  font.LineHeight = font.Ascent + font.Descent;
  for (int c = kFirstChar; c <= kLastChar; ++c) {
    // Light hinting keeps the letter shapes and lines the stems up with the pixel rows.
    if (FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL | FT_LOAD_FORCE_AUTOHINT) != 0) {
      throw std::runtime_error("cannot render a glyph");
    }
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    TGlyphRecord record{static_cast<int>(bitmap.width), static_cast<int>(bitmap.rows), slot->bitmap_left,
                        slot->bitmap_top, static_cast<int>(slot->advance.x)};
    for (unsigned row = 0; row < bitmap.rows; ++row) {
      const unsigned char* line = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
      font.Coverage.insert(font.Coverage.end(), line, line + bitmap.width);
    }
    font.Glyphs.push_back(record);
  }
  return font;
}
