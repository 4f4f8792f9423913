// The picture of a render, drawn with cairo as PNG or SVG: input and output level over time in
// dBFS with the threshold, the gain the gate applied on its own dB scale down to the range, the
// side-chain level or the MIDI key notes when they key the gate, and the settings in the title.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/render/MidiFile.h"

namespace zul5::render {

class TLevelMeter;

struct TPlotContent {
  std::string Title;     // files and plug-in
  std::string Settings;  // program and every --set
  double SampleRate = 44100;
  const TLevelMeter* Input = nullptr;
  const TLevelMeter* Output = nullptr;
  const TLevelMeter* SideChain = nullptr;                // drawn when set
  const std::vector<TTimedMidiMessage>* Midi = nullptr;  // drawn when set
  std::optional<double> ThresholdDb;
  std::optional<double> RangeDb;  // the deepest gain the gate can apply
};

// Draws and writes the picture; the extension of path (.png or .svg) chooses the format. Written
// beside path and renamed, so an interrupted run leaves no broken picture. Throws TRenderError
// with the reason when it cannot be written.
void WriteLevelPlot(const TPlotContent& content, const std::string& path);

// Frees the fonts cairo and fontconfig keep for the process; call once at exit, when no plot is
// being drawn (leak checkers then see a clean exit).
void ReleasePlotFonts();

}  // namespace zul5::render
