/*
 * Rasterises the panel's run-time shapes into a DIB surface by coverage. Each pixel's distance to
 * the shape's edge gives its weight, and BlendPixel mixes the colour in. Rounded fills work out
 * coverage only near the edges and shade each row through Mix. Polylines and discs visit only
 * their bounding boxes, clipped to the surface.
 */
#include "editor/PanelDrawing.h"

#include <algorithm>
#include <cmath>

namespace panel_drawing {

namespace {

// How much of the pixel (X, Y) of Area lies inside Area with its corners rounded by Radius.
unsigned RoundedCoverage(const TRect& Area, int Radius, int X, int Y) {
  // Clamping into the area shrunk by Radius finds the nearest corner circle's centre. Example:
  // area {0,0,10,10}, Radius 3, pixel (1,1) gives centre (3,3), distance 2.83, inside 0.67,
  // coverage 171; pixel (0,0) gives 0.
  const float cx = static_cast<float>(std::clamp(X, Area.Left + Radius, Area.Right - 1 - Radius));
  const float cy = static_cast<float>(std::clamp(Y, Area.Top + Radius, Area.Bottom - 1 - Radius));
  const float distance = std::hypot(static_cast<float>(X) - cx, static_cast<float>(Y) - cy);
  const float inside = static_cast<float>(Radius) + 0.5f - distance;
  return static_cast<unsigned>(std::clamp(inside, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// Distance from (X, Y) to the segment A-B.
double SegmentDistance(double X, double Y, TPoint A, TPoint B) {
  const double dx = B.X - A.X, dy = B.Y - A.Y;
  const double length2 = dx * dx + dy * dy;
  // t projects the point onto A-B as a fraction of its length; a zero-length segment measures to
  // A, so it draws a disc.
  double t = length2 > 0 ? ((X - A.X) * dx + (Y - A.Y) * dy) / length2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(X - (A.X + t * dx), Y - (A.Y + t * dy));
}

}  // namespace

void StrokePolyline(TDIBSurface& Surface, const std::vector<TPoint>& Points, double Width, std::uint32_t RGB,
                    unsigned Opacity, const TRect* Clip) {
  const double half = Width / 2;
  const TRect area = Clip != nullptr ? Intersection(*Clip, Surface.Bounds()) : Surface.Bounds();
  if (area.Empty()) return;
  for (std::size_t i = 1; i < Points.size(); ++i) {
    const TPoint a = Points[i - 1], b = Points[i];
    // Bounds of the segment widened by half the width plus one pixel of rim; here right and bottom
    // are inclusive, hence the -1.
    const int left = std::max(area.Left, static_cast<int>(std::floor(std::min(a.X, b.X) - half - 1)));
    const int right = std::min(area.Right - 1, static_cast<int>(std::ceil(std::max(a.X, b.X) + half + 1)));
    const int top = std::max(area.Top, static_cast<int>(std::floor(std::min(a.Y, b.Y) - half - 1)));
    const int bottom = std::min(area.Bottom - 1, static_cast<int>(std::ceil(std::max(a.Y, b.Y) + half + 1)));
    for (int y = top; y <= bottom; ++y) {
      std::uint32_t* row = Surface.Row(y);
      for (int x = left; x <= right; ++x) {
        // A pixel's coverage by this segment; where segments meet, the larger one counts.
        const double distance = SegmentDistance(x + 0.5, y + 0.5, a, b);
        // Full coverage within half the width, falling to zero over the next pixel: a width of 2
        // at distance 1.25 gives 0.25.
        const double inside = std::clamp(half + 0.5 - distance, 0.0, 1.0);
        if (inside <= 0) continue;
        const auto coverage = static_cast<unsigned>(inside * Opacity + 0.5);
        row[x] = BlendPixel(row[x], OpaquePixel(RGB), coverage);
      }
    }
  }
}

void FillDisc(TDIBSurface& Surface, double X, double Y, double Radius, std::uint32_t RGB, unsigned Opacity) {
  // Grown by one pixel for the rim; here right and bottom are exclusive.
  const TRect area = Intersection({static_cast<int>(std::floor(X - Radius - 1)), static_cast<int>(std::floor(Y - Radius - 1)),
                                   static_cast<int>(std::ceil(X + Radius + 1)), static_cast<int>(std::ceil(Y + Radius + 1))},
                                  Surface.Bounds());
  for (int y = area.Top; y < area.Bottom; ++y) {
    std::uint32_t* row = Surface.Row(y);
    for (int x = area.Left; x < area.Right; ++x) {
      const double inside = std::clamp(Radius + 0.5 - std::hypot(x + 0.5 - X, y + 0.5 - Y), 0.0, 1.0);
      if (inside > 0) row[x] = BlendPixel(row[x], OpaquePixel(RGB), static_cast<unsigned>(inside * Opacity + 0.5));
    }
  }
}

std::uint32_t Mix(std::uint32_t A, std::uint32_t B, int Step, int Steps) {
  // Avoids dividing by zero; a one-row area, where Height-1 is 0, takes A.
  if (Steps <= 0) return A;
  std::uint32_t result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int a = static_cast<int>((A >> shift) & 0xFF);
    const int b = static_cast<int>((B >> shift) & 0xFF);
    // Truncating division: 0 to 255 at Step 1 of 2 gives 127. Alpha mixes like any other channel.
    result |= static_cast<std::uint32_t>(a + (b - a) * Step / Steps) << shift;
  }
  return result;
}

void FillRounded(TDIBSurface& Surface, const TRect& Area, int Radius, std::uint32_t Top, std::uint32_t Bottom) {
  const TRect clipped = Intersection(Area, Surface.Bounds());
  for (int y = clipped.Top; y < clipped.Bottom; ++y) {
    // Row 0 of Area gets Top and its last row gets Bottom, even where clipping starts lower.
    const std::uint32_t colour = Mix(Top, Bottom, y - Area.Top, Area.Height() - 1);
    std::uint32_t* row = Surface.Row(y);
    // Only the pixels within Radius of an edge need their coverage worked out; the rest lie wholly
    // inside.
    const bool cornerRow = y < Area.Top + Radius || y >= Area.Bottom - Radius;
    for (int x = clipped.Left; x < clipped.Right; ++x) {
      const bool cornerColumn = x < Area.Left + Radius || x >= Area.Right - Radius;
      const unsigned coverage = cornerRow || cornerColumn ? RoundedCoverage(Area, Radius, x, y) : 255u;
      if (coverage != 0) row[x] = BlendPixel(row[x], colour, coverage);
    }
  }
}

void RaisedBox(TDIBSurface& Surface, const TRect& Area, int Radius) {
  // Painted back to front. The edge fills everything, then a face inset by one pixel, then the
  // same face one pixel lower, so only row Top+1 keeps the highlight as the lit rim.
  FillRounded(Surface, Area, Radius, kEdge, kEdge);
  FillRounded(Surface, Inset(Area, 1), Radius - 1, kHighlight, kFaceBottom);
  FillRounded(Surface, {Area.Left + 1, Area.Top + 2, Area.Right - 1, Area.Bottom - 1}, Radius - 1, kFaceTop,
              kFaceBottom);
}

}  // namespace panel_drawing
