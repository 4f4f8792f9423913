// Long quiet runs never leave subnormal numbers in the processing state. Every factory program
// runs a loud burst and then a long stretch of digital silence, or of a signal at -120 dBFS, on
// every input; after every block the gate's envelopes and hold stages (both channels) and the
// side-chain filters' intermediate values (both sections, both channels) must be normal numbers
// or zero, and every output sample finite. This source is built once per channel layout.
//
//   ZUL5_LONG_RUN_SECONDS=N  seconds of quiet per program and signal (default 20)
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "dsp/DownwardExpanderGate.h"
#include "dsp/SideChainFilters.h"
#include "formats/vst2/CustomVSTMidiPlugin.h"
#include "model/ParameterTable.h"

namespace {

constexpr int kBlock = 512;
constexpr double kRate = 44100.0;

vst::IntPtr SilentHost(vst::AEffect*, vst::Int32 opcode, vst::Int32, vst::IntPtr, void*, float) {
  return opcode == vst::audioMasterVersion ? 2400 : 0;
}

long QuietSeconds() {
  const char* text = std::getenv("ZUL5_LONG_RUN_SECONDS");
  return text != nullptr && *text != '\0' ? std::strtol(text, nullptr, 10) : 20;
}

template <typename T>
bool NormalOrZero(T x) {
  const int kind = std::fpclassify(x);
  return kind == FP_NORMAL || kind == FP_ZERO;
}

// The first state value that is subnormal, infinite or NaN, described; empty when all are fine.
std::string BadState(const TCustomVSTMidiPlugin& plugin) {
  const TDownwardExpanderGate& gate = plugin.Core().Gate();
  for (int c = 0; c < 2; ++c) {
    if (!NormalOrZero(gate.Envelope(c))) return "gate envelope " + std::to_string(c);
    for (int s = 0; s < TDownwardExpanderGate::kHoldStageCount; ++s)
      if (!NormalOrZero(gate.HoldStage(c, s))) return "gate hold stage " + std::to_string(s);
    for (const auto* section : {&plugin.Core().Filters().HighCutSection(), &plugin.Core().Filters().LowCutSection()}) {
      if (!NormalOrZero(section->W1[c]) || !NormalOrZero(section->W2[c]))
        return std::string(section == &plugin.Core().Filters().HighCutSection() ? "high-cut" : "low-cut") +
               " state, channel " + std::to_string(c);
    }
  }
  return {};
}

enum class TQuiet { Silence, Minus120dB };

struct TCase {
  int Program;
  TQuiet Quiet;
};

class LongQuietRun : public ::testing::TestWithParam<TCase> {};

TEST_P(LongQuietRun, StatesStayNormalOrZero) {
  auto plugin = std::make_unique<TCustomVSTMidiPlugin>(&SilentHost);
  plugin->setSampleRate(static_cast<float>(kRate));
  plugin->setBlockSize(kBlock);
  plugin->resume();
  plugin->setProgram(GetParam().Program);

  std::vector<std::vector<float>> in(variant::kNumInputs, std::vector<float>(kBlock));
  std::vector<std::vector<float>> out(variant::kNumOutputs, std::vector<float>(kBlock));
  std::vector<float*> inputs, outputs;
  for (auto& channel : in) inputs.push_back(channel.data());
  for (auto& channel : out) outputs.push_back(channel.data());

  const long burstBlocks = static_cast<long>(kRate) / kBlock;  // one second at -6 dBFS
  const long quietBlocks = QuietSeconds() * static_cast<long>(kRate) / kBlock;
  const double quietAmplitude = GetParam().Quiet == TQuiet::Silence ? 0.0 : 1e-6;
  long frame = 0;
  for (long block = 0; block < burstBlocks + quietBlocks; ++block) {
    const double amplitude = block < burstBlocks ? 0.5 : quietAmplitude;
    for (int i = 0; i < kBlock; ++i, ++frame) {
      const double phase = 2.0 * M_PI * 1000.0 * static_cast<double>(frame) / kRate;
      for (auto& channel : in) channel[static_cast<std::size_t>(i)] = static_cast<float>(amplitude * std::sin(phase));
    }
    plugin->processReplacing(inputs.data(), outputs.data(), kBlock);
    const std::string bad = BadState(*plugin);
    ASSERT_EQ(bad, "") << "after block " << block << " (" << static_cast<double>((block - burstBlocks) * kBlock) / kRate
                       << " s into the quiet)";
    for (const auto& channel : out)
      for (float sample : channel) ASSERT_TRUE(std::isfinite(sample)) << "block " << block;
  }
}

std::vector<TCase> AllCases() {
  std::vector<TCase> cases;
  for (int program = 0; program < kNumPrograms; ++program)
    for (TQuiet quiet : {TQuiet::Silence, TQuiet::Minus120dB}) cases.push_back({program, quiet});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(FactoryPrograms, LongQuietRun, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<TCase>& param) {
                           return "program" + std::to_string(param.param.Program) +
                                  (param.param.Quiet == TQuiet::Silence ? "_silence" : "_minus120dB");
                         });

}  // namespace
