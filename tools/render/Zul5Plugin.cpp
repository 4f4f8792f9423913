#include "tools/render/Zul5Plugin.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>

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

// "C4" -> 60, "F#2" -> 42, "Bb-1" -> 10; empty when text is not a note name.
std::string NoteNumber(const std::string& text) {
  static constexpr std::array<int, 7> kSemitones{9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (text.size() < 2) return "";
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  if (letter < 'A' || letter > 'G') return "";
  int note = kSemitones[letter - 'A'];
  std::size_t at = 1;
  if (text[at] == '#') {
    ++note;
    ++at;
  } else if (text[at] == 'b') {
    --note;
    ++at;
  }
  char* end = nullptr;
  const long octave = std::strtol(text.c_str() + at, &end, 10);
  if (end == text.c_str() + at || *end != '\0') return "";
  return std::to_string((octave + 1) * 12 + note);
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
  const std::string name = Lower(parameter);
  const std::string lower = Lower(value);
  if (name == "sidechn") {
    if (lower == "int" || lower == "internal") return "0";
    if (lower == "ext" || lower == "external") return "1";
    if (lower == "midi") return "2";
  } else if (name == "midi ch") {
    if (lower == "all") return "0";
  } else if (name == "low key" || name == "high key") {
    const std::string note = NoteNumber(value);
    if (!note.empty()) return note;
  }
  return value;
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
