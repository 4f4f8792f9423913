// The value-field and spin fonts rasterised with FreeType into anti-aliased glyph coverage.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editor/artwork/ArtworkRecords.h"

struct TRasterFont {
  int Ascent = 0, Descent = 0, LineHeight = 0;
  std::vector<TGlyphRecord> Glyphs;  // ASCII 32..126
  std::vector<uint8_t> Coverage;  // every glyph's Width x Height bytes, in order
};

// Character height (em size without internal leading) in pixels, as a VCL font height of -10.
constexpr int kPanelFontPixels = 10;

// The font of a character height of Pixels logical pixels, at a zoom step.
TRasterFont RasteriseFont(const std::string& fontFile, int pixels, int step);
