// Long quiet runs cost no more than noise: each factory program of ZUL5_Stereo_SC, loaded
// through its entry point, processes a long run of noise at about -6 dBFS, of digital silence and
// of noise at -120 dBFS (after a second of noise, so the gate has opened and then closes), in
// 512-frame blocks at 44.1 kHz. Figures: nanoseconds per frame for each signal and the quiet
// runs' time relative to noise (1.00 = the same; subnormal numbers in the state would show as
// several times slower).
//
//   ZUL5_QUIET_MINUTES=N  minutes of audio per program and signal (default 10)
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "model/ProgramRecord.h"
#include "support/PluginHost.h"

namespace {

constexpr int kBlock = 512;
constexpr float kRate = 44100.0f;
constexpr int kInputs = 4;
constexpr int kOutputs = 2;

double Minutes() {
  const char* text = std::getenv("ZUL5_QUIET_MINUTES");
  return text != nullptr && *text != '\0' ? std::strtod(text, nullptr) : 10.0;
}

// A second of noise at the given amplitude, repeated; each input its own.
std::vector<std::vector<float>> Noise(float amplitude) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  std::vector<std::vector<float>> channels(kInputs, std::vector<float>(static_cast<std::size_t>(kRate)));
  for (auto& channel : channels)
    for (float& s : channel) s = amplitude * uniform(random);
  return channels;
}

// Nanoseconds per frame for `frames` frames of `signal` after a second of loud noise.
double TimeRun(int program, const std::vector<std::vector<float>>& signal, long frames) {
  testhost::TPluginLibrary library(testhost::PluginPath("ZUL5_Stereo_SC"));
  testhost::TPluginInstance plugin(library);
  plugin.Start(kRate, kBlock);
  plugin.Dispatch(vst::effSetProgram, 0, program);
  vst::AEffect* effect = plugin.Effect();
  std::vector<std::vector<float>> out(kOutputs, std::vector<float>(kBlock));
  float* outputs[] = {out[0].data(), out[1].data()};
  const auto loud = Noise(0.5f);
  const auto run = [&](const std::vector<std::vector<float>>& source, long count) {
    const long length = static_cast<long>(source[0].size()) / kBlock * kBlock;
    for (long frame = 0; frame < count; frame += kBlock) {
      const long offset = frame % length;
      float* inputs[kInputs];
      for (int c = 0; c < kInputs; ++c) inputs[c] = const_cast<float*>(source[static_cast<std::size_t>(c)].data()) + offset;
      effect->processReplacing(effect, inputs, outputs, kBlock);
    }
    benchmark::DoNotOptimize(out[0][0]);
  };
  run(loud, static_cast<long>(kRate));
  const auto start = std::chrono::steady_clock::now();
  run(signal, frames);
  const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
  return elapsed.count() / static_cast<double>(frames);
}

void QuietRun(benchmark::State& state) {
  const int program = static_cast<int>(state.range(0));
  const long frames = static_cast<long>(Minutes() * 60.0 * static_cast<double>(kRate)) / kBlock * kBlock;
  const auto noise = Noise(0.5f);
  const auto silence = Noise(0.0f);
  const auto minus120 = Noise(1e-6f);
  double noiseNs = 0, silenceNs = 0, minus120Ns = 0;
  for (auto _ : state) {
    noiseNs = TimeRun(program, noise, frames);
    silenceNs = TimeRun(program, silence, frames);
    minus120Ns = TimeRun(program, minus120, frames);
  }
  state.counters["noise ns/frame"] = noiseNs;
  state.counters["silence ns/frame"] = silenceNs;
  state.counters["-120dB ns/frame"] = minus120Ns;
  state.counters["silence/noise"] = silenceNs / noiseNs;
  state.counters["-120dB/noise"] = minus120Ns / noiseNs;
}

BENCHMARK(QuietRun)->DenseRange(0, kNumPrograms - 1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
