// The picture of a render: input, output and side-chain levels over time in dBFS, the stretches
// where the output was attenuated, and the MIDI key notes when a MIDI file drove the render.
#pragma once

#include <string>
#include <vector>

#include "tools/render/MidiFile.h"

namespace zul5::render {

class TImage;
class TLevelMeter;

struct TPlotContent {
  std::string Title;
  double SampleRate = 44100;
  const TLevelMeter* Input = nullptr;
  const TLevelMeter* Output = nullptr;
  const TLevelMeter* SideChain = nullptr;              // optional
  const std::vector<TTimedMidiMessage>* Midi = nullptr;  // optional
};

TImage DrawLevelPlot(const TPlotContent& content);

// Draws and writes the PNG; throws TRenderError when the file cannot be written.
void WriteLevelPlot(const TPlotContent& content, const std::string& path);

}  // namespace zul5::render
