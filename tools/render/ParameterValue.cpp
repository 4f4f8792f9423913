/*
 * Turns a --set argument into a normalised parameter value by probing the plug-in's own display.
 * ApplyParameterSetting finds the parameter by name and takes one of three routes: a
 * --set-normalized number is set directly; a number with an optional unit is scaled into the
 * label's unit and searched by bisection over the display numbers; any other text is found by
 * scanning evenly spaced values for a matching display text. Every probe sets the parameter on the
 * plug-in, so its value moves during a search, and Finish sets the chosen value last and reads
 * back display and label. Errors quote the reachable range and an example taken from the display
 * at 0.5.
 */
#include "tools/render/ParameterValue.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <vector>

#include "tools/render/RenderError.h"
#include "tools/render/VstHost.h"

namespace zul5::render {

namespace {

// 48 halvings narrow the interval to 2^-48, finer than the float step near 1 (2^-24).
constexpr int kBisectionSteps = 48;  // beyond float resolution of a 0..1 value
// 1000 steps give 1001 probes at 0, 0.001, ..., 1.
constexpr int kTextScanSteps = 1000;

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

bool EqualNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// A number at the start of text and what follows it, trimmed.
struct TNumberText {
  double Value = 0;
  std::string Rest;
};

// "-30dB" gives -30 with Rest "dB"; "ON" gives nothing because strtod consumes no characters.
std::optional<TNumberText> ParseNumber(const std::string& text) {
  const std::string trimmed = Trim(text);
  if (trimmed.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(trimmed.c_str(), &end);
  if (end == trimmed.c_str()) return std::nullopt;
  return TNumberText{value, Trim(std::string(end))};
}

// Decimal places written in a display text: half a unit of the last place is the text's resolution.
double HalfLastPlace(const std::string& display) {
  // "12.50" has two places and gives 0.005; "12" gives 0.5; "1.5 dB" counts digits only up to the
  // blank and gives 0.05.
  const std::string trimmed = Trim(display);
  const auto point = trimmed.find('.');
  if (point == std::string::npos) return 0.5;
  std::size_t digits = 0;
  for (std::size_t i = point + 1; i < trimmed.size() && std::isdigit(static_cast<unsigned char>(trimmed[i])); ++i) ++digits;
  return 0.5 * std::pow(10.0, -static_cast<double>(digits));
}

std::optional<double> PrefixFactor(const std::string& prefix) {
  // An unknown prefix gives no factor, so a unit pair using it is rejected.
  if (prefix.empty()) return 1.0;
  if (prefix == "k" || prefix == "K") return 1e3;
  if (prefix == "M") return 1e6;
  if (prefix == "m") return 1e-3;
  if (prefix == "u" || prefix == "\xC2\xB5") return 1e-6;
  return std::nullopt;
}

// How many label units one written unit is worth ("kHz" written, "Hz" label: 1000), if the two
// name the same quantity.
std::optional<double> UnitFactor(const std::string& written, const std::string& label) {
  if (EqualNoCase(written, label)) return 1.0;
  // Up to two leading characters of each unit are tried as a prefix, and the rests must match
  // ignoring case: "kHz" against "Hz" strips "k" (1000) and gives 1000; "ms" against "s" gives
  // 0.001.
  for (std::size_t a = 0; a <= std::min<std::size_t>(2, written.size()); ++a) {
    for (std::size_t b = 0; b <= std::min<std::size_t>(2, label.size()); ++b) {
      const std::string baseWritten = written.substr(a);
      if (baseWritten.empty() || !EqualNoCase(baseWritten, label.substr(b))) continue;
      const auto from = PrefixFactor(written.substr(0, a));
      const auto to = PrefixFactor(label.substr(0, b));
      if (from && to) return *from / *to;
    }
  }
  return std::nullopt;
}

// The plug-in's display seen as a function of the normalised value.
class TDisplayProbe {
 public:
  TDisplayProbe(TPluginInstance& plugin, int index) : FPlugin(plugin), FIndex(index) {}

  // Each probe sets the parameter, as a float as the plug-in takes it, before reading the display.
  std::string Text(double normalised) {
    FPlugin.SetParameter(FIndex, static_cast<float>(normalised));
    return Trim(FPlugin.ParamDisplay(FIndex));
  }
  // Empty when the display does not start with a number.
  std::optional<double> Number(double normalised) {
    const auto number = ParseNumber(Text(normalised));
    if (!number) return std::nullopt;
    return number->Value;
  }

 private:
  TPluginInstance& FPlugin;
  int FIndex;
};

// The smallest normalised value whose (oriented) display number is at least target; 1 when
// none is. Assumes a monotonic display.
double LowestAtLeast(TDisplayProbe& probe, double target, double sign) {
  // The sign turns a falling display into a rising one; a display without a number counts as 0.
  // The loop keeps the oriented number at high at least target and at low below it, so a linear
  // 0..100 display and target 25 end near 0.25.
  double low = 0.0;
  double high = 1.0;
  if (sign * probe.Number(high).value_or(0) < target) return 1.0;
  if (sign * probe.Number(low).value_or(0) >= target) return 0.0;
  for (int step = 0; step < kBisectionSteps; ++step) {
    const double middle = 0.5 * (low + high);
    // Stops once the middle no longer differs from an end as a float, since the plug-in only
    // receives floats.
    if (static_cast<float>(middle) == static_cast<float>(low) || static_cast<float>(middle) == static_cast<float>(high)) break;
    (sign * probe.Number(middle).value_or(0) >= target ? high : low) = middle;
  }
  return high;
}

// With target 10, this finds the first value whose oriented number is more than 10.
double LowestAbove(TDisplayProbe& probe, double target, double sign) {
  // The next representable display number above target is what "above" means for a rounded text.
  return LowestAtLeast(probe, std::nextafter(target, INFINITY), sign);
}

TAppliedParameter Finish(TPluginInstance& plugin, int index, double normalised) {
  TAppliedParameter applied;
  applied.Index = index;
  applied.Normalised = static_cast<float>(normalised);
  plugin.SetParameter(index, applied.Normalised);
  // Trimmed again so an empty label leaves no trailing blank.
  applied.Display = Trim(Trim(plugin.ParamDisplay(index)) + " " + Trim(plugin.ParamLabel(index)));
  return applied;
}

// Names with a space are quoted so the example can be typed into a shell.
std::string Quoted(const std::string& name) { return name.find(' ') == std::string::npos ? name : "\"" + name + "\""; }

std::string Describe(const std::string& name, const std::string& value) { return "--set " + Quoted(name) + "=" + value; }

// "for example --set Ratio=5.50": the display in the middle of the range, as the option takes it.
std::string Example(TPluginInstance& plugin, int index, const std::string& name) {
  TDisplayProbe probe(plugin, index);
  // The probe leaves the parameter at 0.5; a numeric middle gets the label appended without a
  // blank, "5.50" and "dB" giving "5.50dB", a form ParseNumber and UnitFactor take back.
  const std::string middle = probe.Text(0.5);
  const std::string label = Trim(plugin.ParamLabel(index));
  const bool numeric = ParseNumber(middle).has_value();
  return "for example " + Describe(name, numeric ? middle + label : middle);
}

TAppliedParameter ApplyDisplayNumber(TPluginInstance& plugin, int index, const TParameterSetting& setting,
                                     double target, const std::string& label) {
  TDisplayProbe probe(plugin, index);
  const auto atZero = probe.Number(0.0);
  const auto atOne = probe.Number(1.0);
  // A parameter that shows no number at either end is treated as text-valued.
  if (!atZero || !atOne) {
    throw TRenderError(Describe(setting.Name, setting.Value) + ": " + setting.Name + " shows texts, not numbers: give one of them (" +
                       Trim(probe.Text(0.0)) + " .. " + Trim(probe.Text(1.0)) + ")");
  }
  // -1 when the display falls, for example 100 at 0 and 0 at 1.
  const double sign = *atOne >= *atZero ? 1.0 : -1.0;
  // The two values whose texts bracket the target; keep the closer one.
  const double upper = LowestAtLeast(probe, sign * target, sign);
  // The float just below upper, clamped at 0: its text and upper's bracket the target.
  const double lower = std::max(0.0, static_cast<double>(std::nextafter(static_cast<float>(upper), -1.0f)));
  const std::string upperText = probe.Text(upper);
  const std::string lowerText = probe.Text(lower);
  const double upperValue = ParseNumber(upperText)->Value;
  const double lowerValue = ParseNumber(lowerText)->Value;
  // On a tie the upper text wins.
  const bool takeUpper = std::fabs(upperValue - target) <= std::fabs(lowerValue - target);
  const double bestValue = takeUpper ? upperValue : lowerValue;
  const std::string& bestText = takeUpper ? upperText : lowerText;
  // The text must be within half its last place of the target, with relative slack for rounding:
  // target 4.003 accepts "4.00" (0.003 against 0.005), while target 4.3 against "4.50" is refused.
  if (std::fabs(bestValue - target) > HalfLastPlace(bestText) * (1 + 1e-9)) {
    std::ostringstream range;
    range << Trim(probe.Text(0.0)) << " .. " << Trim(probe.Text(1.0)) << (label.empty() ? "" : " " + label);
    throw TRenderError(Describe(setting.Name, setting.Value) + ": " + setting.Name + " cannot reach that value (its range is " +
                       range.str() + "; " + Example(plugin, index, setting.Name) + ")");
  }
  // Land on an end of the range when it shows the chosen number, else in the middle of the
  // values that show it (texts may differ in precision, "10.00" and "10.0"), so the value behind
  // the text is as close to it as the display allows.
  const auto showsBest = [&](double normalised) { return probe.Number(normalised) == bestValue; };
  double chosen = 0.0;
  if (showsBest(0.0)) {
    chosen = 0.0;
  } else if (showsBest(1.0)) {
    chosen = 1.0;
  } else {
    // first and beyond bound the run of values that show bestValue; its middle is tried first.
    const double first = LowestAtLeast(probe, sign * bestValue, sign);
    const double beyond = LowestAbove(probe, sign * bestValue, sign);
    chosen = 0.5 * (first + beyond);
    // Falls back to the run's start, then to the bracketing value known to show the best text.
    if (!showsBest(chosen)) chosen = first;
    if (!showsBest(chosen)) chosen = takeUpper ? upper : lower;
  }
  return Finish(plugin, index, chosen);
}

// Only the first run of consecutive matching steps counts; the scan stops once it ends. The first
// eight distinct texts seen are kept for the error message.
TAppliedParameter ApplyDisplayText(TPluginInstance& plugin, int index, const TParameterSetting& setting) {
  TDisplayProbe probe(plugin, index);
  const std::string wanted = Trim(setting.Value);
  std::vector<std::string> seen;
  int runStart = -1;
  int runEnd = -1;
  for (int step = 0; step <= kTextScanSteps; ++step) {
    const std::string text = probe.Text(static_cast<double>(step) / kTextScanSteps);
    if (EqualNoCase(text, wanted)) {
      if (runStart < 0) runStart = step;
      runEnd = step;
    } else if (runStart >= 0) {
      break;
    }
    if (seen.size() < 8 && std::find(seen.begin(), seen.end(), text) == seen.end()) seen.push_back(text);
  }
  if (runStart < 0) {
    std::string examples;
    for (const auto& text : seen) examples += (examples.empty() ? "" : ", ") + text;
    throw TRenderError(Describe(setting.Name, setting.Value) + ": " + setting.Name + " never shows \"" + wanted +
                       "\" (it shows for example " + examples + "; " + Example(plugin, index, setting.Name) + ")");
  }
  // A text that holds at an end of the range (a switch's "ON") takes that end.
  if (runStart == 0) return Finish(plugin, index, 0.0);
  if (runEnd == kTextScanSteps) return Finish(plugin, index, 1.0);
  // A run from step 300 to step 499 gives 0.3995.
  return Finish(plugin, index, 0.5 * (runStart + runEnd) / kTextScanSteps);
}

}  // namespace

// Splits at the first '=', so the value may itself contain '='; an empty name (equals at 0) is
// refused, and both halves are trimmed.
TParameterSetting ParseParameterSetting(const std::string& argument, bool normalised) {
  const auto equals = argument.find('=');
  if (equals == std::string::npos || equals == 0) {
    throw TRenderError(std::string(normalised ? "--set-normalized needs NAME=VALUE, for example --set-normalized Thrshold=0.5"
                                              : "--set needs NAME=VALUE, for example --set Thrshold=-30dB or --set Ratio=4") +
                       " (got \"" + argument + "\")");
  }
  return TParameterSetting{Trim(argument.substr(0, equals)), Trim(argument.substr(equals + 1)), normalised};
}

// The first name that matches wins; when none does, every name is listed.
int FindParameter(TPluginInstance& plugin, const std::string& name) {
  std::string names;
  for (int index = 0; index < plugin.NumParams(); ++index) {
    const std::string candidate = Trim(plugin.ParamName(index));
    if (EqualNoCase(candidate, Trim(name))) return index;
    names += (names.empty() ? "" : ", ") + candidate;
  }
  throw TRenderError("the plug-in has no parameter named \"" + name + "\"; its parameters are: " + names);
}

TAppliedParameter ApplyParameterSetting(TPluginInstance& plugin, const TParameterSetting& setting) {
  const int index = FindParameter(plugin, setting.Name);
  const auto number = ParseNumber(setting.Value);
  if (setting.Normalised) {
    // The negated range test also refuses NaN.
    if (!number || !number->Rest.empty() || !(number->Value >= 0.0 && number->Value <= 1.0)) {
      throw TRenderError("--set-normalized " + Quoted(setting.Name) + "=" + setting.Value +
                         ": the normalised value is a number from 0 to 1, for example --set-normalized " + Quoted(setting.Name) +
                         "=0.5 (" + Example(plugin, index, setting.Name) + " sets the value as displayed)");
    }
    return Finish(plugin, index, number->Value);
  }
  // Non-numbers, and "inf" or "nan" that strtod reads as numbers, are matched as display texts.
  if (!number || !std::isfinite(number->Value)) return ApplyDisplayText(plugin, index, setting);
  const std::string label = Trim(plugin.ParamLabel(index));
  // A number without a unit is taken in the label's unit.
  const auto factor = number->Rest.empty() ? std::optional<double>(1.0) : UnitFactor(number->Rest, label);
  if (!factor) {
    throw TRenderError(Describe(setting.Name, setting.Value) + ": " + setting.Name + " is shown in " +
                       (label.empty() ? "no unit" : "\"" + label + "\"") + ", not in \"" + number->Rest + "\"; " +
                       Example(plugin, index, setting.Name));
  }
  // "2kHz" with label "Hz" searches for 2000.
  return ApplyDisplayNumber(plugin, index, setting, number->Value * *factor, label);
}

}  // namespace zul5::render
