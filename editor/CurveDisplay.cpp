/*
 * Computes the gate's static curve for the editor and draws it in the CURVE section.
 * CurveSettingsOf turns normalised parameter values into the settings the processing uses.
 * CurveOutputDb runs one input level through the gate's curve shape, the ducking mirror and the
 * range. Paint samples that function once per pixel column into a polyline over the grid and unity
 * lines. SetSettings repaints only on a change, and FPaints counts the paints.
 */
#include "editor/CurveDisplay.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "dsp/GateKernels.h"
#include "editor/PanelDrawing.h"
#include "model/ParameterTable.h"

namespace {

constexpr std::uint32_t kCurve = 0xFFA838;  // the panel's amber
constexpr std::uint32_t kUnity = 0x5A5E66;  // a faint grey diagonal
constexpr std::uint32_t kGrid = 0x2C2F35;   // dim lines at -24 and -48 dB

}  // namespace

void TCurveDisplay::SetSettings(const TCurveSettings& Settings) {
  if (Settings == FSettings) return;
  FSettings = Settings;
  Invalidate();
}

TCurveSettings CurveSettingsOf(const float* Values) {
  TCurveSettings settings;
  settings.Threshold = ProcessedValue(kParamThreshold, Values[kParamThreshold]);
  settings.Ratio = ProcessedValue(kParamRatio, Values[kParamRatio]);
  settings.Knee = ProcessedValue(kParamKnee, Values[kParamKnee]);
  settings.Range = ProcessedValue(kParamRange, Values[kParamRange]);
  // Ducking is a switch: a processed value of 0.5 or more turns it on.
  settings.Ducking = ProcessedValue(kParamDucking, Values[kParamDucking]) >= 0.5f;
  return settings;
}

double CurveOutputDb(const TCurveSettings& Settings, double InputDb) {
  // The curve shape takes 6.02 divided by the knee in dB; a 3 dB knee gives about 2.01.
  const gate_kernels::TCurveShape shape(Settings.Threshold, Settings.Ratio,
                                        static_cast<float>(6.02 / static_cast<double>(Settings.Knee)));
  const float level = static_cast<float>(std::pow(10.0, InputDb / 20.0));
  double gain = shape.Gain(level);
  // Ducking inverts the gain, so levels the gate would pass are cut and the others pass.
  if (Settings.Ducking) gain = 1.0 - gain;
  // The range keeps the gate from closing further, as the gate maps its smoothed gain.
  gain = (1.0 - static_cast<double>(Settings.Range)) * gain + static_cast<double>(Settings.Range);
  // The gain is held at 1e-12 (-240 dB) or above before the logarithm.
  return InputDb + 20.0 * std::log10(std::max(gain, 1e-12));
}

double TCurveDisplay::OutputDb(double InputDb) const { return CurveOutputDb(FSettings, InputDb); }

void TCurveDisplay::Paint(TDIBSurface& Surface) {
  ++FPaints;
  const int width = Width(), height = Height();
  if (width < 2 || height < 2) return;
  // xOf and yOf map -72 to 0 dB onto pixel centres, with y inverted so 0 dB is at the top; at
  // width 145, -36 dB lands at x 72.5.
  const auto xOf = [&](double Db) { return (Db - kFloorDb) / -kFloorDb * (width - 1) + 0.5; };
  const auto yOf = [&](double Db) { return (1.0 - (Db - kFloorDb) / -kFloorDb) * (height - 1) + 0.5; };
  // The grid lines at -24 and -48 dB are truncated to whole pixels.
  for (const double db : {-24.0, -48.0}) {
    const int x = static_cast<int>(xOf(db)), y = static_cast<int>(yOf(db));
    Surface.Fill({x, 0, x + 1, height}, OpaquePixel(kGrid));
    Surface.Fill({0, y, width, y + 1}, OpaquePixel(kGrid));
  }
  // The stroke grows by 1 per 24 rows of height, never below 1, and the unity line uses 70% of it.
  const double stroke = std::max(1.0, height / 24.0);
  panel_drawing::StrokePolyline(Surface, {{xOf(kFloorDb), yOf(kFloorDb)}, {xOf(0), yOf(0)}}, stroke * 0.7, kUnity);
  std::vector<panel_drawing::TPoint> points;
  // column runs up to width inclusive, so the curve reaches 0 dB at the right edge.
  for (int column = 0; column <= width; ++column) {
    const double input = kFloorDb + -kFloorDb * column / width;
    const double output = std::max(OutputDb(input), kFloorDb - 12.0);  // below the floor runs off the bottom
    points.push_back({xOf(input), yOf(output)});
  }
  panel_drawing::StrokePolyline(Surface, points, stroke, kCurve);
}
