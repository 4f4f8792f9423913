// The whole processReplacing of each deliverable at 44.1 kHz in 512-frame blocks, loaded
// through its entry point as a host loads it. Figures are nanoseconds per sample frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "model/ParameterTable.h"
#include "support/PluginHost.h"

namespace {

constexpr int kBlock = 512;
constexpr int kSignalFrames = 44100 * 2;

// A noise floor at about -60 dBFS with half-second bursts at about -6 dBFS.
std::vector<float> RealisticSignal(unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  std::vector<float> signal(kSignalFrames);
  for (int i = 0; i < kSignalFrames; ++i) {
    const bool burst = (i / 22050) % 2 == 1;
    signal[static_cast<std::size_t>(i)] = uniform(random) * (burst ? 0.5f : 0.001f);
  }
  return signal;
}

// Noise floor, half a second at about -6 dBFS, then digital silence: the gate opens once and
// closes.
std::vector<float> BurstThenSilence(unsigned seed) {
  std::vector<float> signal = RealisticSignal(seed);
  for (int i = 0; i < kSignalFrames; ++i) {
    if (i >= 44100) signal[static_cast<std::size_t>(i)] = 0.0f;
  }
  return signal;
}

enum class TAutomation { None, Threshold, Attack, Range, LowCut, Silence, Switch, MidiChannel, Effect, EffectGlide };

// One instance of a build with its input signal, stepped a block at a time as a host does: the
// automation's setParameter, then processReplacing.
class TBenchPlugin {
 public:
  TBenchPlugin(const char* build, int inputs, int outputs, TAutomation automation)
      : FLibrary(testhost::PluginPath(build)),
        FPlugin(FLibrary),
        FAutomation(automation),
        FOut(static_cast<std::size_t>(outputs), std::vector<float>(kBlock)),
        FInPointers(static_cast<std::size_t>(inputs)),
        FOutPointers(static_cast<std::size_t>(outputs)) {
    FPlugin.Start(44100.0f, kBlock);
    for (int c = 0; c < inputs; ++c) {
      const auto seed = static_cast<unsigned>(c + 1);
      FIn.push_back(automation == TAutomation::Silence ? BurstThenSilence(seed) : RealisticSignal(seed));
    }
    for (int c = 0; c < outputs; ++c) FOutPointers[static_cast<std::size_t>(c)] = FOut[static_cast<std::size_t>(c)].data();
    if (automation == TAutomation::Silence) {
      // The burst, then 30 s of silence for the gate to close all the way before timing starts;
      // the timed blocks are silence alone.
      for (int frame = 0; frame < 44100 * 31; frame += kBlock) {
        Process(frame < kSignalFrames - kBlock ? frame : kSignalFrames - kBlock);
      }
      FPosition = kSignalFrames - kBlock;
    }
  }

  void Block() {
    Automate();
    Process(FPosition);
    benchmark::DoNotOptimize(FOut[0][0]);
    FPosition += kBlock;
    if (FPosition + kBlock > kSignalFrames) FPosition = FAutomation == TAutomation::Silence ? kSignalFrames - kBlock : 0;
    ++FBlock;
  }

 private:
  void Automate() {
    vst::AEffect* effect = FPlugin.Effect();
    const float step = static_cast<float>(FBlock % 100);
    switch (FAutomation) {
      case TAutomation::Threshold: effect->setParameter(effect, kParamThreshold, 0.3f + 0.002f * step); break;
      case TAutomation::Attack: effect->setParameter(effect, kParamAttack, 0.3f + 0.002f * step); break;
      case TAutomation::Range: effect->setParameter(effect, kParamRange, 0.3f + 0.002f * step); break;
      case TAutomation::LowCut: effect->setParameter(effect, kParamLowCut, 0.2f + 0.003f * step); break;
      case TAutomation::Switch: effect->setParameter(effect, kParamDucking, static_cast<float>(FBlock % 2)); break;
      case TAutomation::MidiChannel:
        effect->setParameter(effect, kParamMidiChannel, static_cast<float>(FBlock % 17) / 16.0f);
        break;
      // A host writing back the value it reads.
      case TAutomation::Effect: effect->setParameter(effect, kParamEffect, 1.0f); break;
      // Always gliding.
      case TAutomation::EffectGlide: effect->setParameter(effect, kParamEffect, static_cast<float>(FBlock % 2)); break;
      default: break;
    }
  }

  void Process(int position) {
    for (std::size_t c = 0; c < FIn.size(); ++c) FInPointers[c] = FIn[c].data() + position;
    vst::AEffect* effect = FPlugin.Effect();
    effect->processReplacing(effect, FInPointers.data(), FOutPointers.data(), kBlock);
  }

  testhost::TPluginLibrary FLibrary;
  testhost::TPluginInstance FPlugin;
  TAutomation FAutomation;
  std::vector<std::vector<float>> FIn;
  std::vector<std::vector<float>> FOut;
  std::vector<float*> FInPointers;
  std::vector<float*> FOutPointers;
  int FPosition = 0;
  int FBlock = 0;
};

void ReportFrames(benchmark::State& state) {
  state.counters["ns/frame"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kBlock * 1e-9,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["x realtime"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBlock / 44100.0,
                                                    benchmark::Counter::kIsRate);
}

void ProcessBuild(benchmark::State& state, const char* build, int inputs, int outputs, TAutomation automation) {
  TBenchPlugin plugin(build, inputs, outputs, automation);
  for (auto _ : state) plugin.Block();
  ReportFrames(state);
}

// A row beside its steady state: each iteration times one block of an automated instance and one
// of a steady one on the same input, so that whatever slows the machine for a while slows both
// (the ratio is the figure to compare; "ns/frame" and "steady ns/frame" are each instance's).
void ProcessPaired(benchmark::State& state, const char* build, int inputs, int outputs, TAutomation automation) {
  TBenchPlugin automated(build, inputs, outputs, automation);
  TBenchPlugin steady(build, inputs, outputs, TAutomation::None);
  using TClock = std::chrono::steady_clock;
  TClock::duration automatedTime{};
  TClock::duration steadyTime{};
  for (auto _ : state) {
    const auto start = TClock::now();
    automated.Block();
    const auto middle = TClock::now();
    steady.Block();
    steadyTime += TClock::now() - middle;
    automatedTime += middle - start;
  }
  const double frames = static_cast<double>(state.iterations()) * kBlock;
  const double automatedNs = std::chrono::duration<double, std::nano>(automatedTime).count() / frames;
  const double steadyNs = std::chrono::duration<double, std::nano>(steadyTime).count() / frames;
  state.counters["ns/frame"] = automatedNs;
  state.counters["steady ns/frame"] = steadyNs;
  state.counters["ratio"] = automatedNs / steadyNs;
}

#define ZUL5_PLUGIN_BENCH(build, inputs, outputs)                                                   \
  BENCHMARK_CAPTURE(ProcessBuild, build##_steady, #build, inputs, outputs, TAutomation::None);    \
  BENCHMARK_CAPTURE(ProcessBuild, build##_threshold_automated, #build, inputs, outputs,          \
                    TAutomation::Threshold);                                                     \
  BENCHMARK_CAPTURE(ProcessBuild, build##_attack_automated, #build, inputs, outputs, TAutomation::Attack); \
  BENCHMARK_CAPTURE(ProcessBuild, build##_range_automated, #build, inputs, outputs, TAutomation::Range);   \
  BENCHMARK_CAPTURE(ProcessBuild, build##_locut_automated, #build, inputs, outputs, TAutomation::LowCut); \
  BENCHMARK_CAPTURE(ProcessBuild, build##_switch_automated, #build, inputs, outputs, TAutomation::Switch); \
  BENCHMARK_CAPTURE(ProcessBuild, build##_midi_channel_automated, #build, inputs, outputs,          \
                    TAutomation::MidiChannel);                                                   \
  BENCHMARK_CAPTURE(ProcessBuild, build##_effect_automated, #build, inputs, outputs, TAutomation::Effect); \
  BENCHMARK_CAPTURE(ProcessBuild, build##_effect_gliding, #build, inputs, outputs, TAutomation::EffectGlide); \
  BENCHMARK_CAPTURE(ProcessBuild, build##_silence_after_burst, #build, inputs, outputs, TAutomation::Silence)

#define ZUL5_PAIRED_BENCH(build, inputs, outputs)                                                           \
  BENCHMARK_CAPTURE(ProcessPaired, build##_switch, #build, inputs, outputs, TAutomation::Switch);             \
  BENCHMARK_CAPTURE(ProcessPaired, build##_midi_channel, #build, inputs, outputs, TAutomation::MidiChannel);  \
  BENCHMARK_CAPTURE(ProcessPaired, build##_effect_written_back, #build, inputs, outputs, TAutomation::Effect); \
  BENCHMARK_CAPTURE(ProcessPaired, build##_effect_gliding, #build, inputs, outputs, TAutomation::EffectGlide); \
  BENCHMARK_CAPTURE(ProcessPaired, build##_threshold, #build, inputs, outputs, TAutomation::Threshold);       \
  BENCHMARK_CAPTURE(ProcessPaired, build##_attack, #build, inputs, outputs, TAutomation::Attack);             \
  BENCHMARK_CAPTURE(ProcessPaired, build##_range, #build, inputs, outputs, TAutomation::Range);               \
  BENCHMARK_CAPTURE(ProcessPaired, build##_locut, #build, inputs, outputs, TAutomation::LowCut)

#define ZUL5_BUILD_BENCHES(build, inputs, outputs) \
  ZUL5_PLUGIN_BENCH(build, inputs, outputs);        \
  ZUL5_PAIRED_BENCH(build, inputs, outputs)

ZUL5_BUILD_BENCHES(ZUL5_Stereo, 2, 2);
ZUL5_BUILD_BENCHES(ZUL5_Stereo_SC, 4, 2);
ZUL5_BUILD_BENCHES(ZUL5_Mono_SC, 2, 1);

}  // namespace
