// What people type for a parameter, read into its value: the text the value field or the host
// shows, and the usual ways of writing the same ("-30", "-30 dB", "-30dB"; "2k", "2 kHz",
// "2000 Hz"; "150 ms", "0.5 s"; "1:4" or "4" for Ratio; "On"/"Off"; "Int"/"Ext"/"MIDI" for the
// side-chain source, "All" for the MIDI channel, note names "C4", "F#2", "Bb-1" for the keys).
// The editor's typed values and the renderer's --set display values both read text here.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The display value (in the unit of the parameter's label) that Text means for parameter
// Index; nothing when the text cannot be read. The value may lie outside the parameter's range.
std::optional<double> ReadParameterText(int Index, std::string_view Text);

// The normalised value 0..1 of a display value, the display mapping turned round; a value
// outside the range gives the nearer end.
float NormalisedFromDisplay(int Index, double Display);

// What a host that shows values in display units shows for a normalised value: its value in
// display units. A whole-number parameter shows exactly the whole number the plug-in takes (the
// stored value, mapped and rounded as the processing does), never a fraction a host would cut to
// its neighbour; a switch shows 0 or 1.
float DisplayValueOf(int Index, float Normalised);

// MIDI's name of a note (0..127): "C4" for 60, "F#2" for 42.
std::string NoteName(int Note);

// A value as a person reads it, for hosts that show a parameter's text: a list's item ("Int",
// "Ext", "MIDI"; "All", "1" … "16"), a note's name for the keys, otherwise the display text
// with its unit ("-30.0 dB").
std::string ParameterValueText(int Index, float Normalised);

// True for the on/off parameters.
bool IsSwitchParameter(int Index);
