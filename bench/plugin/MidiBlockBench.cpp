// ZUL5_Stereo keyed by MIDI at 44.1 kHz in 512-frame blocks, loaded through its entry point as a
// host loads it: the steady state without events next to blocks that each bring 64 note events
// (ons and offs of both key notes, every 8 frames), so that each block is cut into 64 sub-blocks.
// Figures are nanoseconds per sample frame, events delivery included.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "model/ParameterTable.h"
#include "support/PluginHost.h"

namespace {

constexpr int kBlock = 512;
constexpr int kSignalFrames = 44100 * 2;
constexpr std::uint8_t kLeftNote = 60;   // the factory programs' "Low Key"
constexpr std::uint8_t kRightNote = 62;  // and "High Key"

std::vector<float> NoiseSignal(unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
  std::vector<float> signal(kSignalFrames);
  for (float& s : signal) s = uniform(random);
  return signal;
}

// One delivery of 64 note events spread evenly over a block: on left, on right, off left, off
// right, and so on, built once as a host would keep it.
std::vector<testhost::TMidiMessage> NoteDelivery() {
  constexpr int kCount = 64;
  std::vector<testhost::TMidiMessage> messages;
  for (int i = 0; i < kCount; ++i) {
    const bool on = i % 4 < 2;
    messages.push_back({i * (kBlock / kCount), static_cast<std::uint8_t>(on ? 0x90 : 0x80),
                        i % 2 == 0 ? kLeftNote : kRightNote, static_cast<std::uint8_t>(on ? 40 + (i * 7) % 88 : 0)});
  }
  return messages;
}

void MidiKeyedStereo(benchmark::State& state, bool withEvents) {
  testhost::TPluginLibrary library(testhost::PluginPath("ZUL5_Stereo"));
  testhost::TPluginInstance plugin(library);
  plugin.Start(44100.0f, kBlock);
  plugin.SetParameter(kParamSideChain, 1.0f);  // MIDI key
  std::vector<std::vector<float>> in = {NoiseSignal(1), NoiseSignal(2)};
  std::vector<std::vector<float>> out(2, std::vector<float>(kBlock));
  float* outPointers[] = {out[0].data(), out[1].data()};
  float* inPointers[2] = {};
  vst::AEffect* effect = plugin.Effect();
  testhost::TEventBlock notes(NoteDelivery());
  // Both keys held for the steady state; past the parameter ramp before timing starts.
  plugin.SendMidi({{0, 0x90, kLeftNote, 100}, {0, 0x90, kRightNote, 100}});
  for (int block = 0; block < 20; ++block) {
    inPointers[0] = in[0].data();
    inPointers[1] = in[1].data();
    effect->processReplacing(effect, inPointers, outPointers, kBlock);
  }

  int position = 0;
  for (auto _ : state) {
    inPointers[0] = in[0].data() + position;
    inPointers[1] = in[1].data() + position;
    if (withEvents) effect->dispatcher(effect, vst::effProcessEvents, 0, 0, notes.Events(), 0.0f);
    effect->processReplacing(effect, inPointers, outPointers, kBlock);
    benchmark::DoNotOptimize(out[0][0]);
    position += kBlock;
    if (position + kBlock > kSignalFrames) position = 0;
  }
  state.counters["ns/frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBlock * 1e-9,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["x realtime"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBlock / 44100.0,
                                                    benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(MidiKeyedStereo, ZUL5_Stereo_midi_key_steady, false);
BENCHMARK_CAPTURE(MidiKeyedStereo, ZUL5_Stereo_midi_key_64_note_events, true);

}  // namespace
