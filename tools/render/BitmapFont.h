// A 5 x 7 pixel font for plot labels: printable ASCII letters, digits and common signs.
#pragma once

#include <cstdint>

namespace zul5::render {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
constexpr int kGlyphAdvance = 6;  // one blank column between characters

// The glyph of character c as 7 rows, bit 4 the leftmost column; null when the font lacks c.
const std::uint8_t* FindGlyph(char c);

}  // namespace zul5::render
