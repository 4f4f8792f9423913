// The layout of the artwork data that the generator writes into a C++ source and the library
// reads back: fixed descriptions as tables, pixels and glyph coverage as zlib streams.
#pragma once

#include <cstddef>
#include <cstdint>

struct TPictureRecord {
  const char* Name;
  int Width;
  int Height;
  bool Masked;
};

struct TGlyphRecord {
  int Width;
  int Height;
  int Left;
  int Top;
  int Advance64;
};

struct TFontRecord {
  int Ascent;
  int Descent;
  int LineHeight;
  const TGlyphRecord* Glyphs;  // 95 records, ASCII 32..126
  const std::uint8_t* CoverageStream;  // zlib stream of every glyph's coverage in order
  std::size_t CoverageStreamSize;
  std::size_t CoverageSize;  // inflated size
};

// Defined in the generated source. The picture stream holds every picture's pixels in list
// order, each pixel as 4 bytes B, G, R, A (premultiplied), rows top first.
extern const TPictureRecord kPanelPictureRecords[];
extern const int kPanelPictureRecordCount;
extern const std::uint8_t kPanelPictureStream[];
extern const std::size_t kPanelPictureStreamSize;
extern const TFontRecord kPanelFontRecords[];  // ArialNarrow10, Arial10
extern const int kPanelFontRecordCount;
