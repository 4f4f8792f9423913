// The panel's 23 pictures and its two text fonts at every zoom step, generated at build time and
// embedded in the library as zlib streams. The first Acquire call of a step inflates that step's
// data alone; every holder shares the one copy, which is freed when the last holder lets go.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One picture of the panel's picture list: row-major, top row first, each pixel 0xAARRGGBB
// with premultiplied alpha (cairo's ARGB32 layout as uint32). Unmasked pictures have alpha 255.
struct TPicture {
  std::string Name;  // the list's display name, e.g. "Big Knob"
  int Width = 0, Height = 0;
  bool Masked = false;
  std::vector<uint32_t> Pixels;
};

// The list's indices are the panel table's (panel::TPicture in editor/PanelTable.h).

// The 23 pictures at a zoom step in percent (one of panel::kZoomSteps; any other takes 100),
// indexed as in the picture list. Inflated from the data embedded in the library on the first
// call; shared by every holder and freed when the last holder lets go.
std::shared_ptr<const std::vector<TPicture>> AcquirePanelPictures(int Step = 100);

// Value fields: Liberation Sans Narrow; spins: Liberation Sans; both with a character height of
// 10 px (no internal leading), as a VCL font height of -10 asks for.
enum class TPanelFont { ArialNarrow10, Arial10 };

struct TGlyph {
  int Width = 0, Height = 0;
  int Left = 0;  // bitmap offset from the pen position: x = pen + Left
  int Top = 0;   // y = baseline - Top
  int Advance64 = 0;  // advance in 1/64 px
  std::vector<uint8_t> Coverage;  // Width * Height, 0..255
};

struct TFontAtlas {
  static constexpr char kFirstChar = 32;
  static constexpr char kLastChar = 126;
  int Ascent = 0, Descent = 0, LineHeight = 0;  // px; Descent is positive below the baseline
  std::array<TGlyph, 95> Glyphs;  // ASCII 32..126
  // nullptr for characters outside 32..126.
  const TGlyph* Find(char c) const;
  // Width of a text in 1/64 px, the sum of its advances (characters without a glyph count 0).
  int TextWidth64(const std::string& Text) const;
};

std::shared_ptr<const TFontAtlas> AcquirePanelFont(TPanelFont font, int Step = 100);
// The steps the library holds data for, in order.
std::vector<int> EmbeddedZoomSteps();

// Bytes the inflated pictures take (pixel data only), for the memory figure.
std::size_t PanelPicturesByteSize(const std::vector<TPicture>& Pictures);
