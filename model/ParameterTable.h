// What the plug-in does with a parameter's value: the name, label and mapping arrays derived from
// the parameter descriptions (model/Parameters.h), the curves, the display text and the guard
// against damaged stored values.
#pragma once

#include <array>
#include <cstddef>

#include "model/Parameters.h"
#include "model/ProgramRecord.h"

// A parameter's mappings with the curves as numbers, its default, and Ramped 1 for one that
// glides, 0 for one that jumps: the form the processing and the shells read by index.
struct TParameterInfo {
  float DisplayMin, DisplayMax, DisplayCurve;
  float DspMin, DspMax, DspCurve;
  float Default;
  float Ramped;
};

// Views of the descriptions by index: names, unit labels and the TParameterInfo of each.
namespace parameter_views {
template <typename Field>
constexpr auto Each(Field Of) {
  std::array<decltype(Of(kParameters[0])), kParameters.size()> values{};
  for (std::size_t i = 0; i < kParameters.size(); ++i) values[i] = Of(kParameters[i]);
  return values;
}
}  // namespace parameter_views

inline constexpr auto ParameterNames =
    parameter_views::Each([](const ParameterDescription& p) { return p.Name; });
inline constexpr auto ParameterLabels =
    parameter_views::Each([](const ParameterDescription& p) { return p.Label; });
inline constexpr auto ParameterInfo = parameter_views::Each([](const ParameterDescription& p) {
  return TParameterInfo{p.Display.Min,
                        p.Display.Max,
                        static_cast<float>(p.Display.Curve),
                        p.Processing.Min,
                        p.Processing.Max,
                        static_cast<float>(p.Processing.Curve),
                        p.Default,
                        p.Glides ? 1.0f : 0.0f};
});

// Maps a normalised value through one of the curves; an unknown curve gives 0.
float MapValue(float Curve, float Min, float Max, float Value);

// The normalised value the processing takes for a stored one. Programs keep whatever a chunk or
// a file brought, but a value outside 0..1 is taken as the nearest end and NaN as the
// parameter's default, so a damaged program can never drive the gate, the filters, the routing
// or the MIDI handler outside their ranges.
float UsableValue(int index, float stored);
// The value the processing takes for a stored normalised one, in the processing's unit.
float ProcessedValue(int index, float stored);

// The longest display text, without its terminating zero.
constexpr int kDisplayTextLength = 8;

// The host's display text for a stored normalised value: "ON"/"OFF" for switches, otherwise the
// display mapping in fixed notation with "." as decimal separator. Writes at most 8 characters
// and a terminating zero into text.
void FormatParameterDisplay(int index, float value, char* text);

// Rounds to the nearest integer, ties to even, and clamps into [low, high]; NaN gives low.
int RoundClamped(float value, int low, int high);
