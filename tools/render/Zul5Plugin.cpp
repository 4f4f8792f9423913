#include "tools/render/Zul5Plugin.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "model/ParameterTable.h"
#include "model/ParameterText.h"
#include "tools/render/ParameterValue.h"
#include "tools/render/RenderError.h"
#include "tools/render/VstHost.h"

namespace zul5::render {

namespace {

// effVendorSpecific indices of the ZUL-5 plug-ins: load the .qvp/.qvb file named by ptr; seed
// the key noise with value.
constexpr vst::Int32 kVendorLoadPresetFile = vst::FourCC('Q', 'v', 'L', 'd');
constexpr vst::Int32 kVendorSeedKeyNoise = vst::FourCC('Q', 'v', 'S', 'd');

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

double DisplayNumber(TPluginInstance& plugin, const char* name) {
  return std::strtod(plugin.ParamDisplay(FindParameter(plugin, name)).c_str(), nullptr);
}

// The ZUL-5 parameter of that name (as the host shows it, case ignored), or -1.
int Zul5ParameterIndex(const std::string& name) {
  for (int index = 0; index < kNumParams; ++index)
    if (Lower(ParameterNames[index]) == Lower(name)) return index;
  return -1;
}

}  // namespace

bool IsZul5(const TPluginInstance& plugin) {
  const vst::Int32 id = plugin.UniqueID();
  return id == vst::FourCC('Q', 'v', '1', 'm') || id == vst::FourCC('Q', 'v', '1', 's') || id == vst::FourCC('Q', 'v', '1', 'n');
}

void LoadZul5Preset(TPluginInstance& plugin, const std::string& preset) {
  if (!IsZul5(plugin)) throw TRenderError("--preset " + preset + ": only the ZUL-5 plug-ins read .qvp and .qvb files");
  const std::string absolute = std::filesystem::absolute(preset).string();
  if (plugin.VendorCall(kVendorLoadPresetFile, 0, const_cast<char*>(absolute.c_str())) != 1) {
    throw TRenderError("--preset " + preset + ": the plug-in could not load it (not a ZUL-5 preset file, or damaged)");
  }
}

void SeedZul5KeyNoise(TPluginInstance& plugin, std::uint32_t seed) {
  plugin.VendorCall(kVendorSeedKeyNoise, static_cast<vst::IntPtr>(seed), nullptr);
}

TKeySource Zul5KeySource(TPluginInstance& plugin) {
  // The plug-in rounds twice the normalised value to the nearest integer, ties to even.
  const float value = plugin.GetParameter(FindParameter(plugin, "SideChn"));
  const double rounded = std::nearbyint(2.0 * static_cast<double>(value));
  return rounded <= 0 ? TKeySource::Internal : (rounded >= 2 ? TKeySource::Midi : TKeySource::External);
}

const char* KeySourceName(TKeySource source) {
  switch (source) {
    case TKeySource::External:
      return "Ext";
    case TKeySource::Midi:
      return "MIDI";
    default:
      return "Int";
  }
}

float KeySourceValue(TKeySource source) {
  return source == TKeySource::Internal ? 0.0f : (source == TKeySource::External ? 0.5f : 1.0f);
}

double Zul5ThresholdDb(TPluginInstance& plugin) { return DisplayNumber(plugin, "Thrshold"); }
double Zul5RangeDb(TPluginInstance& plugin) { return DisplayNumber(plugin, "Range"); }

std::string TranslateZul5Value(const std::string& parameter, const std::string& value) {
  const int index = Zul5ParameterIndex(parameter);
  const std::optional<double> display = index >= 0 ? ReadParameterText(index, value) : std::nullopt;
  if (!display) return value;  // the generic reading names what is wrong with it
  if (IsSwitchParameter(index)) return *display >= 0.5 ? "ON" : "OFF";
  // The shortest text that reads back as the same number, in the unit of the display.
  char text[32];
  const auto written = std::to_chars(text, text + sizeof text - 1, *display);
  *written.ptr = '\0';
  return text;
}

std::string Zul5ValueNames(const std::string& parameter) {
  const std::string name = Lower(parameter);
  if (name == "sidechn") return "Int, Ext or MIDI (or 0, 1, 2), for example --set SideChn=Ext";
  if (name == "midi ch") return "All or a channel 1..16 (or 0 for All), for example --set \"MIDI Ch\"=10";
  if (name == "low key" || name == "high key") {
    return "a note name C-1..G9 or a note number 0..127, for example --set \"" + parameter + "\"=C4 (C4 is 60)";
  }
  return "";
}

}  // namespace zul5::render
