#include "editor/PanelDrawing.h"

#include <algorithm>
#include <cmath>

namespace panel_drawing {

namespace {

// How much of the pixel (X, Y) of Area lies inside Area with its corners rounded by Radius.
unsigned RoundedCoverage(const TRect& Area, int Radius, int X, int Y) {
  const float cx = static_cast<float>(std::clamp(X, Area.Left + Radius, Area.Right - 1 - Radius));
  const float cy = static_cast<float>(std::clamp(Y, Area.Top + Radius, Area.Bottom - 1 - Radius));
  const float distance = std::hypot(static_cast<float>(X) - cx, static_cast<float>(Y) - cy);
  const float inside = static_cast<float>(Radius) + 0.5f - distance;
  return static_cast<unsigned>(std::clamp(inside, 0.0f, 1.0f) * 255.0f + 0.5f);
}

}  // namespace

std::uint32_t Mix(std::uint32_t A, std::uint32_t B, int Step, int Steps) {
  if (Steps <= 0) return A;
  std::uint32_t result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int a = static_cast<int>((A >> shift) & 0xFF);
    const int b = static_cast<int>((B >> shift) & 0xFF);
    result |= static_cast<std::uint32_t>(a + (b - a) * Step / Steps) << shift;
  }
  return result;
}

void FillRounded(TDIBSurface& Surface, const TRect& Area, int Radius, std::uint32_t Top, std::uint32_t Bottom) {
  const TRect clipped = Intersection(Area, Surface.Bounds());
  for (int y = clipped.Top; y < clipped.Bottom; ++y) {
    const std::uint32_t colour = Mix(Top, Bottom, y - Area.Top, Area.Height() - 1);
    std::uint32_t* row = Surface.Row(y);
    for (int x = clipped.Left; x < clipped.Right; ++x) {
      const unsigned coverage = RoundedCoverage(Area, Radius, x, y);
      if (coverage != 0) row[x] = BlendPixel(row[x], colour, coverage);
    }
  }
}

void RaisedBox(TDIBSurface& Surface, const TRect& Area, int Radius) {
  FillRounded(Surface, Area, Radius, kEdge, kEdge);
  FillRounded(Surface, Inset(Area, 1), Radius - 1, kHighlight, kFaceBottom);
  FillRounded(Surface, {Area.Left + 1, Area.Top + 2, Area.Right - 1, Area.Bottom - 1}, Radius - 1, kFaceTop,
              kFaceBottom);
}

}  // namespace panel_drawing
