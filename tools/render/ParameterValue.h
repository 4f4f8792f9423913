// Turns "--set NAME=VALUE" into a normalised parameter value of any VST 2.x plug-in, using only
// the plug-in's own names, labels and display texts.
#pragma once

#include <string>

namespace zul5::render {

class TPluginInstance;

struct TParameterSetting {
  std::string Name;
  std::string Value;
  bool Normalised = false;  // --set-normalized: VALUE is the normalised value 0..1
};

struct TAppliedParameter {
  int Index = -1;
  float Normalised = 0;
  std::string Display;  // display text and label after setting
};

// Splits "NAME=VALUE"; throws TRenderError when there is no '='.
TParameterSetting ParseParameterSetting(const std::string& argument, bool normalised);

// Index of the parameter whose name matches (case and surrounding blanks ignored); throws
// TRenderError listing the names when none matches.
int FindParameter(TPluginInstance& plugin, const std::string& name);

// Finds and sets the normalised value:
// - with Normalised, VALUE is the normalised value itself (0..1);
// - otherwise a number is a display value ("4", "-30", "-30dB", "5ms", "2kHz"); a unit, when
//   written, must be the parameter's label, possibly with another decimal prefix (k, m, u);
// - any other text ("ON") must equal one of the parameter's display texts.
// Display values are found by bisection on the display texts, assuming they are monotonic in
// the normalised value. Throws TRenderError when the value cannot be reached.
TAppliedParameter ApplyParameterSetting(TPluginInstance& plugin, const TParameterSetting& setting);

}  // namespace zul5::render
