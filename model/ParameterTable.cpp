#include "ParameterTable.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "model/CutText.h"

const char* const ParameterNames[kNumParams] = {
    "Effect", "Thrshold", "Attack", "Hold",    "Decay",   "Ducking",  "Range",    "Knee",  "Ratio", "StLink",
    "SideChn", "Listen",  "LoCut",  "HiCut",   "MIDI Ch", "Low Key", "High Key", "Res 1", "Res 2",
};

// "HiCut" displays its corner in kilohertz, so its unit reads kHz.
const char* const ParameterLabels[kNumParams] = {
    "", "dB", "ms", "s", "ms", "", "dB", "dB", "", "", "", "", "Hz", "kHz", "", "", "", "", "",
};

const TParameterInfo ParameterInfo[kNumParams] = {
    // DisplayMin, DisplayMax, DisplayCurve, DspMin, DspMax, DspCurve, Default, Ramped
    {0.0f, 1.0f, kCurveSwitch, 0.0f, 1.0f, kCurveSwitch, 1.0f, 1.0f},                  // Effect
    {-80.0f, 0.0f, kCurveLinear, 0.0001f, 1.0f, kCurveExponential, 1.0f, 1.0f},        // Thrshold
    {0.01f, 1000.0f, kCurveExponential, 0.00001f, 1.0f, kCurveExponential, 0.5f, 1.0f},  // Attack
    {0.01f, 2.5f, kCurveExponential, 0.01f, 2.5f, kCurveExponential, 0.5f, 1.0f},      // Hold
    {5.0f, 5000.0f, kCurveExponential, 0.005f, 5.0f, kCurveExponential, 0.5f, 1.0f},   // Decay
    {0.0f, 1.0f, kCurveSwitch, 0.0f, 1.0f, kCurveSwitch, 0.0f, 0.0f},                  // Ducking
    {-80.0f, 0.0f, kCurveLinear, 0.0001f, 1.0f, kCurveExponential, 0.5f, 1.0f},        // Range
    {1.0f, 6.0f, kCurveLinear, 1.0f, 6.0f, kCurveLinear, 0.5f, 1.0f},                  // Knee
    {1.0f, 10.0f, kCurveLinear, 1.0f, 10.0f, kCurveLinear, 0.5f, 1.0f},                // Ratio
    {0.0f, 1.0f, kCurveSwitch, 0.0f, 1.0f, kCurveSwitch, 1.0f, 0.0f},                  // StLink
    {0.0f, 2.0f, kCurveLinear, 0.0f, 2.0f, kCurveLinear, 0.0f, 0.0f},                  // SideChn
    {0.0f, 1.0f, kCurveSwitch, 0.0f, 1.0f, kCurveSwitch, 1.0f, 0.0f},                  // Listen
    {20.0f, 4000.0f, kCurveExponential, 20.0f, 4000.0f, kCurveExponential, 0.0f, 1.0f},  // LoCut
    {0.2f, 20.0f, kCurveExponential, 200.0f, 20000.0f, kCurveExponential, 1.0f, 1.0f},   // HiCut
    {0.0f, 16.0f, kCurveLinear, 0.0f, 16.0f, kCurveLinear, 0.0f, 0.0f},                // MIDI Ch
    {0.0f, 127.0f, kCurveLinear, 0.0f, 127.0f, kCurveLinear, 60.0f / 127.0f, 0.0f},    // Low Key
    {0.0f, 127.0f, kCurveLinear, 0.0f, 127.0f, kCurveLinear, 61.0f / 127.0f, 0.0f},    // High Key
    {0.0f, 1.0f, kCurveLinear, 0.0f, 1.0f, kCurveLinear, 0.5f, 0.0f},                  // Res 1
    {0.0f, 1.0f, kCurveLinear, 0.0f, 1.0f, kCurveLinear, 0.5f, 0.0f},                  // Res 2
};

float MapValue(float Curve, float Min, float Max, float Value) {
  const double min = Min;
  const double max = Max;
  const double value = Value;
  if (!std::isfinite(Curve)) return 0.0f;
  switch (static_cast<int>(std::nearbyint(Curve))) {
    case kCurveLinear:
      return static_cast<float>(min + value * (max - min));
    case kCurveExponential:
      return static_cast<float>(min * std::exp(std::log(max / min) * value));
    case kCurveReverseExponential:
      return static_cast<float>(max - min * (std::exp(std::log(max / min) * (1.0 - value)) - 1.0));
    case kCurveSwitch:
      return Value >= 0.5f ? Max : Min;
    case kCurveCubic:
      return static_cast<float>(min + value * value * value * (max - min));
    default:
      return 0.0f;
  }
}

float UsableValue(int index, float stored) {
  if (std::isnan(stored)) return ParameterInfo[index].Default;
  return stored < 0.0f ? 0.0f : (stored > 1.0f ? 1.0f : stored);
}

int RoundClamped(float value, int low, int high) {
  if (!(value >= static_cast<float>(low))) return low;  // also NaN
  if (value >= static_cast<float>(high)) return high;
  return static_cast<int>(std::nearbyint(value));
}

namespace {

// Fixed notation with the given decimals, halves rounded away from zero, and no minus sign on
// a value that shows as zero.
void FormatFixed(float x, int decimals, char* out, std::size_t size) {
  if (!std::isfinite(x)) {
    std::snprintf(out, size, "%s", std::isnan(x) ? "NAN" : (x > 0 ? "INF" : "-INF"));
    return;
  }
  const double scale = decimals == 2 ? 100.0 : (decimals == 1 ? 10.0 : 1.0);
  double rounded = std::round(static_cast<double>(x) * scale);
  if (rounded == 0.0) rounded = 0.0;  // drops the sign of -0
  // to_chars ignores the process locale, so the separator is always ".".
  const std::to_chars_result result =
      std::to_chars(out, out + size - 1, rounded / scale, std::chars_format::fixed, decimals);
  *(result.ec == std::errc() ? result.ptr : out) = '\0';
}

}  // namespace

void FormatParameterDisplay(int index, float value, char* text) {
  const TParameterInfo& info = ParameterInfo[index];
  char buffer[64];
  if (std::nearbyint(info.DisplayCurve) == static_cast<float>(kCurveSwitch)) {
    std::snprintf(buffer, sizeof buffer, "%s", value >= 0.5f ? "ON" : "OFF");
  } else {
    const float x = MapValue(info.DisplayCurve, info.DisplayMin, info.DisplayMax, value);
    const float magnitude = std::fabs(x);
    const int decimals = magnitude < 10.0f ? 2 : (magnitude < 100.0f ? 1 : 0);
    FormatFixed(x, decimals, buffer, sizeof buffer);
  }
  CopyCutText(text, buffer, kDisplayTextLength);
}
