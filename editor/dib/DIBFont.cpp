/*
 * Measures and draws a line of text with the pen kept in 1/64 pixel, so fractional advances add up
 * before rounding. Characters outside the font are skipped without advancing.
 */
#include "editor/dib/DIBFont.h"

int TDIBFont::TextWidth(std::string_view Text) const {
  int advance64 = 0;
  for (const char c : Text) {
    if (const TDIBGlyph* glyph = Find(c)) advance64 += glyph->Advance64;
  }
  // Rounds to the nearest pixel: three advances of 600 give 1800, and (1800 + 32) >> 6 is 28.
  return (advance64 + 32) >> 6;
}

void DrawText(TDIBSurface& Surface, const TDIBFont& Font, std::string_view Text, int X, int Y, std::uint32_t RGB,
              const TRect& Clip) {
  const int baseline = Y + Font.Ascent;
  int pen64 = X * 64;
  for (const char c : Text) {
    const TDIBGlyph* glyph = Font.Find(c);
    if (glyph == nullptr) continue;
    if (glyph->Coverage != nullptr) {
      // Each glyph's start is rounded on its own. A glyph with no coverage only advances the pen.
      const int left = ((pen64 + 32) >> 6) + glyph->Left;
      Surface.BlendMask(glyph->Coverage, glyph->Width, glyph->Height, left, baseline - glyph->Top, RGB, Clip);
    }
    pen64 += glyph->Advance64;
  }
}
