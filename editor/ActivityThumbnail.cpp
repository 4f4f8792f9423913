/*
 * Draws the host's thumbnail. Each Render first drains the ring into the thumbnail's own history.
 * It then paints the curve plot in a square at the left, with the newest entry as the dot. Where
 * at least 8 pixels remain beside the square, it also draws the gain reduction of the last
 * kHistorySeconds as columns. The one surface is reused and resized on every call.
 */
#include "editor/ActivityThumbnail.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "editor/ActivityDrawing.h"

namespace {

// The gain reduction alone, a band from the top per column, over the threshold-free well.
void DrawReduction(TDIBSurface& Surface, const TRect& Area, const GateActivity* Columns) {
  Surface.Fill(Area, OpaquePixel(activity_drawing::kWell));
  for (int c = 0; c < Area.Width(); ++c) {
    const GateActivity& column = Columns[c];
    // Gaps (0) and stretches before the record (-1) leave the well bare.
    if (column.Frames <= 0) continue;
    // The depth is the reduction as a share of the 72 dB scale, capped at 1: a deepest gain of -18
    // dB fills the top quarter.
    const double depth = std::min(1.0, -activity_drawing::LevelDb(column.DeepestGain) / -activity_drawing::kFloorDb);
    const int bottom = Area.Top + static_cast<int>(std::lround(depth * Area.Height()));
    // The band's last row is blended with weight 255 and the rows above with 150, so its lower
    // edge reads as a line.
    for (int y = Area.Top; y < bottom; ++y) {
      std::uint32_t* pixel = Surface.Row(y) + Area.Left + c;
      *pixel = BlendPixel(*pixel, OpaquePixel(activity_drawing::kReduction), y + 1 == bottom ? 255u : 150u);
    }
  }
}

}  // namespace

TDIBSurface& TActivityThumbnail::Render(int Width, int MaxHeight, const TCurveSettings& Settings) {
  FReader.Drain([this](const GateActivity& Entry) { FHistory.Add(Entry); });
  // With width 300 and MaxHeight 120, the height is min(120, 200) = 120, the curve square is 120
  // wide, and the history gets 300 - 122 = 178 columns.
  const int width = std::clamp(Width, 16, 1024);
  // Wide strips get the curve as a square and the reduction beside it; narrow ones the curve.
  const int height = std::clamp(std::min(MaxHeight, width * 2 / 3), 16, 1024);
  FPicture.Resize(width, height);
  FPicture.Fill(FPicture.Bounds(), OpaquePixel(0x1B1D21));
  // Line widths grow by 1 per 100 rows of height and never drop below 0.5.
  const double scale = std::max(0.5, height / 100.0);
  const int curveSize = std::min(width, height);
  const TRect curve = RectOfSize(0, 0, curveSize, curveSize);
  activity_drawing::DrawCurvePlot(FPicture, curve, Settings, scale);
  if (FHistory.Count() > 0) {
    // The dot uses the newest entry's key peak and its deepest gain.
    const GateActivity& newest = FHistory.At(FHistory.Count() - 1);
    activity_drawing::DrawLiveDot(FPicture, curve, {newest.KeyPeak, newest.DeepestGain}, scale);
  }
  const int gap = 2;
  if (width - curveSize - gap < 8) return FPicture;
  const TRect history{curveSize + gap, 0, width, height};
  std::vector<GateActivity> columns(static_cast<std::size_t>(history.Width()));
  // Two seconds at 48 kHz over 178 columns gives about 539.3 frames a column.
  const double columnFrames = kHistorySeconds * static_cast<double>(FRing.SampleRate()) / history.Width();
  FHistory.Columns(FHistory.NewestFrame(), columnFrames, history.Width(), columns.data());
  DrawReduction(FPicture, history, columns.data());
  return FPicture;
}
