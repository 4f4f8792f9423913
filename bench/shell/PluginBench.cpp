// The whole processReplacing of each deliverable at 44.1 kHz in 512-frame blocks, loaded
// through its entry point as a host loads it. Figures are nanoseconds per sample frame.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "model/ParameterTable.h"
#include "support/PluginHost.h"

namespace {

constexpr int kBlock = 512;
// Two seconds at 44.1 kHz is 88200 frames: 172 whole blocks of 512 (88064 frames) and 136 left
// over, which the steady loop never plays because it wraps before a block would pass the end.
constexpr int kSignalFrames = 44100 * 2;

// A noise floor at about -60 dBFS with half-second bursts at about -6 dBFS.
std::vector<float> RealisticSignal(unsigned seed) {
  // A fixed seed gives the same samples on every run; ProcessBuild seeds channel c with c + 1, so
  // the channels differ from each other.
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  std::vector<float> signal(kSignalFrames);
  for (int i = 0; i < kSignalFrames; ++i) {
    // The level switches every 22050 frames (half a second): floor, burst, floor, burst. A gain of
    // 0.5 is about -6 dBFS and 0.001 is -60 dBFS.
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
    // Frames 0 to 44099 keep the floor and the first burst; the whole second second becomes zeros.
    if (i >= 44100) signal[static_cast<std::size_t>(i)] = 0.0f;
  }
  return signal;
}

// Chooses the parameter the timed loop writes before each block. Silence writes no parameter and
// changes the input instead.
enum class TAutomation { None, Threshold, Attack, Range, LowCut, Silence, Switch, MidiChannel, Effect, EffectGlide };

void ProcessBuild(benchmark::State& state, const char* build, int inputs, int outputs, TAutomation automation) {
  testhost::TPluginLibrary library(testhost::PluginPath(build));
  testhost::TPluginInstance plugin(library);
  plugin.Start(44100.0f, kBlock);
  std::vector<std::vector<float>> in;
  for (int c = 0; c < inputs; ++c) {
    const auto seed = static_cast<unsigned>(c + 1);
    in.push_back(automation == TAutomation::Silence ? BurstThenSilence(seed) : RealisticSignal(seed));
  }
  std::vector<std::vector<float>> out(static_cast<std::size_t>(outputs), std::vector<float>(kBlock));
  std::vector<float*> inPointers(static_cast<std::size_t>(inputs)), outPointers(static_cast<std::size_t>(outputs));
  for (int c = 0; c < outputs; ++c) outPointers[static_cast<std::size_t>(c)] = out[static_cast<std::size_t>(c)].data();
  vst::AEffect* effect = plugin.Effect();
  int position = 0;
  // The warm-up is 44100 * 31 = 1367100 frames, so 2671 untimed blocks run before the first timed
  // one.
  if (automation == TAutomation::Silence) {
    // The burst, then 30 s of silence for the gate to close all the way before timing starts;
    // the timed blocks are silence alone.
    for (int frame = 0; frame < 44100 * 31; frame += kBlock) {
      // Once past the signal, the offset stays at 88200 - 512 = 87688. That block lies wholly
      // after frame 44100, so it is all zeros.
      const int offset = frame < kSignalFrames - kBlock ? frame : kSignalFrames - kBlock;
      for (int c = 0; c < inputs; ++c) inPointers[static_cast<std::size_t>(c)] = in[static_cast<std::size_t>(c)].data() + offset;
      effect->processReplacing(effect, inPointers.data(), outPointers.data(), kBlock);
    }
    position = kSignalFrames - kBlock;
  }
  int block = 0;
  for (auto _ : state) {
    for (int c = 0; c < inputs; ++c) inPointers[static_cast<std::size_t>(c)] = in[static_cast<std::size_t>(c)].data() + position;
    if (automation == TAutomation::Threshold) {
      // Steps from 0.3 to 0.498 in steps of 0.002, repeating every 100 blocks, so each block
      // brings a new value. For example, block 250 gives 0.3 + 0.002 * 50 = 0.4.
      effect->setParameter(effect, kParamThreshold, 0.3f + 0.002f * static_cast<float>(block % 100));
    } else if (automation == TAutomation::Attack) {
      effect->setParameter(effect, kParamAttack, 0.3f + 0.002f * static_cast<float>(block % 100));
    } else if (automation == TAutomation::Range) {
      effect->setParameter(effect, kParamRange, 0.3f + 0.002f * static_cast<float>(block % 100));
    } else if (automation == TAutomation::LowCut) {
      // Runs from 0.2 to 0.497 in steps of 0.003.
      effect->setParameter(effect, kParamLowCut, 0.2f + 0.003f * static_cast<float>(block % 100));
    } else if (automation == TAutomation::Switch) {
      // Switches between 0 and 1 on each block.
      effect->setParameter(effect, kParamDucking, static_cast<float>(block % 2));
    } else if (automation == TAutomation::MidiChannel) {
      // Goes from 0 to 1 in seventeen steps: 0/16, 1/16, ... 16/16.
      effect->setParameter(effect, kParamMidiChannel, static_cast<float>(block % 17) / 16.0f);
    } else if (automation == TAutomation::Effect) {
      effect->setParameter(effect, kParamEffect, 1.0f);  // a host writing back the value it reads
    } else if (automation == TAutomation::EffectGlide) {
      effect->setParameter(effect, kParamEffect, static_cast<float>(block % 2));  // always gliding
    }
    effect->processReplacing(effect, inPointers.data(), outPointers.data(), kBlock);
    // Keeps the compiler from discarding the output the plug-in wrote.
    benchmark::DoNotOptimize(out[0][0]);
    position += kBlock;
    // Wraps when the next block would pass frame 88200.
    if (position + kBlock > kSignalFrames) position = automation == TAutomation::Silence ? kSignalFrames - kBlock : 0;
    ++block;
  }
  // With kIsRate the value is divided by the elapsed seconds, and kInvert turns it over. The
  // result is seconds / (frames * 1e-9), which is nanoseconds per frame.
  state.counters["ns/frame"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kBlock * 1e-9,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // Frames divided by 44100 gives seconds of audio; divided again by elapsed seconds, it gives how
  // many times faster than real time the plug-in runs.
  state.counters["x realtime"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBlock / 44100.0,
                                                    benchmark::Counter::kIsRate);
}

// Registers ten benchmarks per build, one for each automation case. The build's name selects the
// plug-in file and prefixes each benchmark's name.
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

// The input counts include the side-chain inputs, which follow the main ones: 4 for Stereo_SC, 2
// for Mono_SC.
ZUL5_PLUGIN_BENCH(ZUL5_Stereo, 2, 2);
ZUL5_PLUGIN_BENCH(ZUL5_Stereo_SC, 4, 2);
ZUL5_PLUGIN_BENCH(ZUL5_Mono_SC, 2, 1);

}  // namespace
