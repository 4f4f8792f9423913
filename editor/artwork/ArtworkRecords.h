// The layout of the artwork data that the generator writes into C++ sources and the library
// reads back: fixed descriptions as tables, pixels and glyph coverage as zlib streams, one set
// for each zoom step.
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

// The pictures and fonts of one zoom step. The picture stream holds every picture's pixels in
// list order, each pixel as 4 bytes B, G, R, A (premultiplied), rows top first.
struct TArtworkStepRecord {
  int Step;  // percent
  const TPictureRecord* Pictures;
  int PictureCount;
  const std::uint8_t* PictureStream;
  std::size_t PictureStreamSize;
  const TFontRecord* Fonts;  // ArialNarrow10, Arial10
  int FontCount;
};

// Defined in the generated sources, in the order of panel::kZoomSteps.
// Pointers, so that the table is constant-initialised whatever order the sources start in.
extern const TArtworkStepRecord* const kPanelArtworkSteps[];
extern const int kPanelArtworkStepCount;
