// Rectangles in pixel coordinates and the rounding every control of the editor uses.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

// Left and Top inclusive, Right and Bottom exclusive.
struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;

  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool Empty() const { return Right <= Left || Bottom <= Top; }
  bool Contains(int X, int Y) const { return X >= Left && X < Right && Y >= Top && Y < Bottom; }
  bool Contains(const TRect& Other) const {
    return Other.Empty() || (Other.Left >= Left && Other.Right <= Right && Other.Top >= Top && Other.Bottom <= Bottom);
  }
  TRect Offset(int DX, int DY) const { return {Left + DX, Top + DY, Right + DX, Bottom + DY}; }
  bool operator==(const TRect&) const = default;
};

inline TRect RectOfSize(int Left, int Top, int Width, int Height) { return {Left, Top, Left + Width, Top + Height}; }

inline TRect Intersection(const TRect& A, const TRect& B) {
  TRect r{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right), std::min(A.Bottom, B.Bottom)};
  return r.Empty() ? TRect{} : r;
}

// The smallest rectangle holding both; an empty one adds nothing.
inline TRect Union(const TRect& A, const TRect& B) {
  if (A.Empty()) return B;
  if (B.Empty()) return A;
  return {std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right), std::max(A.Bottom, B.Bottom)};
}

// Nearest integer, ties to the even neighbour (the processor's default rounding mode).
inline std::int64_t RoundEven(long double Value) { return static_cast<std::int64_t>(std::nearbyintl(Value)); }
