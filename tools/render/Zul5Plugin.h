// What the renderer knows of the ZUL-5 plug-ins beyond the VST 2.x interface: their vendor-
// specific calls (preset files, key-noise seed), the key source, threshold and range, and the
// names the manual gives to the values of the stepped parameters.
#pragma once

#include <cstdint>
#include <string>

namespace zul5::render {

class TPluginInstance;

bool IsZul5(const TPluginInstance& plugin);

// Loads a .qvp or .qvb file through the plug-in's own file operations; throws TRenderError.
void LoadZul5Preset(TPluginInstance& plugin, const std::string& preset);

// Seeds the key noise, so that equal renders give equal bytes. The plug-in takes the seed over
// at the start of its next block.
void SeedZul5KeyNoise(TPluginInstance& plugin, std::uint32_t seed);

enum class TKeySource { Internal, External, Midi };
TKeySource Zul5KeySource(TPluginInstance& plugin);
const char* KeySourceName(TKeySource source);  // "Int", "Ext", "MIDI"

// The normalised value of "SideChn" that selects source.
float KeySourceValue(TKeySource source);

// Display values in dB of "Thrshold" and "Range".
double Zul5ThresholdDb(TPluginInstance& plugin);
double Zul5RangeDb(TPluginInstance& plugin);

// The value as the display shows it, read by the plug-in's own reader of typed values (the one
// the editor's value fields use): SideChn Int|Ext|MIDI -> 0|1|2, "MIDI Ch" All -> 0, "Low Key"
// C4 -> 60, Ratio 1:4 -> 4, "2k" for a frequency -> 2000, "0.5s" for Attack -> 500, On/Off ->
// ON/OFF. A value the reader cannot read is answered unchanged.
std::string TranslateZul5Value(const std::string& parameter, const std::string& value);

// What a stepped parameter takes, with an example ("Int, Ext or MIDI (or 0, 1, 2), for example
// --set SideChn=Ext"); empty for the other parameters.
std::string Zul5ValueNames(const std::string& parameter);

}  // namespace zul5::render
