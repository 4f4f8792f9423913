/*
 * Turns stored normalised values into processing values and host display text. UsableValue repairs
 * a stored value first, ProcessedValue maps it along the processing curve, and
 * FormatParameterDisplay maps along the display curve, formats in fixed notation and cuts the
 * result to kDisplayTextLength.
 */
#include "ParameterTable.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "model/CutText.h"

float MapValue(float Curve, float Min, float Max, float Value) {
  // Works in double so exp and log over wide ranges such as 0.0001..1 keep their precision.
  const double min = Min;
  const double max = Max;
  const double value = Value;
  // The curve arrives as a float, so a non-finite one is rejected before it is rounded and cast;
  // rounding means 1.0f selects the exponential curve.
  if (!std::isfinite(Curve)) return 0.0f;
  switch (static_cast<int>(std::nearbyint(Curve))) {
    case kCurveLinear:
      return static_cast<float>(min + value * (max - min));
    case kCurveExponential:
      // Min must be positive. Example: Threshold processing 0.0001..1 at value 0.5 gives 0.0001 *
      // exp(ln(10000) * 0.5) = 0.01.
      return static_cast<float>(min * std::exp(std::log(max / min) * value));
    case kCurveReverseExponential:
      // Value 0 gives max - min * (max/min - 1) = min, and value 1 gives max.
      return static_cast<float>(max - min * (std::exp(std::log(max / min) * (1.0 - value)) - 1.0));
    case kCurveSwitch:
      // Compares the original float, so exactly 0.5 already gives Max.
      return Value >= 0.5f ? Max : Min;
    case kCurveCubic:
      // Example: value 0.5 lands an eighth of the way, at min + 0.125 * (max - min).
      return static_cast<float>(min + value * value * value * (max - min));
    default:
      return 0.0f;
  }
}

float UsableValue(int index, float stored) {
  if (std::isnan(stored)) return ParameterInfo[index].Default;
  // Infinities clamp to the nearer end like any other out-of-range value.
  return stored < 0.0f ? 0.0f : (stored > 1.0f ? 1.0f : stored);
}

float ProcessedValue(int index, float stored) {
  const TParameterInfo& info = ParameterInfo[index];
  return MapValue(info.DspCurve, info.DspMin, info.DspMax, UsableValue(index, stored));
}

int RoundClamped(float value, int low, int high) {
  if (!(value >= static_cast<float>(low))) return low;  // also NaN
  if (value >= static_cast<float>(high)) return high;
  // With the default rounding mode, ties go to even: 2.5 gives 2.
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
  // Only 0, 1 or 2 decimals are expected; any other count formats with scale 1.
  const double scale = decimals == 2 ? 100.0 : (decimals == 1 ? 10.0 : 1.0);
  double rounded = std::round(static_cast<double>(x) * scale);
  // Example: -0.004 at 2 decimals rounds to -0, which would otherwise print as "-0.00".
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
    // Example: -30 dB shows "-30.0", 1000 ms shows "1000" and 0.5 shows "0.50".
    const int decimals = magnitude < 10.0f ? 2 : (magnitude < 100.0f ? 1 : 0);
    FormatFixed(x, decimals, buffer, sizeof buffer);
  }
  // The 64-byte buffer is cut here, so text must hold kDisplayTextLength + 1 bytes.
  CopyCutText(text, buffer, kDisplayTextLength);
}
