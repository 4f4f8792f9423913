// While a ramp counts down, the block routine runs frames where nothing moves any more as one
// sub-block instead of one sub-block per frame, and frames where only the gate's parameters move
// as a glide of the gate. The output must stay the same to the last bit: every pattern of
// automation below is rendered with the plain routine (a sub-block per frame for the whole
// countdown) and with the faster one, for several block sizes and sample rates and for every
// kernel of the gate (the fastest, AVX2 and the portable one), and every output sample must
// have the same bits. This source is built once per channel layout.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "model/ParameterTable.h"
#include "core/BuildVariant.h"
#include "formats/vst2/CustomVSTMidiPlugin.h"

namespace {

// 88200 frames are 2 s at 44.1 kHz but under 1 s at 96 kHz. Render processes whole blocks only, so
// with blocks of 1000 the last 200 frames are never processed and keep their starting value in
// both renderings.
constexpr int kFrames = 44100 * 2;

// Answers audioMasterVersion with 2400 and every other opcode with 0.
vst::IntPtr SilentHost(vst::AEffect*, vst::Int32 opcode, vst::Int32, vst::IntPtr, void*, float) {
  return opcode == vst::audioMasterVersion ? 2400 : 0;
}

// A quiet floor with loud bursts, different on every input.
std::vector<std::vector<float>> Inputs() {
  // Each channel gets its own generator seeded with c + 7, so both renderings see identical input.
  // Bursts at 0.5 alternate with a 0.002 floor every 9000 frames, shifted 3000 frames per channel:
  // channel 0 bursts over frames 9000..17999, channel 1 over 6000..14999.
  std::vector<std::vector<float>> inputs;
  for (int c = 0; c < variant::kNumInputs; ++c) {
    std::mt19937 random(static_cast<unsigned>(c + 7));
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> signal(kFrames);
    for (int i = 0; i < kFrames; ++i) {
      const bool burst = ((i + 3000 * c) / 9000) % 2 == 1;
      signal[static_cast<std::size_t>(i)] = uniform(random) * (burst ? 0.5f : 0.002f);
    }
    inputs.push_back(std::move(signal));
  }
  return inputs;
}

// What the host does before block Block.
using TAutomation = std::function<void(TCustomVSTMidiPlugin& Plugin, int Block)>;

struct TPattern {
  const char* Name;
  TAutomation Automate;
};

float Alternate(int Block) { return Block % 2 == 0 ? 1.0f : 0.0f; }

const TPattern kPatterns[] = {
    {"a switch every block", [](TCustomVSTMidiPlugin& P, int B) { P.setParameter(kParamDucking, Alternate(B)); }},
    {"switches and the key source",
     [](TCustomVSTMidiPlugin& P, int B) {
       // Stereo link flips every block and Listen every third block. The key source goes to 0.5 on
       // every fifth block and to 0.0 on the others.
       P.setParameter(kParamStereoLink, Alternate(B));
       P.setParameter(kParamListen, Alternate(B / 3));
       P.setParameter(kParamSideChain, B % 5 == 0 ? 0.5f : 0.0f);
     }},
    {"the MIDI channel every block",
     [](TCustomVSTMidiPlugin& P, int B) { P.setParameter(kParamMidiChannel, static_cast<float>(B % 17) / 16.0f); }},
    {"Effect every block", [](TCustomVSTMidiPlugin& P, int B) { P.setParameter(kParamEffect, Alternate(B)); }},
    {"Threshold every block",
     [](TCustomVSTMidiPlugin& P, int B) { P.setParameter(kParamThreshold, 0.3f + 0.004f * static_cast<float>(B)); }},
    // A host writing back the value it reads: ramps of step zero.
    {"Effect and Hold written back unchanged",
     [](TCustomVSTMidiPlugin& P, int) {
       P.setParameter(kParamEffect, 1.0f);
       P.setParameter(kParamHold, 0.5f);
     }},
    {"Threshold written back unchanged",
     [](TCustomVSTMidiPlugin& P, int B) { P.setParameter(kParamThreshold, B < 3 ? 0.7f : 0.6f); }},
    {"Threshold once, then nothing",
     [](TCustomVSTMidiPlugin& P, int B) {
       // A single ramp, set before block 1, that then counts down to its end with no further
       // automation.
       if (B == 1) P.setParameter(kParamThreshold, 0.8f);
     }},
    {"a new target before the ramp ends",
     [](TCustomVSTMidiPlugin& P, int B) {
       // The ratio is set at block 0 and given a new target at block 3, while its first ramp may
       // still be running.
       if (B == 0) P.setParameter(kParamRatio, 0.9f);
       if (B == 3) P.setParameter(kParamRatio, 0.1f);
     }},
    {"a switch while the gain table is rebuilt",
     [](TCustomVSTMidiPlugin& P, int B) {
       // Knee changes only at block 0. From block 1 on, the ducking switch flips every block.
       if (B == 0) P.setParameter(kParamKnee, 0.9f);
       if (B > 0) P.setParameter(kParamDucking, Alternate(B));
     }},
    {"filters, times and range together",
     [](TCustomVSTMidiPlugin& P, int B) {
       // Periods of 3, 4 and 5 make the moves of LoCut, HiCut and Attack overlap in changing
       // combinations. Range moves every block, while Hold and Decay jump once each, at blocks 20
       // and 30.
       if (B % 3 == 0) P.setParameter(kParamLowCut, 0.1f + 0.01f * static_cast<float>(B));
       if (B % 4 == 1) P.setParameter(kParamHighCut, 0.9f - 0.01f * static_cast<float>(B));
       if (B % 5 == 2) P.setParameter(kParamAttack, 0.2f + 0.01f * static_cast<float>(B));
       P.setParameter(kParamRange, 0.3f + 0.002f * static_cast<float>(B));
       P.setParameter(kParamHold, B < 20 ? 0.4f : 0.6f);
       P.setParameter(kParamDecay, B < 30 ? 0.5f : 0.7f);
     }},
    {"Attack every block",
     [](TCustomVSTMidiPlugin& P, int B) { P.setParameter(kParamAttack, 0.2f + 0.005f * static_cast<float>(B % 80)); }},
    {"Hold, Decay and Range every block",
     [](TCustomVSTMidiPlugin& P, int B) {
       // Periods of 90, 70 and 60 blocks give sawtooths that wrap back at different blocks.
       P.setParameter(kParamHold, 0.2f + 0.004f * static_cast<float>(B % 90));
       P.setParameter(kParamDecay, 0.6f - 0.003f * static_cast<float>(B % 70));
       P.setParameter(kParamRange, 0.3f + 0.005f * static_cast<float>(B % 60));
     }},
    {"Ratio and Knee every block, unlinked and ducking",
     [](TCustomVSTMidiPlugin& P, int B) {
       // Link off and ducking on are set once, so all later ramps run unlinked and ducking.
       if (B == 0) P.setParameter(kParamStereoLink, 0.0f);
       if (B == 0) P.setParameter(kParamDucking, 1.0f);
       P.setParameter(kParamRatio, 0.2f + 0.006f * static_cast<float>(B % 100));
       P.setParameter(kParamKnee, 0.9f - 0.005f * static_cast<float>(B % 100));
     }},
    {"Threshold and Attack every block, unlinked",
     [](TCustomVSTMidiPlugin& P, int B) {
       if (B == 0) P.setParameter(kParamStereoLink, 0.0f);
       P.setParameter(kParamThreshold, 0.35f + 0.003f * static_cast<float>(B % 90));
       P.setParameter(kParamAttack, 0.3f + 0.004f * static_cast<float>(B % 70));
     }},
    {"Threshold and Range every block while listening",
     [](TCustomVSTMidiPlugin& P, int B) {
       if (B == 0) P.setParameter(kParamListen, 1.0f);
       P.setParameter(kParamThreshold, 0.5f - 0.003f * static_cast<float>(B % 100));
       P.setParameter(kParamRange, 0.3f + 0.005f * static_cast<float>(B % 60));
     }},
    {"LoCut every block",
     [](TCustomVSTMidiPlugin& P, int B) { P.setParameter(kParamLowCut, 0.2f + 0.003f * static_cast<float>(B % 100)); }},
    {"HiCut and Threshold every block, keyed by the side-chain input",
     [](TCustomVSTMidiPlugin& P, int B) {
       // Set once: 0.5 selects the side-chain input as key, as the pattern's name says.
       if (B == 0) P.setParameter(kParamSideChain, 0.5f);
       P.setParameter(kParamHighCut, 0.9f - 0.003f * static_cast<float>(B % 100));
       P.setParameter(kParamThreshold, 0.4f + 0.002f * static_cast<float>(B % 50));
     }},
    {"automation that starts and stops",
     [](TCustomVSTMidiPlugin& P, int B) {
       // Link switches only over blocks 10 to 13, and Effect goes off at block 40 and on again at
       // 60, with long stretches of nothing moving in between.
       if (B >= 10 && B < 14) P.setParameter(kParamStereoLink, Alternate(B));
       if (B == 40) P.setParameter(kParamEffect, 0.0f);
       if (B == 60) P.setParameter(kParamEffect, 1.0f);
     }},
};

struct TRun {
  int Block;
  float SampleRate;
};

// Blocks of 64 and 1000 test small and non-power-of-two sizes at 44.1 kHz. Blocks of 512 also run
// at 96 kHz.
const TRun kRuns[] = {{512, 44100.0f}, {64, 44100.0f}, {1000, 44100.0f}, {512, 96000.0f}};

// What an accumulating render finds in its outputs before each block.
constexpr float kAccumulateBase = 0.25f;

// Accumulate: through process(), onto outputs holding kAccumulateBase.
std::vector<float> Render(const TPattern& Pattern, const TRun& Run, bool Plain,
                          TDownwardExpanderGate::TKernelChoice Kernels, const std::vector<std::vector<float>>& In,
                          bool Accumulate = false) {
  // Each call builds a fresh instance, so the plain and the fast rendering share no state. The
  // seed, rate and block size are set in that order before mains is switched on.
  const int Block = Run.Block;
  TCustomVSTMidiPlugin plugin(&SilentHost);
  // True runs one sub-block per frame for every whole countdown. False lets the block routine run
  // frames together.
  plugin.Core().UsePlainRampFrames(Plain);
  plugin.Core().UseGateKernels(Kernels);
  // The same key noise for both renderings.
  plugin.dispatcher(vst::effVendorSpecific, TCustomVSTMidiPlugin::kVendorSeedKeyNoise, 12345, nullptr, 0.0f);
  plugin.dispatcher(vst::effSetSampleRate, 0, 0, nullptr, Run.SampleRate);
  plugin.dispatcher(vst::effSetBlockSize, 0, Block, nullptr, 0.0f);
  plugin.dispatcher(vst::effMainsChanged, 0, 1, nullptr, 0.0f);
  // An accumulating render starts with every output sample at kAccumulateBase.
  std::vector<std::vector<float>> out(variant::kNumOutputs,
                                      std::vector<float>(kFrames, Accumulate ? kAccumulateBase : 0.0f));
  std::vector<float*> inputs(variant::kNumInputs), outputs(variant::kNumOutputs);
  int index = 0;
  // The automation runs before each whole block with that block's index. The block is then
  // processed at its offset into the full buffers.
  for (int frame = 0; frame + Block <= kFrames; frame += Block, ++index) {
    Pattern.Automate(plugin, index);
    for (int c = 0; c < variant::kNumInputs; ++c)
      inputs[static_cast<std::size_t>(c)] = const_cast<float*>(In[static_cast<std::size_t>(c)].data()) + frame;
    for (int c = 0; c < variant::kNumOutputs; ++c)
      outputs[static_cast<std::size_t>(c)] = out[static_cast<std::size_t>(c)].data() + frame;
    if (Accumulate) {
      plugin.process(inputs.data(), outputs.data(), Block);
    } else {
      plugin.processReplacing(inputs.data(), outputs.data(), Block);
    }
  }
  // The channels are laid end to end, so index i is channel i / kFrames, frame i % kFrames.
  std::vector<float> all;
  for (const auto& channel : out) all.insert(all.end(), channel.begin(), channel.end());
  return all;
}

// The first frame whose bits differ, or -1.
long FirstDifference(const std::vector<float>& A, const std::vector<float>& B) {
  // Reads B at A's indices, so callers check that the sizes are equal first. memcmp compares bits,
  // which tells apart -0.0 from 0.0 and one NaN from another where == cannot.
  for (std::size_t i = 0; i < A.size(); ++i)
    if (std::memcmp(&A[i], &B[i], sizeof(float)) != 0) return static_cast<long>(i);
  return -1;
}

// Every pattern runs under 4 runs × 3 kernel choices = 12 combinations, each rendered twice.
TEST(RampStretch, EveryAutomationPatternGivesTheSameBitsAsOneSubBlockPerFrame) {
  const auto in = Inputs();
  using TKernels = TDownwardExpanderGate::TKernelChoice;
  for (const TPattern& pattern : kPatterns) {
    for (const TRun& run : kRuns) {
      for (const TKernels kernels : {TKernels::Automatic, TKernels::Avx2, TKernels::Portable}) {
        SCOPED_TRACE(std::string(pattern.Name) + ", blocks of " + std::to_string(run.Block) + " at " +
                     std::to_string(static_cast<int>(run.SampleRate)) + " Hz" +
                     (kernels == TKernels::Portable ? ", portable kernels"
                      : kernels == TKernels::Avx2  ? ", AVX2 kernels"
                                                   : ""));
        const auto plain = Render(pattern, run, true, kernels, in);
        const auto fast = Render(pattern, run, false, kernels, in);
        ASSERT_EQ(plain.size(), fast.size());
        const long first = FirstDifference(plain, fast);
        EXPECT_EQ(first, -1);
        // Up to three samples from the first difference on are printed with 9 significant digits,
        // enough to show any two different floats differently.
        if (first >= 0) {
          for (long i = first; i < first + 3 && i < static_cast<long>(plain.size()); ++i)
            std::printf("  %ld: %.9g %.9g\n", i, static_cast<double>(plain[static_cast<std::size_t>(i)]),
                        static_cast<double>(fast[static_cast<std::size_t>(i)]));
        }
      }
    }
  }
}

// The accumulating entry adds to the outputs exactly what the replacing one writes, also while
// ramps run frames together and Effect or the gate's parameters glide.
TEST(RampStretch, AccumulatingAddsWhatReplacingWrites) {
  const auto in = Inputs();
  const TRun run = {512, 44100.0f};
  // The three patterns are found by name, so each name must match an entry of kPatterns, as the
  // ASSERT below checks.
  for (const char* name : {"a switch every block", "Effect every block", "Attack every block"}) {
    SCOPED_TRACE(name);
    const TPattern* pattern = nullptr;
    for (const TPattern& candidate : kPatterns)
      if (std::string(candidate.Name) == name) pattern = &candidate;
    ASSERT_NE(pattern, nullptr);
    // Both renders use the faster routine and the automatic kernels; only the entry point differs.
    const auto replaced = Render(*pattern, run, false, TDownwardExpanderGate::TKernelChoice::Automatic, in);
    const auto accumulated = Render(*pattern, run, false, TDownwardExpanderGate::TKernelChoice::Automatic, in, true);
    ASSERT_EQ(replaced.size(), accumulated.size());
    std::vector<float> expected(replaced.size());
    // The expected sample is 0.25 plus the replaced sample in float arithmetic, so the
    // accumulating entry must add its result with the same rounding. Frames past the last whole
    // block stay at 0.25 on both sides.
    for (std::size_t i = 0; i < replaced.size(); ++i) expected[i] = kAccumulateBase + replaced[i];
    EXPECT_EQ(FirstDifference(expected, accumulated), -1);
  }
}

}  // namespace
