// The command line of zul5-render.
#pragma once

#include <string>
#include <vector>

#include "tools/render/ParameterValue.h"

namespace zul5::render {

struct TRenderOptions {
  std::vector<std::string> Inputs;
  std::string Output;  // a file, or a folder for several inputs
  std::string PluginPath;
  std::string Program;
  std::string Preset;
  std::vector<TParameterSetting> Settings;
  std::string SideChainPath;
  std::string MidiPath;
  std::string PlotPath;
  std::string SampleFormat;
  int BlockSize = 512;
  int Jobs = 0;  // 0: one per core
  bool List = false;
  bool Bench = false;
  bool Quiet = false;
  bool Help = false;
};

// Throws TRenderError with a one-line message for a malformed command line.
TRenderOptions ParseCommandLine(int argc, const char* const* argv);

const char* UsageText();

}  // namespace zul5::render
