/*
 * Draws the gate's activity display into a DIB surface: a transfer-curve plot with its unity,
 * range and threshold lines, a live dot on that plot, a scrolling history of per-column peaks, and
 * a dB scale beside them. Every level is placed with Along, which maps dB linearly onto a pixel
 * axis, with kFloorDb at one edge and 0 dB at the other. The curve plot and the history plot each
 * fill their well and draw their own grid before drawing anything else, so a call repaints its
 * whole area. Lines go through panel_drawing's polyline stroker clipped to the plot's area, and
 * single-pixel columns are alpha-blended directly.
 */
#include "editor/ActivityDrawing.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "editor/PanelDrawing.h"
#include "editor/dib/DIBFont.h"

namespace activity_drawing {

namespace {

using panel_drawing::TPoint;

// Position along a plot's axis of Length pixels for a level in dB, 0 at kFloorDb.
double Along(double Db, int Length) { return (Db - kFloorDb) / -kFloorDb * Length; }

// Rows are clipped to both Top..Bottom and the surface's height. Each pixel is blended toward RGB
// by Opacity, so 255 paints solid and lower values tint what is already there.
void FillColumn(TDIBSurface& Surface, int X, int Top, int Bottom, std::uint32_t RGB, unsigned Opacity) {
  for (int y = std::max(Top, 0); y < std::min(Bottom, Surface.Height()); ++y) {
    std::uint32_t* pixel = Surface.Row(y) + X;
    *pixel = BlendPixel(*pixel, OpaquePixel(RGB), Opacity);
  }
}

// Lines fall at multiples of kGridStepDb strictly between 0 dB and the floor, so the plot's edges
// get none. Horizontal lines are always drawn; vertical lines are added only for the curve plot.
void Grid(TDIBSurface& Surface, const TRect& Area, bool Vertical) {
  for (double db = -kGridStepDb; db > kFloorDb; db -= kGridStepDb) {
    const int y = Area.Bottom - 1 - static_cast<int>(std::lround(Along(db, Area.Height() - 1)));
    Surface.Fill({Area.Left, y, Area.Right, y + 1}, OpaquePixel(kGrid));
    if (!Vertical) continue;
    const int x = Area.Left + static_cast<int>(std::lround(Along(db, Area.Width() - 1)));
    Surface.Fill({x, Area.Top, x + 1, Area.Bottom}, OpaquePixel(kGrid));
  }
}

// A straight line drawn in dashes of Dash pixels with gaps as long.
void DashedLine(TDIBSurface& Surface, TPoint A, TPoint B, double Width, double Dash, std::uint32_t RGB,
                const TRect& Clip) {
  // Dashes start every 2 * Dash pixels, and the last one is cut off at the end. For example,
  // length 10 and Dash 3 give dashes over 0..3 and 6..9. A zero-length line draws nothing.
  const double length = std::hypot(B.X - A.X, B.Y - A.Y);
  if (length <= 0) return;
  for (double from = 0; from < length; from += 2 * Dash) {
    const double to = std::min(length, from + Dash);
    const TPoint p{A.X + (B.X - A.X) * from / length, A.Y + (B.Y - A.Y) * from / length};
    const TPoint q{A.X + (B.X - A.X) * to / length, A.Y + (B.Y - A.Y) * to / length};
    panel_drawing::StrokePolyline(Surface, {p, q}, Width, RGB, 255, &Clip);
  }
}

}  // namespace

double LevelDb(float Level) {
  // Zero, negative and NaN levels map to one step below the floor, so callers can place silence
  // just outside the plot. Other values are clamped to [floor - 1, +6]: 1.0 gives 0 dB, and 0.5
  // gives about -6.02 dB.
  if (!(Level > 0.0f)) return kFloorDb - 1.0;
  return std::clamp(20.0 * std::log10(static_cast<double>(Level)), kFloorDb - 1.0, 6.0);
}

void DrawCurvePlot(TDIBSurface& Surface, const TRect& Area, const TCurveSettings& Settings, double Scale) {
  Surface.Fill(Area, OpaquePixel(kWell));
  Grid(Surface, Area, true);
  const int width = Area.Width(), height = Area.Height();
  // The added 0.5 centres each coordinate on its pixel.
  const auto xOf = [&](double Db) { return Area.Left + Along(Db, width - 1) + 0.5; };
  const auto yOf = [&](double Db) { return Area.Bottom - 1 - Along(Db, height - 1) + 0.5; };
  const double line = std::max(1.0, 1.0 * Scale);
  panel_drawing::StrokePolyline(Surface, {{xOf(kFloorDb), yOf(kFloorDb)}, {xOf(0), yOf(0)}}, line * 0.8, kUnity, 255,
                                &Area);
  // The range: the floor the output never goes below, the key level less the range.
  const double rangeDb = 20.0 * std::log10(std::max(static_cast<double>(Settings.Range), 1e-6));
  // The line has slope 1 and runs rangeDb below unity, from the input where the output reaches the
  // floor up to 0 dB in. It is drawn only for a gate that is not ducking and whose range lies
  // above the floor.
  if (!Settings.Ducking && rangeDb > kFloorDb)
    DashedLine(Surface, {xOf(kFloorDb - rangeDb), yOf(kFloorDb)}, {xOf(0), yOf(rangeDb)}, line, 3 * Scale, kRange,
               Area);
  const double thresholdDb = 20.0 * std::log10(std::max(static_cast<double>(Settings.Threshold), 1e-6));
  if (thresholdDb > kFloorDb && thresholdDb < 0)
    DashedLine(Surface, {xOf(thresholdDb), static_cast<double>(Area.Top)}, {xOf(thresholdDb), static_cast<double>(Area.Bottom)},
               line, 2 * Scale, kThreshold, Area);
  std::vector<TPoint> points;
  points.reserve(static_cast<std::size_t>(width) + 1);
  // This builds width + 1 points, so both ends are included: column 0 is the floor and column
  // width is 0 dB. The output is held at 12 dB under the floor so the curve leaves through the
  // bottom edge, where the clip cuts it.
  for (int column = 0; column <= width; ++column) {
    const double input = kFloorDb + -kFloorDb * column / width;
    const double output = std::max(CurveOutputDb(Settings, input), kFloorDb - 12.0);
    points.push_back({xOf(input), yOf(output)});
  }
  panel_drawing::StrokePolyline(Surface, points, std::max(1.2, 2.0 * Scale), kCurve, 255, &Area);
}

void DrawLiveDot(TDIBSurface& Surface, const TRect& Area, const TLiveDot& Dot, double Scale) {
  const int width = Area.Width(), height = Area.Height();
  const auto xOf = [&](double Db) { return Area.Left + Along(Db, width - 1) + 0.5; };
  const auto yOf = [&](double Db) { return Area.Bottom - 1 - Along(Db, height - 1) + 0.5; };
  const double keyDb = std::max(LevelDb(Dot.Key), kFloorDb);
  // The output level is the key in dB plus the gain in dB, which is the product of the two linear
  // values.
  const double outDb = std::max(LevelDb(Dot.Key) + LevelDb(Dot.Gain), kFloorDb);
  const double radius = std::max(2.0, 3.5 * Scale);
  // Kept whole inside the plot: a key below the floor sits on its edge.
  const double x = std::clamp(xOf(keyDb), Area.Left + radius, Area.Right - radius);
  const double y = std::clamp(yOf(outDb), Area.Top + radius, Area.Bottom - radius);
  // A faint halo at 1.9 times the radius is drawn first, then the solid dot over it.
  panel_drawing::FillDisc(Surface, x, y, radius * 1.9, kCurve, 70);
  panel_drawing::FillDisc(Surface, x, y, radius, kDot);
}

// Columns must hold Area.Width() entries. An entry with negative Frames precedes the record, zero
// marks a gap, and in both cases the key line is broken.
void DrawHistoryPlot(TDIBSurface& Surface, const TRect& Area, const GateActivity* Columns, double ThresholdDb,
                     double Scale) {
  Surface.Fill(Area, OpaquePixel(kWell));
  Grid(Surface, Area, false);
  const int height = Area.Height();
  const auto yOf = [&](double Db) {
    return Area.Bottom - 1 - static_cast<int>(std::lround(Along(std::max(Db, kFloorDb - 1.0), height - 1)));
  };
  const int hatch = std::max(3, static_cast<int>(std::lround(4 * Scale)));
  int previousKey = -1;
  for (int c = 0; c < Area.Width(); ++c) {
    const int x = Area.Left + c;
    const GateActivity& column = Columns[c];
    if (column.Frames < 0) {  // before the record starts
      previousKey = -1;
      continue;
    }
    if (column.Frames == 0) {
      // A gap: hatched, so that nobody reads it as silence.
      for (int y = Area.Top; y < Area.Bottom; ++y)
        if ((x + y) % hatch == 0) FillColumn(Surface, x, y, y + 1, kGrid, 255);
      previousKey = -1;
      continue;
    }
    const int outputTop = std::max(Area.Top, yOf(LevelDb(column.OutputPeak)));
    FillColumn(Surface, x, outputTop, Area.Bottom, kOutput, 90);
    FillColumn(Surface, x, outputTop, outputTop + std::max(1, static_cast<int>(Scale)), kOutput, 255);
    // Gain reduction hangs from the top. Its depth is the gain's dB as a fraction of the floor, so
    // a gain of half the floor in dB reaches half the height.
    const int reductionBottom = std::min(Area.Bottom, Area.Top + static_cast<int>(std::lround(
                                                                     -LevelDb(column.DeepestGain) / -kFloorDb * (height - 1))));
    if (reductionBottom > Area.Top) {
      FillColumn(Surface, x, Area.Top, reductionBottom, kReduction, 120);
      FillColumn(Surface, x, reductionBottom - 1, reductionBottom, kReduction, 255);
    }
    // The key as a line: the column joins its level to the previous column's.
    const int key = std::clamp(yOf(LevelDb(column.KeyPeak)), Area.Top, Area.Bottom - 1);
    // The column spans from the previous key to this one, so steep changes still form a continuous
    // line.
    const int from = previousKey < 0 ? key : std::min(key, previousKey);
    const int to = previousKey < 0 ? key : std::max(key, previousKey);
    FillColumn(Surface, x, from, to + std::max(1, static_cast<int>(std::lround(Scale))), kKey, 230);
    previousKey = key;
  }
  if (ThresholdDb > kFloorDb && ThresholdDb < 0) {
    const double y = yOf(ThresholdDb) + 0.5;
    DashedLine(Surface, {static_cast<double>(Area.Left), y}, {static_cast<double>(Area.Right), y},
               std::max(1.0, Scale), 4 * Scale, kThreshold, Area);
  }
}

void DrawDbScale(TDIBSurface& Surface, const TDIBFont& Font, const TRect& Area, int Right) {
  // Labels run from 0 dB down to and including the floor, right-aligned at Right and vertically
  // centred on their grid line, with their tops clamped near the area.
  for (double db = 0; db >= kFloorDb; db -= kGridStepDb) {
    const std::string text = db == 0 ? "0" : std::to_string(static_cast<int>(db));
    const int y = Area.Bottom - 1 - static_cast<int>(std::lround(Along(db, Area.Height() - 1)));
    const int top = std::clamp(y - (Font.Ascent + Font.Descent) / 2, Area.Top - Font.Ascent / 2,
                               Area.Bottom - Font.Ascent - Font.Descent + Font.Descent);
    DrawText(Surface, Font, text, Right - Font.TextWidth(text), top, 0x8C9098, Surface.Bounds());
  }
}

}  // namespace activity_drawing
