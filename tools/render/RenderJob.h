// One file through one plug-in instance: the core of zul5-render, also used by its benchmark.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/render/RenderOptions.h"

namespace zul5::render {

struct TRenderJob {
  std::string Input;
  std::string Output;    // empty with --bench
  std::string PlotPath;  // empty: no picture
  const TRenderOptions* Options = nullptr;
};

struct TRenderSummary {
  std::string Input;
  std::string Output;
  std::string Plugin;       // library path
  std::string PluginName;   // effect and vendor names
  std::string Program;      // "5 \"MIDI Gate I\""
  std::vector<std::string> Settings;  // "Thrshold -30.0 dB"
  std::vector<std::string> Warnings;
  std::vector<std::string> Notes;  // what the renderer chose on its own (shown unless -q)
  bool Truncated = false;          // the input held fewer frames than its header promised
  int SampleRate = 0;
  int Channels = 0;
  std::string Format;
  std::int64_t Frames = 0;
  double InputPeakDb = 0, InputRmsDb = 0;
  double OutputPeakDb = 0, OutputRmsDb = 0;
  double AttenuatedShare = 0;  // 0..1 of the 10 ms windows
  double MaxAttenuationDb = 0; // the deepest cut of the output below the input (10 ms windows)
  double WallSeconds = 0;
  double PluginSeconds = 0;    // inside processReplacing alone
  std::int64_t PluginFrames = 0;  // frames timed (several passes with --bench)
};

// Called from the rendering thread with the frames done since the last call.
using TProgressFn = std::function<void(std::int64_t frames)>;

// Renders (or with --bench only times) one file. Throws TRenderError; leaves no output file
// behind when it does.
TRenderSummary RenderFile(const TRenderJob& job, const TProgressFn& progress = {});

// The frames of audio in a file, for the progress total; 0 when it cannot be read.
std::int64_t CountFrames(const std::string& path);

// The --list text: the plug-in's identity, programs and parameters with their display texts,
// after --program and --set are applied. input may be empty.
std::string ListPlugin(const TRenderOptions& options, const std::string& input);

// The summary as printed at the end of a render, or the --bench figure.
std::string FormatSummary(const TRenderSummary& summary, bool bench);

}  // namespace zul5::render
