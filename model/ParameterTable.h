// The 19 parameters: names, unit labels, display and processing mappings, defaults, and
// whether a change glides. This table is the one place that defines parameter indices.
#pragma once

#include <cstddef>

#include "ProgramRecord.h"

enum TParameterIndex : int {
  kParamEffect = 0,
  kParamThreshold = 1,
  kParamAttack = 2,
  kParamHold = 3,
  kParamDecay = 4,
  kParamDucking = 5,
  kParamRange = 6,
  kParamKnee = 7,
  kParamRatio = 8,
  kParamStereoLink = 9,
  kParamSideChain = 10,
  kParamListen = 11,
  kParamLowCut = 12,
  kParamHighCut = 13,
  kParamMidiChannel = 14,
  kParamLowKey = 15,
  kParamHighKey = 16,
  kParamReserved1 = 17,
  kParamReserved2 = 18,
};

enum TMapCurve : int {
  kCurveLinear = 0,
  kCurveExponential = 1,
  kCurveReverseExponential = 2,
  kCurveSwitch = 3,
  kCurveCubic = 4,
};

struct TParameterInfo {
  float DisplayMin, DisplayMax, DisplayCurve;
  float DspMin, DspMax, DspCurve;
  float Default;
  float Ramped;
};

extern const char* const ParameterNames[kNumParams];
extern const char* const ParameterLabels[kNumParams];
extern const TParameterInfo ParameterInfo[kNumParams];

// Maps a normalised value through one of the curves; an unknown curve gives 0.
float MapValue(float Curve, float Min, float Max, float Value);

// The normalised value the processing takes for a stored one. Programs keep whatever a chunk or
// a file brought, but a value outside 0..1 is taken as the nearest end and NaN as the
// parameter's default, so a damaged program can never drive the gate, the filters, the routing
// or the MIDI handler outside their ranges.
float UsableValue(int index, float stored);

// The longest display text, without its terminating zero.
constexpr int kDisplayTextLength = 8;

// The host's display text for a stored normalised value: "ON"/"OFF" for switches, otherwise the
// display mapping in fixed notation with "." as decimal separator. Writes at most 8 characters
// and a terminating zero into text.
void FormatParameterDisplay(int index, float value, char* text);

// Rounds to the nearest integer, ties to even, and clamps into [low, high]; NaN gives low.
int RoundClamped(float value, int low, int high);
