// An anti-aliased bitmap font for the printable ASCII characters and the drawing of one line of
// text with it. The glyph coverage lives with whoever made the font; Owner keeps it alive.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "editor/dib/DIBSurface.h"

struct TDIBGlyph {
  int Width = 0, Height = 0;
  int Left = 0;                            // the bitmap starts at pen + Left
  int Top = 0;                             // and at baseline - Top
  int Advance64 = 0;                       // pen advance in 1/64 pixel
  const std::uint8_t* Coverage = nullptr;  // Width x Height values 0..255
};

struct TDIBFont {
  static constexpr char kFirst = ' ';
  static constexpr char kLast = '~';

  int Height = 0;  // character height in pixels, as the font was asked for
  int Ascent = 0;  // baseline below the top of a line
  int Descent = 0;
  std::array<TDIBGlyph, kLast - kFirst + 1> Glyphs{};
  std::shared_ptr<const void> Owner;

  // The glyph of C; characters outside the set have none.
  const TDIBGlyph* Find(char C) const {
    return C >= kFirst && C <= kLast ? &Glyphs[static_cast<std::size_t>(C - kFirst)] : nullptr;
  }
  // Width of Text in whole pixels (the advances summed, then rounded).
  int TextWidth(std::string_view Text) const;
};

// Draws Text with its cell's top-left corner at (X, Y) in colour RGB (0xRRGGBB), only inside Clip.
void DrawText(TDIBSurface& Surface, const TDIBFont& Font, std::string_view Text, int X, int Y, std::uint32_t RGB,
              const TRect& Clip);
