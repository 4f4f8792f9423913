// The parameters, one description each: what hosts call a parameter and its LV2 port, its unit,
// what kind of value it takes, how a normalised value 0..1 maps onto what the user sees and onto
// what the processing takes, its default, whether a change glides, and whether it is reserved.
// Everything else that knows about parameters derives from this table: the model's name, label
// and mapping arrays, the LV2 ports and their Turtle, the MIDI learn range and the panel rows.
// Header only and without dependencies, so that build-time generators can include it.
#pragma once

#include <array>
#include <cstddef>
#include <span>

// Parameter indices: the order of the values in programs, chunks and files, and of the host's
// automation lanes.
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

// A normalised value 0..1 mapped onto Min..Max along Curve.
struct Mapping {
  float Min, Max;
  TMapCurve Curve;
};

enum class ParameterKind {
  Continuous,  // any value of its range
  Switch,      // off or on
  Integer,     // the whole numbers of its processing range
  List,        // one of its named items, the first at the processing minimum, one apart
};

struct ParameterDescription {
  TParameterIndex Index;  // its place in the table
  const char* Symbol;     // the LV2 port symbol
  const char* Name;       // what hosts show, at most 8 characters
  const char* Label;      // the unit of the display values; "" for none
  ParameterKind Kind;
  std::span<const char* const> Items{};  // a list's item names, in value order; empty otherwise
  Mapping Display;                       // what the user sees, in the unit of Label
  Mapping Processing;                    // what the processing takes
  float Default;                         // normalised; what a stored NaN is taken as
  bool Glides;                           // a change ramps in rather than jumps
  bool Reserved = false;  // kept in programs only: no automation lane, no port, no control
};

namespace parameter_items {
inline constexpr std::array<const char*, 3> kSideChainSources = {"Int", "Ext", "MIDI"};
inline constexpr std::array<const char*, 17> kMidiChannels = {"All", "1",  "2",  "3",  "4",  "5",  "6",  "7", "8",
                                                              "9",   "10", "11", "12", "13", "14", "15", "16"};
}  // namespace parameter_items

// clang-format off
inline constexpr std::array<ParameterDescription, 19> kParameters = {{
  {.Index = kParamEffect, .Symbol = "effect", .Name = "Effect", .Label = "", .Kind = ParameterKind::Switch,
   .Display = {0.0f, 1.0f, kCurveSwitch}, .Processing = {0.0f, 1.0f, kCurveSwitch}, .Default = 1.0f, .Glides = true},
  {.Index = kParamThreshold, .Symbol = "thrshold", .Name = "Thrshold", .Label = "dB", .Kind = ParameterKind::Continuous,
   .Display = {-80.0f, 0.0f, kCurveLinear}, .Processing = {0.0001f, 1.0f, kCurveExponential}, .Default = 1.0f,
   .Glides = true},
  {.Index = kParamAttack, .Symbol = "attack", .Name = "Attack", .Label = "ms", .Kind = ParameterKind::Continuous,
   .Display = {0.01f, 1000.0f, kCurveExponential}, .Processing = {0.00001f, 1.0f, kCurveExponential}, .Default = 0.5f,
   .Glides = true},
  {.Index = kParamHold, .Symbol = "hold", .Name = "Hold", .Label = "s", .Kind = ParameterKind::Continuous,
   .Display = {0.01f, 2.5f, kCurveExponential}, .Processing = {0.01f, 2.5f, kCurveExponential}, .Default = 0.5f,
   .Glides = true},
  {.Index = kParamDecay, .Symbol = "decay", .Name = "Decay", .Label = "ms", .Kind = ParameterKind::Continuous,
   .Display = {5.0f, 5000.0f, kCurveExponential}, .Processing = {0.005f, 5.0f, kCurveExponential}, .Default = 0.5f,
   .Glides = true},
  {.Index = kParamDucking, .Symbol = "ducking", .Name = "Ducking", .Label = "", .Kind = ParameterKind::Switch,
   .Display = {0.0f, 1.0f, kCurveSwitch}, .Processing = {0.0f, 1.0f, kCurveSwitch}, .Default = 0.0f, .Glides = false},
  {.Index = kParamRange, .Symbol = "range", .Name = "Range", .Label = "dB", .Kind = ParameterKind::Continuous,
   .Display = {-80.0f, 0.0f, kCurveLinear}, .Processing = {0.0001f, 1.0f, kCurveExponential}, .Default = 0.5f,
   .Glides = true},
  {.Index = kParamKnee, .Symbol = "knee", .Name = "Knee", .Label = "dB", .Kind = ParameterKind::Continuous,
   .Display = {1.0f, 6.0f, kCurveLinear}, .Processing = {1.0f, 6.0f, kCurveLinear}, .Default = 0.5f, .Glides = true},
  {.Index = kParamRatio, .Symbol = "ratio", .Name = "Ratio", .Label = "", .Kind = ParameterKind::Continuous,
   .Display = {1.0f, 10.0f, kCurveLinear}, .Processing = {1.0f, 10.0f, kCurveLinear}, .Default = 0.5f, .Glides = true},
  {.Index = kParamStereoLink, .Symbol = "stlink", .Name = "StLink", .Label = "", .Kind = ParameterKind::Switch,
   .Display = {0.0f, 1.0f, kCurveSwitch}, .Processing = {0.0f, 1.0f, kCurveSwitch}, .Default = 1.0f, .Glides = false},
  {.Index = kParamSideChain, .Symbol = "sidechn", .Name = "SideChn", .Label = "", .Kind = ParameterKind::List,
   .Items = parameter_items::kSideChainSources, .Display = {0.0f, 2.0f, kCurveLinear},
   .Processing = {0.0f, 2.0f, kCurveLinear}, .Default = 0.0f, .Glides = false},
  {.Index = kParamListen, .Symbol = "listen", .Name = "Listen", .Label = "", .Kind = ParameterKind::Switch,
   .Display = {0.0f, 1.0f, kCurveSwitch}, .Processing = {0.0f, 1.0f, kCurveSwitch}, .Default = 1.0f, .Glides = false},
  {.Index = kParamLowCut, .Symbol = "locut", .Name = "LoCut", .Label = "Hz", .Kind = ParameterKind::Continuous,
   .Display = {20.0f, 4000.0f, kCurveExponential}, .Processing = {20.0f, 4000.0f, kCurveExponential}, .Default = 0.0f,
   .Glides = true},
  // Shown in kilohertz, processed in hertz.
  {.Index = kParamHighCut, .Symbol = "hicut", .Name = "HiCut", .Label = "kHz", .Kind = ParameterKind::Continuous,
   .Display = {0.2f, 20.0f, kCurveExponential}, .Processing = {200.0f, 20000.0f, kCurveExponential}, .Default = 1.0f,
   .Glides = true},
  {.Index = kParamMidiChannel, .Symbol = "midi_ch", .Name = "MIDI Ch", .Label = "", .Kind = ParameterKind::List,
   .Items = parameter_items::kMidiChannels, .Display = {0.0f, 16.0f, kCurveLinear},
   .Processing = {0.0f, 16.0f, kCurveLinear}, .Default = 0.0f, .Glides = false},
  {.Index = kParamLowKey, .Symbol = "low_key", .Name = "Low Key", .Label = "", .Kind = ParameterKind::Integer,
   .Display = {0.0f, 127.0f, kCurveLinear}, .Processing = {0.0f, 127.0f, kCurveLinear}, .Default = 60.0f / 127.0f,
   .Glides = false},
  {.Index = kParamHighKey, .Symbol = "high_key", .Name = "High Key", .Label = "", .Kind = ParameterKind::Integer,
   .Display = {0.0f, 127.0f, kCurveLinear}, .Processing = {0.0f, 127.0f, kCurveLinear}, .Default = 61.0f / 127.0f,
   .Glides = false},
  {.Index = kParamReserved1, .Symbol = "res_1", .Name = "Res 1", .Label = "", .Kind = ParameterKind::Continuous,
   .Display = {0.0f, 1.0f, kCurveLinear}, .Processing = {0.0f, 1.0f, kCurveLinear}, .Default = 0.5f, .Glides = false,
   .Reserved = true},
  {.Index = kParamReserved2, .Symbol = "res_2", .Name = "Res 2", .Label = "", .Kind = ParameterKind::Continuous,
   .Display = {0.0f, 1.0f, kCurveLinear}, .Processing = {0.0f, 1.0f, kCurveLinear}, .Default = 0.5f, .Glides = false,
   .Reserved = true},
}};
// clang-format on

constexpr int kNumParams = static_cast<int>(kParameters.size());

constexpr bool ParametersInOrder() {
  for (std::size_t i = 0; i < kParameters.size(); ++i)
    if (static_cast<std::size_t>(kParameters[i].Index) != i) return false;
  return true;
}
static_assert(ParametersInOrder(), "every description sits at the index of its TParameterIndex");

// The description of parameter Index; Index must be a parameter's.
constexpr const ParameterDescription& DescriptionOf(int Index) { return kParameters[static_cast<std::size_t>(Index)]; }

constexpr bool IsParameter(int Index) { return Index >= 0 && Index < kNumParams; }

// True for the parameters kept in programs only (no automation lane, no port, no control).
constexpr bool IsReservedParameter(int Index) { return IsParameter(Index) && DescriptionOf(Index).Reserved; }

// How many parameters are shown: every one but the reserved.
constexpr int ShownParameterCount() {
  int count = 0;
  for (const ParameterDescription& p : kParameters) count += p.Reserved ? 0 : 1;
  return count;
}

// The shown parameters in index order: what a host that takes no reserved parameter lists.
inline constexpr std::array<int, ShownParameterCount()> kShownParameters = [] {
  std::array<int, ShownParameterCount()> parameters{};
  std::size_t c = 0;
  for (const ParameterDescription& p : kParameters)
    if (!p.Reserved) parameters[c++] = p.Index;
  return parameters;
}();

// The parameters that take whole numbers: the integers and the lists.
constexpr bool IsWholeNumberParameter(int Index) {
  if (!IsParameter(Index) || IsReservedParameter(Index)) return false;
  const ParameterKind kind = DescriptionOf(Index).Kind;
  return kind == ParameterKind::Integer || kind == ParameterKind::List;
}
