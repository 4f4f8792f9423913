// How fast zul5-render renders ten minutes of 44.1 kHz stereo through ZUL5_Stereo: the whole
// render (read, plug-in, level meters, write) and, for comparison, the plug-in's processing
// alone. "x_realtime" is seconds of audio rendered per second; the goal for whole renders is at
// least 300.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tools/render/RenderJob.h"
#include "tools/render/RenderOptions.h"

namespace {

namespace fs = std::filesystem;

constexpr double kSeconds = 600.0;

// The example recording stretched to ten minutes, made once per format and kept for the run.
class TBenchFiles {
 public:
  TBenchFiles() {
    std::string pattern = (fs::temp_directory_path() / "zul5-render-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) FFolder = pattern;
  }
  ~TBenchFiles() {
    std::error_code error;
    if (!FFolder.empty()) fs::remove_all(FFolder, error);
  }
  std::string Input(const std::string& format) {
    const std::string path = (FFolder / ("ten-minutes-" + format + ".wav")).string();
    if (!fs::exists(path)) {
      const std::string command = std::string(ZUL5_MAKE_EXAMPLE) + " --seconds 600 --format " + format + " " + path;
      if (std::system(command.c_str()) != 0) return "";
    }
    return path;
  }
  std::string Output() const { return (FFolder / "rendered.wav").string(); }

 private:
  fs::path FFolder;
};

TBenchFiles& Files() {
  static TBenchFiles files;
  return files;
}

void RunRender(benchmark::State& state, const std::string& format, bool pluginOnly) {
  const std::string input = Files().Input(format);
  if (input.empty()) {
    state.SkipWithError("zul5-make-example could not write the input");
    return;
  }
  zul5::render::TRenderOptions options;
  options.PluginPath = ZUL5_STEREO_PLUGIN;
  options.Bench = pluginOnly;
  zul5::render::TRenderJob job{input, pluginOnly ? "" : Files().Output(), "", &options};
  double pluginSeconds = 0;
  double audioSeconds = 0;
  double wallSeconds = 0;
  for (auto _ : state) {
    const auto summary = zul5::render::RenderFile(job);
    pluginSeconds += summary.PluginSeconds;
    wallSeconds += summary.WallSeconds;
    audioSeconds += static_cast<double>(summary.PluginFrames) / summary.SampleRate;
  }
  if (pluginOnly) {
    // Timed around the processing calls alone, not the loop around them.
    state.counters["x_realtime"] = audioSeconds / pluginSeconds;
    state.counters["ns_per_frame"] = pluginSeconds * 1e9 / (audioSeconds * 44100.0);
  } else {
    state.counters["x_realtime"] = benchmark::Counter(kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["plugin_share"] = pluginSeconds / wallSeconds;
  }
}

void BM_RenderTenMinutesPcm16(benchmark::State& state) { RunRender(state, "pcm16", false); }
void BM_RenderTenMinutesFloat(benchmark::State& state) { RunRender(state, "float", false); }
void BM_PluginAloneTenMinutes(benchmark::State& state) { RunRender(state, "pcm16", true); }

BENCHMARK(BM_RenderTenMinutesPcm16)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_RenderTenMinutesFloat)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PluginAloneTenMinutes)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
