// A 5 x 7 pixel font with descenders for plot labels: printable ASCII letters, digits and common signs.
#pragma once

#include <cstdint>

namespace zul5::render {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;  // rows from the top to the base line
constexpr int kGlyphRows = 9;    // with the two rows of descenders (g, j, p, q, y, comma)
constexpr int kGlyphAdvance = 6;  // one blank column between characters

// The glyph of character c as kGlyphRows rows, bit 4 the leftmost column; null when the font lacks c.
const std::uint8_t* FindGlyph(char c);

}  // namespace zul5::render
