// Cost of the gate and the side-chain filters per sample frame, on 512-frame blocks of a key
// made of a noise floor with bursts. Each benchmark reports "time/frame".
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "dsp/DownwardExpanderGate.h"
#include "dsp/SideChainFilters.h"

namespace {

constexpr int kBlock = 512;
constexpr int kBlocksInSignal = 172;  // about two seconds at 44.1 kHz
constexpr float kRate = 44100.0f;

// Noise around -70 dBFS with bursts that rise to -3 dBFS, hold and fall, per channel slightly
// shifted: the gate opens, holds and closes over and over.
std::vector<float> TestSignal(std::uint32_t Seed, int Shift) {
  std::vector<float> out(static_cast<std::size_t>(kBlock * kBlocksInSignal));
  std::uint32_t state = Seed;
  for (std::size_t i = 0; i < out.size(); ++i) {
    state = state * 1664525u + 1013904223u;
    const double noise = static_cast<double>(state >> 8) / 8388608.0 - 1.0;
    const auto phase = static_cast<int>((i + static_cast<std::size_t>(Shift)) % 22050);
    double level = 3e-4;
    if (phase < 8000) {
      level = 0.7 * std::sin(3.14159265358979 * phase / 8000.0);
    }
    out[i] = static_cast<float>(level * noise);
  }
  return out;
}

struct TFrames {
  TFrames() : Key1(TestSignal(1, 0)), Key2(TestSignal(2, 300)), Work1(kBlock), Work2(kBlock) {}

  // Copies the next block of the keys into the work buffers and returns its offset.
  std::size_t NextBlock() {
    const std::size_t offset = static_cast<std::size_t>(Block) * kBlock;
    std::memcpy(Work1.data(), Key1.data() + offset, kBlock * sizeof(float));
    std::memcpy(Work2.data(), Key2.data() + offset, kBlock * sizeof(float));
    Block = (Block + 1) % kBlocksInSignal;
    return offset;
  }

  std::vector<float> Key1, Key2, Work1, Work2;
  int Block = 0;
};

// "time/frame" is the CPU time per sample frame, printed with an SI prefix (8.1n = 8.1 ns).
void ReportPerFrame(benchmark::State& State) {
  State.counters["time/frame"] = benchmark::Counter(
      static_cast<double>(kBlock),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  State.SetItemsProcessed(State.iterations() * kBlock);
}

using TKernelChoice = TDownwardExpanderGate::TKernelChoice;

// Kernels: the fastest this processor runs, or AVX2 (for the figures of processors without
// AVX-512 on one that has it).
void BM_GateStereo(benchmark::State& State, bool Linked, TKernelChoice Kernels) {
  auto gate = std::make_unique<TDownwardExpanderGate>(kRate);
  gate->SetThreshold(0.05f);
  gate->BuildCurve(TDownwardExpanderGate::kCurveSize);
  gate->SetStereoLink(Linked);
  gate->UseKernels(Kernels);
  TFrames frames;
  for (auto _ : State) {
    const std::size_t offset = frames.NextBlock();
    gate->ProcessStereo(frames.Work1.data(), frames.Work2.data(), frames.Key1.data() + offset,
                        frames.Key2.data() + offset, kBlock);
    benchmark::DoNotOptimize(frames.Work1.data());
  }
  ReportPerFrame(State);
}
BENCHMARK_CAPTURE(BM_GateStereo, Linked, true, TKernelChoice::Automatic);
BENCHMARK_CAPTURE(BM_GateStereo, Unlinked, false, TKernelChoice::Automatic);
BENCHMARK_CAPTURE(BM_GateStereo, LinkedAvx2, true, TKernelChoice::Avx2);
BENCHMARK_CAPTURE(BM_GateStereo, UnlinkedAvx2, false, TKernelChoice::Avx2);

// Digital silence after a burst, once the gate has closed all the way (30 s of silence first).
void BM_GateStereoSilence(benchmark::State& State, bool Linked) {
  auto gate = std::make_unique<TDownwardExpanderGate>(kRate);
  gate->SetThreshold(0.05f);
  gate->SetStereoLink(Linked);
  std::vector<float> audio1(kBlock), audio2(kBlock);
  const std::vector<float> loud(kBlock, 0.5f), silent(kBlock, 0.0f);
  for (int block = 0; block < 44100 * 31 / kBlock; ++block) {
    const std::vector<float>& key = block < 40 ? loud : silent;
    gate->ProcessStereo(audio1.data(), audio2.data(), key.data(), key.data(), kBlock);
  }
  for (auto _ : State) {
    std::fill(audio1.begin(), audio1.end(), 0.25f);
    std::fill(audio2.begin(), audio2.end(), 0.25f);
    gate->ProcessStereo(audio1.data(), audio2.data(), silent.data(), silent.data(), kBlock);
    benchmark::DoNotOptimize(audio1.data());
  }
  ReportPerFrame(State);
}
BENCHMARK_CAPTURE(BM_GateStereoSilence, Linked, true);
BENCHMARK_CAPTURE(BM_GateStereoSilence, Unlinked, false);

void BM_GateMonoTable(benchmark::State& State, TKernelChoice Kernels) {
  auto gate = std::make_unique<TDownwardExpanderGate>(kRate);
  gate->SetThreshold(0.05f);
  gate->BuildCurve(TDownwardExpanderGate::kCurveSize);
  gate->UseKernels(Kernels);
  TFrames frames;
  for (auto _ : State) {
    const std::size_t offset = frames.NextBlock();
    gate->ProcessMono(frames.Work1.data(), frames.Key1.data() + offset, kBlock);
    benchmark::DoNotOptimize(frames.Work1.data());
  }
  ReportPerFrame(State);
}
BENCHMARK_CAPTURE(BM_GateMonoTable, Fastest, TKernelChoice::Automatic);
BENCHMARK_CAPTURE(BM_GateMonoTable, Avx2, TKernelChoice::Avx2);

// A curve rebuild that never ends, as during a threshold glide: each block computes 512
// entries and evaluates the formula for every sample.
void BM_GateMonoFormula(benchmark::State& State) {
  auto gate = std::make_unique<TDownwardExpanderGate>(kRate);
  gate->SetThreshold(0.05f);
  TFrames frames;
  for (auto _ : State) {
    const std::size_t offset = frames.NextBlock();
    gate->InvalidateCurve();
    gate->ProcessMono(frames.Work1.data(), frames.Key1.data() + offset, kBlock);
    benchmark::DoNotOptimize(frames.Work1.data());
  }
  ReportPerFrame(State);
}
BENCHMARK(BM_GateMonoFormula);

void BM_FiltersStereo(benchmark::State& State) {
  auto filters = std::make_unique<TSideChainFilters>(kRate);
  filters->SetLowCut(80.0f);
  filters->SetHighCut(8000.0f);
  TFrames frames;
  for (auto _ : State) {
    frames.NextBlock();
    filters->Process(frames.Work1.data(), frames.Work2.data(), kBlock);
    benchmark::DoNotOptimize(frames.Work1.data());
  }
  ReportPerFrame(State);
}
BENCHMARK(BM_FiltersStereo);

// The audio path of the stereo side-chain build: filter the keys, then gate linked.
void BM_FiltersThenGateLinked(benchmark::State& State) {
  auto gate = std::make_unique<TDownwardExpanderGate>(kRate);
  auto filters = std::make_unique<TSideChainFilters>(kRate);
  gate->SetThreshold(0.05f);
  gate->BuildCurve(TDownwardExpanderGate::kCurveSize);
  filters->SetLowCut(80.0f);
  filters->SetHighCut(8000.0f);
  TFrames frames;
  std::vector<float> audio1(kBlock), audio2(kBlock);
  for (auto _ : State) {
    const std::size_t offset = frames.NextBlock();
    std::memcpy(audio1.data(), frames.Key1.data() + offset, kBlock * sizeof(float));
    std::memcpy(audio2.data(), frames.Key2.data() + offset, kBlock * sizeof(float));
    filters->Process(frames.Work1.data(), frames.Work2.data(), kBlock);
    gate->ProcessStereo(audio1.data(), audio2.data(), frames.Work1.data(), frames.Work2.data(), kBlock);
    benchmark::DoNotOptimize(audio1.data());
  }
  ReportPerFrame(State);
}
BENCHMARK(BM_FiltersThenGateLinked);

}  // namespace
