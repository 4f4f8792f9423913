// The command line of zul5-render.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/render/ParameterValue.h"

namespace zul5::render {

struct TRenderOptions {
  std::vector<std::string> Inputs;
  std::string Output;  // a file, or a folder (OutputIsFolder)
  bool OutputIsFolder = false;  // OUTPUT ends in '/' or is an existing folder: batch mode
  std::string PluginPath;
  std::string Program;
  std::string Preset;
  std::vector<TParameterSetting> Settings;
  std::string SideChainPath;
  std::string MidiPath;
  std::string PlotPath;
  std::string BenchAutomate;  // --bench: the parameter the host moves before every block
  std::string SampleFormat;
  int BlockSize = 512;
  int Jobs = 0;  // 0: one per core
  std::uint32_t Seed = 1;  // key-noise seed of the ZUL-5 plug-ins
  bool AllowTruncated = false;
  bool List = false;
  bool Bench = false;
  bool Quiet = false;
  bool Help = false;
};

// Throws TRenderError with a one-line message for a malformed command line.
TRenderOptions ParseCommandLine(int argc, const char* const* argv);

const char* UsageText();

}  // namespace zul5::render
