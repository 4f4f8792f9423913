// The CLAP plug-ins beside the VST 2.x libraries of the same builds, in the same run: each
// iteration times one 512-frame block of the CLAP plug-in and one of the VST build on the same
// input, steady or with Threshold automated every block (a parameter event at the block's start
// for CLAP, setParameter before processReplacing for VST). "ratio" is CLAP over VST.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <vector>

#include "model/ParameterText.h"
#include "model/Parameters.h"
#include "model/Variants.h"
#include "support/ClapTestHost.h"
#include "support/PluginHost.h"

namespace {

constexpr std::uint32_t kBlock = 512;
// 88200 frames: two seconds at 44.1 kHz.
constexpr int kFrames = 44100 * 2;

// A noise floor at about -60 dBFS with half-second bursts at about -6 dBFS.
std::vector<float> Signal(unsigned Seed) {
  std::mt19937 random(Seed);
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  std::vector<float> signal(kFrames);
  // Level alternates every 22050 frames: frames 0 to 22049 get 0.001 and frames 22050 to 44099 get
  // 0.5. For example, frame 30000 gives 30000 / 22050 = 1, which is odd, so 0.5.
  for (int i = 0; i < kFrames; ++i) signal[static_cast<std::size_t>(i)] = uniform(random) * ((i / 22050) % 2 ? 0.5f : 0.001f);
  return signal;
}

void ClapBesideVst(benchmark::State& State, const char* Build, int Variant, bool Automated) {
  const VariantDescription& variant = kVariantTable[static_cast<std::size_t>(Variant)];
  // The variant table gives the channel counts, so one function serves every build.
  const int main = variant.Channels.MainInputs, sides = variant.Channels.SideInputs, outputs = variant.Channels.Outputs;
  testhost::TPluginLibrary library(testhost::PluginPath(Build));
  testhost::TPluginInstance vst(library);
  vst.Start(44100.0f, kBlock);
  testsupport::TClapFile file(ZUL5_CLAP_FILE);
  testsupport::TClapPlugin clap(file, variant.ClapId);
  // Activation takes the rate and the frame-count limits 1 and kBlock; processing starts only
  // after activation.
  clap.Plugin->Activate(clap.Plugin, 44100.0, 1, kBlock);
  clap.Plugin->StartProcessing(clap.Plugin);

  std::vector<std::vector<float>> source;
  for (int c = 0; c < main + sides; ++c) source.push_back(Signal(static_cast<unsigned>(c + 1)));
  // The CLAP input has one port for the main channels and, only when there are side inputs, a
  // second port for them. The VST input takes all channels in one flat list, main channels first.
  std::vector<std::vector<std::vector<float>>> clapIn(sides > 0 ? 2 : 1);
  clapIn[0].assign(static_cast<std::size_t>(main), std::vector<float>(kBlock));
  if (sides > 0) clapIn[1].assign(static_cast<std::size_t>(sides), std::vector<float>(kBlock));
  std::vector<std::vector<float>> vstIn(static_cast<std::size_t>(main + sides), std::vector<float>(kBlock));
  std::vector<std::vector<float>> out(static_cast<std::size_t>(outputs), std::vector<float>(kBlock));
  testsupport::TClapEvents events;
  using TClock = std::chrono::steady_clock;
  TClock::duration clapTime{}, vstTime{};
  int position = 0, block = 0;
  for (auto _ : State) {
    State.PauseTiming();
    for (int c = 0; c < main + sides; ++c) {
      // Channel c goes to port 0 when c < main, else to port 1 at c - main. With 2 main and 2 side
      // channels, channel 3 lands in clapIn[1][1].
      auto& plane = c < main ? clapIn[0][static_cast<std::size_t>(c)] : clapIn[1][static_cast<std::size_t>(c - main)];
      std::copy_n(source[static_cast<std::size_t>(c)].begin() + position, kBlock, plane.begin());
      // The VST input copies the same plane, so both plug-ins see identical samples.
      vstIn[static_cast<std::size_t>(c)] = plane;
    }
    // Steps from 0.3 up to 0.498 over 100 blocks, then wraps back to 0.3.
    const float normalised = 0.3f + 0.002f * static_cast<float>(block % 100);
    events.Clear();
    // The CLAP event carries the display value derived from the normalised one; the VST call at
    // the other side of the timing gets the normalised value itself.
    if (Automated) events.Add(testsupport::ParamEvent(0, kParamThreshold, DisplayValueOf(kParamThreshold, normalised)));
    State.ResumeTiming();
    // The two plug-ins are timed with separate clock reads inside one iteration, so anything that
    // slows the machine for a while affects both.
    const auto start = TClock::now();
    clap.Process(clapIn, out, kBlock, events);
    const auto middle = TClock::now();
    if (Automated) vst.SetParameter(kParamThreshold, normalised);
    vst.ProcessReplacing(vstIn, out, static_cast<vst::Int32>(kBlock));
    vstTime += TClock::now() - middle;
    clapTime += middle - start;
    benchmark::DoNotOptimize(out[0][0]);
    // Resets to 0 once another block would not fit: from 87552, adding 1024 gives 88576, which is
    // over 88200, so the next block starts at 0.
    position = position + 2 * static_cast<int>(kBlock) > kFrames ? 0 : position + static_cast<int>(kBlock);
    ++block;
  }
  const double frames = static_cast<double>(State.iterations()) * kBlock;
  const double clapNs = std::chrono::duration<double, std::nano>(clapTime).count() / frames;
  const double vstNs = std::chrono::duration<double, std::nano>(vstTime).count() / frames;
  State.counters["ns/frame"] = clapNs;
  State.counters["vst ns/frame"] = vstNs;
  // A ratio above 1 means the CLAP plug-in took longer per frame than the VST build.
  State.counters["ratio"] = clapNs / vstNs;
  clap.Plugin->StopProcessing(clap.Plugin);
  clap.Plugin->Deactivate(clap.Plugin);
}

// The arguments are the library name passed to PluginPath, the variant index and whether Threshold
// is automated.
BENCHMARK_CAPTURE(ClapBesideVst, ZUL5_Stereo_steady, "ZUL5_Stereo", kVariantStereo, false);
BENCHMARK_CAPTURE(ClapBesideVst, ZUL5_Stereo_threshold_automated, "ZUL5_Stereo", kVariantStereo, true);
BENCHMARK_CAPTURE(ClapBesideVst, ZUL5_Stereo_SC_steady, "ZUL5_Stereo_SC", kVariantStereoSC, false);
BENCHMARK_CAPTURE(ClapBesideVst, ZUL5_Mono_SC_steady, "ZUL5_Mono_SC", kVariantMonoSC, false);

}  // namespace
