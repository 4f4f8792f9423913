#include "model/ParameterText.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

#include "model/ParameterTable.h"

namespace {

std::string_view Trim(std::string_view Text) {
  while (!Text.empty() && std::isspace(static_cast<unsigned char>(Text.front()))) Text.remove_prefix(1);
  while (!Text.empty() && std::isspace(static_cast<unsigned char>(Text.back()))) Text.remove_suffix(1);
  return Text;
}

bool Same(std::string_view A, std::string_view B) {
  return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// A number at the start of Text; Rest is what follows it, trimmed.
std::optional<double> LeadingNumber(std::string_view Text, std::string_view& Rest) {
  Text = Trim(Text);
  if (!Text.empty() && Text.front() == '+') Text.remove_prefix(1);
  double value = 0.0;
  const auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
  if (error != std::errc() || !std::isfinite(value)) return std::nullopt;
  Rest = Trim(Text.substr(static_cast<std::size_t>(end - Text.data())));
  return value;
}

std::optional<double> WholeNumber(std::string_view Text) {
  std::string_view rest;
  const auto value = LeadingNumber(Text, rest);
  if (!value || !rest.empty()) return std::nullopt;
  return value;
}

// The factor of a decimal prefix: "k" 1000, "m" 1/1000, "u" or "µ" 1e-6, "M" 1e6, "" 1.
std::optional<double> PrefixFactor(std::string_view Prefix) {
  if (Prefix.empty()) return 1.0;
  if (Prefix == "k" || Prefix == "K") return 1e3;
  if (Prefix == "M") return 1e6;
  if (Prefix == "m") return 1e-3;
  if (Prefix == "u" || Prefix == "\xC2\xB5") return 1e-6;
  return std::nullopt;
}

// How many label units one written unit is: "kHz" for label "Hz" is 1000, "s" for "ms" 1000,
// and a bare prefix ("2k") counts in the label's base unit. Nothing when they differ in kind,
// or when the label has no unit.
std::optional<double> UnitFactor(std::string_view Written, std::string_view Label) {
  // The label as prefix and base unit: "kHz" is k + Hz, "ms" m + s; "dB" and "Hz" have none.
  std::string_view labelPrefix;
  std::string_view labelBase = Label;
  if (Label.size() >= 2 && PrefixFactor(Label.substr(0, 1))) {
    labelPrefix = Label.substr(0, 1);
    labelBase = Label.substr(1);
  }
  if (labelBase.empty()) return std::nullopt;
  const double to = *PrefixFactor(labelPrefix);
  for (std::size_t w = 0; w <= std::min<std::size_t>(2, Written.size()); ++w) {
    const auto from = PrefixFactor(Written.substr(0, w));
    if (!from) continue;
    const std::string_view base = Written.substr(w);
    if (base.empty() ? w > 0 : Same(base, labelBase)) return *from / to;
  }
  return std::nullopt;
}

// "C4" 60, "F#2" 42, "Bb-1" 10; MIDI's note names, C4 being middle C.
std::optional<double> NoteNumber(std::string_view Text) {
  static constexpr std::array<int, 7> kSemitones{9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (Text.size() < 2) return std::nullopt;
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(Text[0])));
  if (letter < 'A' || letter > 'G') return std::nullopt;
  int note = kSemitones[static_cast<std::size_t>(letter - 'A')];
  Text.remove_prefix(1);
  if (Text.front() == '#') {
    ++note;
    Text.remove_prefix(1);
  } else if (Text.front() == 'b') {
    --note;
    Text.remove_prefix(1);
  }
  int octave = 0;
  const auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), octave);
  if (error != std::errc() || end != Text.data() + Text.size()) return std::nullopt;
  return (octave + 1) * 12 + note;
}

// A ratio written "1:4" (or "4:1"): the larger part over the smaller.
std::optional<double> RatioText(std::string_view Text) {
  const std::size_t colon = Text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto left = WholeNumber(Text.substr(0, colon));
  const auto right = WholeNumber(Text.substr(colon + 1));
  if (!left || !right || *left <= 0.0 || *right <= 0.0) return std::nullopt;
  return std::max(*left, *right) / std::min(*left, *right);
}

// The names of values that some parameters show or take instead of numbers: a switch's on and
// off, a list's item names, and the ways of writing a ratio and a note.
std::optional<double> NamedValue(int Index, std::string_view Text) {
  const ParameterDescription& parameter = DescriptionOf(Index);
  if (parameter.Kind == ParameterKind::Switch) {
    if (Same(Text, "on")) return 1.0;
    if (Same(Text, "off")) return 0.0;
  }
  for (std::size_t item = 0; item < parameter.Items.size(); ++item)
    if (Same(Text, parameter.Items[item])) return static_cast<double>(parameter.Display.Min) + static_cast<double>(item);
  switch (Index) {
    case kParamSideChain:
      if (Same(Text, "internal")) return 0.0;
      if (Same(Text, "external")) return 1.0;
      break;
    case kParamLowKey:
    case kParamHighKey: return NoteNumber(Text);
    case kParamRatio: return RatioText(Text);
    default: break;
  }
  return std::nullopt;
}

}  // namespace

bool IsSwitchParameter(int Index) { return IsParameter(Index) && DescriptionOf(Index).Kind == ParameterKind::Switch; }

std::optional<double> ReadParameterText(int Index, std::string_view Text) {
  if (Index < 0 || Index >= kNumParams) return std::nullopt;
  Text = Trim(Text);
  if (Text.empty()) return std::nullopt;
  if (const auto named = NamedValue(Index, Text)) return named;
  std::string_view rest;
  const auto number = LeadingNumber(Text, rest);
  if (!number) return std::nullopt;
  if (rest.empty()) return number;
  const auto factor = UnitFactor(rest, ParameterLabels[Index]);
  if (!factor) return std::nullopt;
  return *number * *factor;
}

std::string NoteName(int Note) {
  static constexpr const char* kNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
  const int note = std::clamp(Note, 0, 127);
  return std::string(kNames[note % 12]) + std::to_string(note / 12 - 1);
}

std::string ParameterValueText(int Index, float Normalised) {
  const ParameterDescription& description = DescriptionOf(Index);
  if (description.Kind == ParameterKind::List && !description.Items.empty()) {
    const auto item = static_cast<std::size_t>(DisplayValueOf(Index, Normalised));
    return description.Items[std::min(item, description.Items.size() - 1)];
  }
  if (Index == kParamLowKey || Index == kParamHighKey)
    return NoteName(static_cast<int>(DisplayValueOf(Index, Normalised)));
  char number[kDisplayTextLength + 1];
  FormatParameterDisplay(Index, Normalised, number);
  return *description.Label != '\0' ? std::string(number) + " " + description.Label : std::string(number);
}

float DisplayValueOf(int Index, float Normalised) {
  const TParameterInfo& info = ParameterInfo[Index];
  if (IsWholeNumberParameter(Index)) {
    const float mapped = MapValue(info.DspCurve, info.DspMin, info.DspMax, UsableValue(Index, Normalised));
    return static_cast<float>(RoundClamped(mapped, static_cast<int>(info.DspMin), static_cast<int>(info.DspMax)));
  }
  return MapValue(info.DisplayCurve, info.DisplayMin, info.DisplayMax, Normalised);
}

float NormalisedFromDisplay(int Index, double Display) {
  const TParameterInfo& info = ParameterInfo[Index];
  const double min = info.DisplayMin;
  const double max = info.DisplayMax;
  double normalised = 0.0;
  switch (static_cast<int>(std::nearbyint(info.DisplayCurve))) {
    case kCurveSwitch: normalised = Display >= 0.5 ? 1.0 : 0.0; break;
    case kCurveExponential: normalised = Display > 0.0 ? std::log(Display / min) / std::log(max / min) : 0.0; break;
    default: normalised = (Display - min) / (max - min); break;
  }
  return static_cast<float>(std::clamp(normalised, 0.0, 1.0));
}
