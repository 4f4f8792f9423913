#include "editor/CurveDisplay.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "dsp/GateKernels.h"

namespace {

constexpr std::uint32_t kCurve = 0xFFA838;  // the panel's amber
constexpr std::uint32_t kUnity = 0x5A5E66;  // a faint grey diagonal
constexpr std::uint32_t kGrid = 0x2C2F35;   // dim lines at -24 and -48 dB

struct TPoint {
  double X, Y;
};

// Distance from (X, Y) to the segment A-B.
double SegmentDistance(double X, double Y, TPoint A, TPoint B) {
  const double dx = B.X - A.X, dy = B.Y - A.Y;
  const double length2 = dx * dx + dy * dy;
  double t = length2 > 0 ? ((X - A.X) * dx + (Y - A.Y) * dy) / length2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(X - (A.X + t * dx), Y - (A.Y + t * dy));
}

// A polyline of Width pixels, anti-aliased by each pixel's distance to it.
void StrokePolyline(TDIBSurface& Surface, const std::vector<TPoint>& Points, double Width, std::uint32_t RGB) {
  const double half = Width / 2;
  for (std::size_t i = 1; i < Points.size(); ++i) {
    const TPoint a = Points[i - 1], b = Points[i];
    const int left = std::max(0, static_cast<int>(std::floor(std::min(a.X, b.X) - half - 1)));
    const int right = std::min(Surface.Width() - 1, static_cast<int>(std::ceil(std::max(a.X, b.X) + half + 1)));
    const int top = std::max(0, static_cast<int>(std::floor(std::min(a.Y, b.Y) - half - 1)));
    const int bottom = std::min(Surface.Height() - 1, static_cast<int>(std::ceil(std::max(a.Y, b.Y) + half + 1)));
    for (int y = top; y <= bottom; ++y) {
      std::uint32_t* row = Surface.Row(y);
      for (int x = left; x <= right; ++x) {
        // A pixel's coverage by this segment; where segments meet, the larger one counts.
        const double distance = SegmentDistance(x + 0.5, y + 0.5, a, b);
        const double inside = std::clamp(half + 0.5 - distance, 0.0, 1.0);
        if (inside <= 0) continue;
        const auto coverage = static_cast<unsigned>(inside * 255 + 0.5);
        const std::uint32_t over = BlendPixel(row[x], OpaquePixel(RGB), coverage);
        row[x] = over;
      }
    }
  }
}

}  // namespace

void TCurveDisplay::SetSettings(const TCurveSettings& Settings) {
  if (Settings == FSettings) return;
  FSettings = Settings;
  Invalidate();
}

double TCurveDisplay::OutputDb(double InputDb) const {
  const gate_kernels::TCurveShape shape(FSettings.Threshold, FSettings.Ratio,
                                        static_cast<float>(6.02 / static_cast<double>(FSettings.Knee)));
  const float level = static_cast<float>(std::pow(10.0, InputDb / 20.0));
  double gain = shape.Gain(level);
  if (FSettings.Ducking) gain = 1.0 - gain;
  // The range keeps the gate from closing further, as the gate maps its smoothed gain.
  gain = (1.0 - static_cast<double>(FSettings.Range)) * gain + static_cast<double>(FSettings.Range);
  return InputDb + 20.0 * std::log10(std::max(gain, 1e-12));
}

void TCurveDisplay::Paint(TDIBSurface& Surface) {
  ++FPaints;
  const int width = Width(), height = Height();
  if (width < 2 || height < 2) return;
  const auto xOf = [&](double Db) { return (Db - kFloorDb) / -kFloorDb * (width - 1) + 0.5; };
  const auto yOf = [&](double Db) { return (1.0 - (Db - kFloorDb) / -kFloorDb) * (height - 1) + 0.5; };
  for (const double db : {-24.0, -48.0}) {
    const int x = static_cast<int>(xOf(db)), y = static_cast<int>(yOf(db));
    Surface.Fill({x, 0, x + 1, height}, OpaquePixel(kGrid));
    Surface.Fill({0, y, width, y + 1}, OpaquePixel(kGrid));
  }
  const double stroke = std::max(1.0, height / 24.0);
  StrokePolyline(Surface, {{xOf(kFloorDb), yOf(kFloorDb)}, {xOf(0), yOf(0)}}, stroke * 0.7, kUnity);
  std::vector<TPoint> points;
  for (int column = 0; column <= width; ++column) {
    const double input = kFloorDb + -kFloorDb * column / width;
    const double output = std::max(OutputDb(input), kFloorDb - 12.0);  // below the floor runs off the bottom
    points.push_back({xOf(input), yOf(output)});
  }
  StrokePolyline(Surface, points, stroke, kCurve);
}
