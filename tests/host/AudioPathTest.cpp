// The audio path of every build driven through the host interface: effect switch, key sources,
// listen, accumulation, in-place buffers, long blocks and bad samples.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dsp/SideChainFilters.h"
#include "model/ParameterTable.h"
#include "support/PluginHost.h"

namespace {

using testhost::TPluginInstance;
using testhost::TPluginLibrary;
using TBuffers = std::vector<std::vector<float>>;

// One build under test. Inputs also counts the side-chain channels, so a build with more inputs
// than outputs has a side-chain (the rule used at the listen test).
struct TBuild {
  const char* Name;
  int Inputs;
  int Outputs;
};

// For example, the mono side-chain build takes one main and one key channel (2 in, 1 out), and the
// stereo side-chain build takes two of each (4 in, 2 out).
const TBuild kBuilds[] = {{"ZUL5_Mono_SC", 2, 1}, {"ZUL5_Stereo_SC", 4, 2}, {"ZUL5_Stereo", 2, 2}};

// Fills every channel with uniform noise in [-amplitude, amplitude) from a generator seeded with
// seed. The same seed therefore gives the same buffers, which lets two instances, or an instance
// and a reference, be fed identical input.
TBuffers Noise(int channels, int frames, unsigned seed, float amplitude = 0.5f) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> uniform(-amplitude, amplitude);
  TBuffers buffers(static_cast<std::size_t>(channels), std::vector<float>(static_cast<std::size_t>(frames)));
  for (auto& channel : buffers)
    for (float& s : channel) s = uniform(random);
  return buffers;
}

TBuffers Silence(int channels, int frames) {
  return TBuffers(static_cast<std::size_t>(channels), std::vector<float>(static_cast<std::size_t>(frames), 0.0f));
}

// Each test runs once per entry of kBuilds. SetUp loads that build's library, and every instance a
// test makes comes from it.
class AudioPath : public ::testing::TestWithParam<TBuild> {
 protected:
  void SetUp() override {
    library = std::make_unique<TPluginLibrary>(testhost::PluginPath(GetParam().Name));
    ASSERT_TRUE(library->Loaded());
  }
  // Ready to process at 44.1 kHz with 512-frame blocks. The test of long blocks builds its own
  // instances because it needs other block sizes.
  std::unique_ptr<TPluginInstance> NewInstance() {
    auto plugin = std::make_unique<TPluginInstance>(*library);
    plugin->Start(44100.0f, 512);
    return plugin;
  }
  // Runs silence until every ramp has ended.
  void Settle(TPluginInstance& plugin) {
    auto in = Silence(GetParam().Inputs, 512);
    auto out = Silence(GetParam().Outputs, 512);
    // The loop runs ten blocks of 512 frames, 5120 frames in all, which is longer than the
    // 4410-frame crossfade traced in the effect-switch test.
    for (int i = 0; i < 10; ++i) plugin.ProcessReplacing(in, out, 512);
  }
  std::unique_ptr<TPluginLibrary> library;
};

// With the effect off, each output channel must equal its input channel exactly, for every key
// source (0 is the internal key, 0.5 the external key and 1 the MIDI key, as the later tests use
// them) and with listen both off and on. In the side-chain builds the extra input channels never
// reach the output.
TEST_P(AudioPath, EffectOffPassesTheInputBitForBitInEverySourceAndListenState) {
  for (const float source : {0.0f, 0.5f, 1.0f}) {
    for (const float listen : {0.0f, 1.0f}) {
      auto plugin = NewInstance();
      plugin->SetParameter(kParamEffect, 0.0f);
      plugin->SetParameter(kParamSideChain, source);
      plugin->SetParameter(kParamListen, listen);
      Settle(*plugin);
      auto in = Noise(GetParam().Inputs, 700, 3);
      auto out = Silence(GetParam().Outputs, 700);
      plugin->ProcessReplacing(in, out, 700);
      for (int c = 0; c < GetParam().Outputs; ++c) {
        // The whole 700-frame vector is compared with operator==, so any difference in any bit
        // fails. 700 is not a multiple of the announced 512.
        ASSERT_EQ(out[c], in[c]) << "source " << source << " listen " << listen << " channel " << c;
      }
    }
  }
}

TEST_P(AudioPath, SwitchingTheEffectOnCrossfadesInEqualStepsOverTheRamp) {
  auto plugin = NewInstance();
  plugin->SetParameter(kParamEffect, 0.0f);
  plugin->SetParameter(kParamSideChain, 1.0f);  // MIDI key, no note: the gate stays shut
  plugin->SetParameter(kParamRange, 0.0f);      // floor 0.0001
  Settle(*plugin);
  plugin->SetParameter(kParamEffect, 1.0f);
  // A constant 0.5 on every input makes the dry part 0.5 and the gated part 0.5 times the floor.
  TBuffers in(static_cast<std::size_t>(GetParam().Inputs), std::vector<float>(4500, 0.5f));
  auto out = Silence(GetParam().Outputs, 4500);
  plugin->ProcessReplacing(in, out, 4500);
  // The mix glides in 4410 equal float steps, then the output is the gated (floored) signal.
  const float wet = 0.5f * 0.0001f;
  const float step = static_cast<float>(1.0 / 4410.0);
  float mix = 0.0f;
  for (int k = 0; k < 4500; ++k) {
    // The next mix is computed in double and rounded to float at every step, reproducing a float
    // accumulator. From k + 1 = 4409 on it is held at exactly 1. At k = 0, mix = step ≈ 0.0002268,
    // so expected ≈ 0.49988663.
    mix = k + 1 >= 4409 ? 1.0f : static_cast<float>(static_cast<double>(mix) + static_cast<double>(step));
    const auto expected = static_cast<float>((1.0 - static_cast<double>(mix)) * 0.5 + static_cast<double>(mix) * static_cast<double>(wet));
    for (int c = 0; c < GetParam().Outputs; ++c) ASSERT_EQ(out[c][k], expected) << "sample " << k;
  }
  EXPECT_NEAR(out[0][0], 0.5 - 0.5 / 4410.0, 1e-6);
  // At k = 2204 the mix has taken 2205 steps, about 0.5, so the expected value is about 0.5·0.5 +
  // 0.5·0.00005 ≈ 0.250025, within 1e-4 of 0.25.
  EXPECT_NEAR(out[0][2204], 0.25, 1e-4);
}

TEST_P(AudioPath, ListenPutsTheFilteredKeyOnTheOutput) {
  // Internal key in every build; the external key in the builds that have side-chain inputs.
  const int sidechainPin = GetParam().Inputs > GetParam().Outputs ? GetParam().Outputs : -1;
  for (const float source : {0.0f, 0.5f}) {
    auto plugin = NewInstance();
    plugin->SetParameter(kParamSideChain, source);
    plugin->SetParameter(kParamListen, 1.0f);
    plugin->SetParameter(kParamLowCut, 0.5f);   // about 283 Hz
    plugin->SetParameter(kParamHighCut, 0.5f);  // 2 kHz
    Settle(*plugin);
    // Restart the filters from rest so that the reference starts in the same state.
    plugin->Dispatch(vst::effMainsChanged, 0, 0);
    plugin->Dispatch(vst::effMainsChanged, 0, 1);
    auto in = Noise(GetParam().Inputs, 2000, 11);
    auto out = Silence(GetParam().Outputs, 2000);
    plugin->ProcessReplacing(in, out, 2000);

    // Only source 0.5 in a build with key inputs reads the key channels. Otherwise, including 0.5
    // in the stereo build, the reference uses the main inputs as the key.
    const bool external = source == 0.5f && sidechainPin >= 0;
    TSideChainFilters reference(44100.0f);
    // Maps the settings of 0.5 with the ranges 20 to 4000 Hz and 200 to 20000 Hz. On an
    // exponential curve 0.5 falls at √(20·4000) ≈ 283 Hz and √(200·20000) = 2000 Hz.
    reference.SetLowCut(MapValue(kCurveExponential, 20.0f, 4000.0f, 0.5f));
    reference.SetHighCut(MapValue(kCurveExponential, 200.0f, 20000.0f, 0.5f));
    reference.Reset();
    std::vector<float> keyL = in[external ? sidechainPin : 0];
    // These are copies, because the reference filters them in place. In the mono build both
    // indices name the same channel, and ProcessMono reads only keyL.
    std::vector<float> keyR = in[external ? sidechainPin + (GetParam().Outputs - 1) : GetParam().Outputs - 1];
    if (GetParam().Outputs == 1) {
      reference.ProcessMono(keyL.data(), 2000);
    } else {
      reference.Process(keyL.data(), keyR.data(), 2000);
    }
    for (int k = 0; k < 2000; ++k) {
      ASSERT_NEAR(out[0][k], keyL[k], 1e-6) << "source " << source << " sample " << k;
      if (GetParam().Outputs == 2) {
        ASSERT_NEAR(out[1][k], keyR[k], 1e-6) << "sample " << k;
      }
    }
  }
}

// With the MIDI key there is no audio key to listen to, so two instances that differ only in
// listen must give identical output on the same input.
TEST_P(AudioPath, ListenHasNoEffectWithTheMidiKey) {
  auto withListen = NewInstance();
  auto without = NewInstance();
  for (auto* plugin : {withListen.get(), without.get()}) plugin->SetParameter(kParamSideChain, 1.0f);
  withListen->SetParameter(kParamListen, 1.0f);
  without->SetParameter(kParamListen, 0.0f);
  auto in = Noise(GetParam().Inputs, 6000, 5);
  auto a = Silence(GetParam().Outputs, 6000);
  auto b = Silence(GetParam().Outputs, 6000);
  withListen->ProcessReplacing(in, a, 6000);
  without->ProcessReplacing(in, b, 6000);
  EXPECT_EQ(a, b);
}

// The output buffers start at 0.25. Replacing must overwrite them. Accumulating must add its
// result, so each accumulated sample must equal exactly 0.25 plus the replaced one.
TEST_P(AudioPath, AccumulatingProcessAddsWhereReplacingOverwrites) {
  // The MIDI key carries no noise, so two instances give identical results.
  auto replacing = NewInstance();
  auto accumulating = NewInstance();
  for (auto* plugin : {replacing.get(), accumulating.get()}) plugin->SetParameter(kParamSideChain, 1.0f);
  auto in = Noise(GetParam().Inputs, 3000, 9);
  TBuffers replaced(static_cast<std::size_t>(GetParam().Outputs), std::vector<float>(3000, 0.25f));
  TBuffers added = replaced;
  replacing->ProcessReplacing(in, replaced, 3000);
  accumulating->ProcessAccumulating(in, added, 3000);
  for (int c = 0; c < GetParam().Outputs; ++c) {
    for (int k = 0; k < 3000; ++k) ASSERT_EQ(added[c][k], 0.25f + replaced[c][k]) << k;
  }
}

TEST_P(AudioPath, SameBufferMayServeAsInputAndOutput) {
  auto separate = NewInstance();
  auto inPlace = NewInstance();
  for (auto* plugin : {separate.get(), inPlace.get()}) plugin->SetParameter(kParamSideChain, 1.0f);
  auto in = Noise(GetParam().Inputs, 5000, 21);
  auto out = Silence(GetParam().Outputs, 5000);
  separate->ProcessReplacing(in, out, 5000);
  auto shared = in;
  std::vector<float*> inputs, outputs;
  for (auto& channel : shared) inputs.push_back(channel.data());
  // The output pointers alias the first Outputs input channels. The key channels of side-chain
  // builds stay input-only. The call goes straight to the effect's processReplacing so that it
  // receives these aliased pointers.
  for (int c = 0; c < GetParam().Outputs; ++c) outputs.push_back(shared[c].data());
  inPlace->Effect()->processReplacing(inPlace->Effect(), inputs.data(), outputs.data(), 5000);
  for (int c = 0; c < GetParam().Outputs; ++c) EXPECT_EQ(shared[c], out[c]) << c;
}

TEST_P(AudioPath, BlocksLongerThanAnnouncedAreProcessedWithoutOverrun) {
  // Same signal through a plug-in told 64 frames, one never told a size, and one told 8192.
  std::vector<std::unique_ptr<TPluginInstance>> plugins;
  // Block size 0 means effSetBlockSize is never sent. Every instance then gets the same 5000-frame
  // call, which exceeds 64 and an unannounced size, and the instance told 8192 is the reference.
  for (const int blockSize : {64, 0, 8192}) {
    auto plugin = std::make_unique<TPluginInstance>(*library);
    plugin->Dispatch(vst::effSetSampleRate, 0, 0, nullptr, 44100.0f);
    if (blockSize > 0) plugin->Dispatch(vst::effSetBlockSize, 0, blockSize);
    plugin->Dispatch(vst::effMainsChanged, 0, 1);
    plugin->SetParameter(kParamSideChain, 1.0f);
    plugins.push_back(std::move(plugin));
  }
  auto in = Noise(GetParam().Inputs, 5000, 2);
  std::vector<TBuffers> outs;
  for (auto& plugin : plugins) {
    auto out = Silence(GetParam().Outputs, 5000);
    plugin->ProcessReplacing(in, out, 5000);
    outs.push_back(out);
  }
  for (int c = 0; c < GetParam().Outputs; ++c) {
    for (int k = 0; k < 5000; ++k) {
      ASSERT_NEAR(outs[0][c][k], outs[2][c][k], 1e-6) << k;
      ASSERT_NEAR(outs[1][c][k], outs[2][c][k], 1e-6) << k;
    }
  }
}

TEST_P(AudioPath, SuspendStartsTheGateAgainFromRest) {
  auto plugin = NewInstance();
  Settle(*plugin);
  // 4410 frames of 0.5, 100 ms at 44.1 kHz, are long enough to open the gate.
  TBuffers loud(static_cast<std::size_t>(GetParam().Inputs), std::vector<float>(4410, 0.5f));
  auto out = Silence(GetParam().Outputs, 4410);
  plugin->ProcessReplacing(loud, out, 4410);  // the gate is open now
  plugin->Dispatch(vst::effMainsChanged, 0, 0);
  plugin->Dispatch(vst::effMainsChanged, 0, 1);
  TBuffers quiet(static_cast<std::size_t>(GetParam().Inputs), std::vector<float>(64, 0.001f));
  out = Silence(GetParam().Outputs, 64);
  plugin->ProcessReplacing(quiet, out, 64);
  // "Noise Gate" has a range of -40 dB: a gate at rest applies 0.01 to a key below threshold.
  // Without the reset the hold stages would keep it near 1.
  EXPECT_NEAR(out[0][0] / 0.001f, 0.01f, 1e-3f);
  EXPECT_LT(out[0][63] / 0.001f, 0.05f);
}

TEST_P(AudioPath, NonFiniteSamplesDoNotLeaveTheProcessingStuck) {
  auto plugin = NewInstance();
  Settle(*plugin);
  // One instance meets NaN, +∞ and −∞ in turn, so each bad block follows the recovery from the
  // previous one.
  for (const float bad : {NAN, INFINITY, -INFINITY}) {
    TBuffers in(static_cast<std::size_t>(GetParam().Inputs), std::vector<float>(512, bad));
    auto out = Silence(GetParam().Outputs, 512);
    plugin->ProcessReplacing(in, out, 512);
    in = Noise(GetParam().Inputs, 512, 4);
    plugin->ProcessReplacing(in, out, 512);  // the first finite block may still carry filter history
    plugin->ProcessReplacing(in, out, 512);
    for (int c = 0; c < GetParam().Outputs; ++c)
      for (float s : out[c]) ASSERT_TRUE(std::isfinite(s)) << "after " << bad;
  }
}

// Test names take the build name, so each result names the build it ran on.
INSTANTIATE_TEST_SUITE_P(AllBuilds, AudioPath, ::testing::ValuesIn(kBuilds),
                         [](const ::testing::TestParamInfo<TBuild>& param) { return std::string(param.param.Name); });

// The stereo build has no key inputs. Selecting the external source (0.5) must give the same
// output as the internal one, within 1e-5.
TEST(StereoBuild, ExternalKeySourceBehavesAsInternal) {
  TPluginLibrary library(testhost::PluginPath("ZUL5_Stereo"));
  TPluginInstance internal(library), external(library);
  for (auto* plugin : {&internal, &external}) plugin->Start();
  internal.SetParameter(kParamSideChain, 0.0f);
  external.SetParameter(kParamSideChain, 0.5f);
  auto in = Noise(2, 20000, 8);
  for (int k = 0; k < 20000; ++k) {
    // The input alternates in 3000-frame spans: spans whose index k / 3000 is even are scaled down
    // to ±0.0005, and odd spans keep ±0.5. The key level therefore crosses the threshold
    // repeatedly.
    if ((k / 3000) % 2 == 0) {
      in[0][k] *= 0.001f;  // bursts over a quiet floor
      in[1][k] *= 0.001f;
    }
  }
  auto a = Silence(2, 20000);
  auto b = Silence(2, 20000);
  internal.ProcessReplacing(in, a, 20000);
  external.ProcessReplacing(in, b, 20000);
  for (int c = 0; c < 2; ++c)
    for (int k = 0; k < 20000; ++k) ASSERT_NEAR(a[c][k], b[c][k], 1e-5) << k;
}

}  // namespace
