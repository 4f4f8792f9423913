// The parts of a panel that must be composed again: a short list of rectangles that falls back
// to their union when it grows.
#pragma once

#include <vector>

#include "editor/dib/DIBGeometry.h"

class TDirtyRegion {
 public:
  static constexpr std::size_t kMaxRects = 8;

  // Adds Area; nothing when it is empty or already covered. A rectangle that covers listed ones
  // replaces them; a list that would exceed kMaxRects becomes the union of all.
  void Add(const TRect& Area);
  const std::vector<TRect>& Rects() const { return FRects; }
  bool Empty() const { return FRects.empty(); }
  // Hands the list over and starts an empty one.
  std::vector<TRect> Take();

 private:
  std::vector<TRect> FRects;
};
