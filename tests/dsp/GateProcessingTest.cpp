// Gate processing: bit-exact agreement with the sample-by-sample model, timing of hold, decay
// and attack, stereo link, meters, and non-finite keys.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "dsp/DownwardExpanderGate.h"
#include "tests/dsp/GateReference.h"

namespace {

using gate_test::TReferenceGate;
using gate_test::TSignal;

constexpr float kRate = 44100.0f;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

enum class TMode { Linked, Unlinked, Mono, SelfKeyed };

struct TSettings {
  float Threshold = 1.0f, Ratio = 4.0f, Knee = 3.0f, Range = 0.01f;
  float Attack = 0.0001f, Hold = 0.25f, Decay = 0.001f;
};

struct TRunCase {
  const char* Name;
  TMode Mode;
  bool Ducking;
  bool ChangeCurveFirst;  // start with a rebuild pending
  std::vector<int> Blocks;  // block sizes, repeated until the signal is used up
  TSettings Settings;
  // Called on both gates before each block (block number, gate).
  std::function<void(int, TDownwardExpanderGate&)> Hook;
  std::function<void(int, TReferenceGate&)> ReferenceHook;
  // A steady key over [kQuietFrom, kQuietTo) (negative: none), digital silence or a constant
  // level: the gate converges, settles, and leaves that state when the key changes again, each
  // in the middle of a block.
  float SteadyKey = -1.0f;
  // Instead a faint noise of this peak over the same frames (0: none), as the plug-in's key
  // noise after silence: around the level below which a closed gate skips the curve lookup.
  float FaintNoise = 0.0f;
  // The hold cascade's kernel (set by OnKernels): the fastest this machine runs, or one the
  // gate would not pick here.
  TDownwardExpanderGate::TKernelChoice Kernels = TDownwardExpanderGate::TKernelChoice::Automatic;
};

constexpr int kQuietFrom = 8000;
constexpr int kQuietTo = 40000;

void PrintTo(const TRunCase& c, std::ostream* os) { *os << c.Name; }

template <typename TGate>
void Configure(TGate& g, const TRunCase& c) {
  const TSettings& s = c.Settings;
  g.SetAttack(s.Attack);
  g.SetHold(s.Hold);
  g.SetDecay(s.Decay);
  g.SetRange(s.Range);
  g.SetDucking(c.Ducking);
  g.SetStereoLink(c.Mode == TMode::Linked);
  if (c.ChangeCurveFirst) {
    g.SetThreshold(s.Threshold);
    g.SetRatio(s.Ratio);
    g.SetKnee(s.Knee);
  }
}

class GateMatchesReference : public testing::TestWithParam<TRunCase> {};

TEST_P(GateMatchesReference, BitForBit) {
  const TRunCase& c = GetParam();
  constexpr int kFrames = 48000;
  TSignal signal(11);
  std::vector<float> key1 = signal.NoiseWithBursts(kFrames, 4410, 1.3f);
  std::vector<float> key2 = signal.NoiseWithBursts(kFrames, 3000, 0.7f);
  std::vector<float> out1 = signal.NoiseWithBursts(kFrames, 5000, 1.0f);
  std::vector<float> out2 = signal.NoiseWithBursts(kFrames, 2000, 1.0f);
  if (c.SteadyKey >= 0.0f) {
    std::fill(key1.begin() + kQuietFrom, key1.begin() + kQuietTo, c.SteadyKey);
    std::fill(key2.begin() + kQuietFrom, key2.begin() + kQuietTo, -c.SteadyKey);
  }
  if (c.FaintNoise > 0.0f) {
    for (int i = kQuietFrom; i < kQuietTo; ++i) {
      key1[static_cast<std::size_t>(i)] = c.FaintNoise * signal.Uniform();
      key2[static_cast<std::size_t>(i)] = c.FaintNoise * signal.Uniform();
    }
  }
  if (c.Mode == TMode::SelfKeyed) {
    out1 = key1;
    out2 = key2;
  }
  std::vector<float> ref1 = out1;
  std::vector<float> ref2 = out2;

  auto gate = std::make_unique<TDownwardExpanderGate>(kRate);
  auto reference = std::make_unique<TReferenceGate>(kRate);
  Configure(*gate, c);
  Configure(*reference, c);
  gate->UseKernels(c.Kernels);

  int offset = 0;
  for (int block = 0; offset < kFrames; ++block) {
    const int n = std::min(c.Blocks[static_cast<std::size_t>(block) % c.Blocks.size()], kFrames - offset);
    if (c.Hook) {
      c.Hook(block, *gate);
      c.ReferenceHook(block, *reference);
    }
    float* a1 = out1.data() + offset;
    float* a2 = out2.data() + offset;
    float* r1 = ref1.data() + offset;
    float* r2 = ref2.data() + offset;
    const float* k1 = key1.data() + offset;
    const float* k2 = key2.data() + offset;
    switch (c.Mode) {
      case TMode::Mono:
        gate->ProcessMono(a1, k1, n);
        reference->ProcessMono(r1, k1, n);
        break;
      case TMode::SelfKeyed:
        gate->Process(a1, a2, n);
        reference->ProcessStereo(r1, r2, r1, r2, n);
        break;
      default:
        gate->ProcessStereo(a1, a2, k1, k2, n);
        reference->ProcessStereo(r1, r2, k1, k2, n);
        break;
    }
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(a1[i], r1[i]) << "channel 1, frame " << offset + i;
      ASSERT_EQ(a2[i], r2[i]) << "channel 2, frame " << offset + i;
    }
    if (block % 7 == 3) {
      float meters[2], expected[2];
      gate->ReadGainMeters(meters);
      reference->ReadGainMeters(expected);
      ASSERT_EQ(meters[0], expected[0]) << "block " << block;
      ASSERT_EQ(meters[1], expected[1]) << "block " << block;
    }
    offset += n;
  }
  for (int ch = 0; ch < 2; ++ch) {
    EXPECT_EQ(gate->Envelope(ch), reference->Envelope(ch));
    for (int s = 0; s < 10; ++s) EXPECT_EQ(gate->HoldStage(ch, s), reference->HoldStage(ch, s));
  }
  EXPECT_EQ(gate->CurveDirty(), reference->CurveDirty());
  EXPECT_EQ(gate->CurveIndex(), reference->CurveIndex());
}

template <typename TGate>
void ToggleLink(int Block, TGate& g) {
  g.SetStereoLink(Block % 3 != 0);
}

// Every sample its own block while the threshold glides, as during a parameter ramp.
template <typename TGate>
void GlideThreshold(int Block, TGate& g) {
  if (Block < 3000) g.SetThreshold(0.05f + 0.0001f * static_cast<float>(Block % 500));
}

const TSettings kSteep = {0.0001f, 10.0f, 1.0f, 0.0001f, 0.00001f, 0.01f, 0.005f};
// The factory "Noise Gate" curve, with a short hold and decay.
const TSettings kNoiseGate = {0.0033f, 3.97f, 3.0f, 0.01f, 0.0001f, 0.01f, 0.005f};
const TSettings kSlow = {0.05f, 2.0f, 6.0f, 1.0f, 1.0f, 2.5f, 5.0f};
const TSettings kMid = {0.1f, 4.0f, 3.0f, 0.001f, 0.001f, 0.05f, 0.05f};
// Outside the supported ranges: a negative knee gives curve gains above 1.
const TSettings kNegativeKnee = {1.0f, 4.0f, -3.0f, 0.01f, 0.0001f, 0.25f, 0.001f};

const std::vector<TRunCase> kCases = {
        TRunCase{"linked_table_mixed_blocks", TMode::Linked, false, false, {512, 1, 37, 256, 1000, 9, 10, 11}, {}, {}, {}},
        TRunCase{"unlinked_ducking", TMode::Unlinked, true, false, {512, 3, 300}, kMid, {}, {}},
        TRunCase{"mono_rebuild_completes_midway", TMode::Mono, false, true, {64, 2, 700}, kSteep, {}, {}},
        TRunCase{"linked_ducking_rebuild", TMode::Linked, true, true, {128}, kMid, {}, {}},
        TRunCase{"self_keyed_unlinked_rebuild", TMode::SelfKeyed, false, true, {333, 4096}, kSlow, {}, {}},
        TRunCase{"mono_ducking_steep", TMode::Mono, true, true, {512}, kSteep, {}, {}},
        TRunCase{"link_toggled", TMode::Unlinked, false, false, {200, 17}, kMid, ToggleLink<TDownwardExpanderGate>,
                 ToggleLink<TReferenceGate>},
        TRunCase{"negative_knee", TMode::Unlinked, false, true, {512, 5}, kNegativeKnee, {}, {}},
        // Linked, the out-of-range gains turn up while the cascade is already running.
        TRunCase{"negative_knee_linked", TMode::Linked, false, true, {512, 7, 300}, kNegativeKnee, {}, {}},
        TRunCase{"threshold_glide", TMode::Unlinked, false, false, {1}, kMid, GlideThreshold<TDownwardExpanderGate>,
                 GlideThreshold<TReferenceGate>}};

// Signals that enter and leave the settled state (and the quiet-key shortcut) mid-block.
const std::vector<TRunCase> kSettledCases = {
    TRunCase{"linked_silent_stretch", TMode::Linked, false, false, {512, 1, 37, 3, 2}, kSteep, {}, {}, 0.0f},
    TRunCase{"unlinked_silent_stretch", TMode::Unlinked, false, false, {700, 2}, kSteep, {}, {}, 0.0f},
    TRunCase{"mono_ducking_silent_stretch", TMode::Mono, true, false, {512, 4096, 1}, kSteep, {}, {}, 0.0f},
    TRunCase{"linked_silent_stretch_link_toggled", TMode::Linked, false, false, {300, 64}, kSteep,
             ToggleLink<TDownwardExpanderGate>, ToggleLink<TReferenceGate>, 0.0f},
    TRunCase{"linked_constant_stretch", TMode::Linked, false, false, {512, 3}, kMid, {}, {}, 0.05f},
    TRunCase{"unlinked_ducking_constant_stretch", TMode::Unlinked, true, false, {1000}, kMid, {}, {}, 0.05f},
    TRunCase{"mono_constant_stretch", TMode::Mono, false, false, {64, 2, 700}, kMid, {}, {}, 0.05f},
    TRunCase{"linked_faint_noise", TMode::Linked, false, true, {512, 3}, kNoiseGate, {}, {}, -1.0f, 3e-6f},
    TRunCase{"unlinked_faint_noise", TMode::Unlinked, false, true, {512}, kNoiseGate, {}, {}, -1.0f, 3e-6f}};

// The same cases on a kernel that the gate does not pick on this machine (AVX2 where AVX-512 is
// there, the portable one where AVX2 is): every kernel must match the reference.
std::vector<TRunCase> OnKernels(std::vector<TRunCase> Cases, TDownwardExpanderGate::TKernelChoice Kernels) {
  for (TRunCase& c : Cases) c.Kernels = Kernels;
  return Cases;
}

std::string CaseName(const testing::TestParamInfo<TRunCase>& Param) { return Param.param.Name; }

using TKernelChoice = TDownwardExpanderGate::TKernelChoice;
INSTANTIATE_TEST_SUITE_P(Cases, GateMatchesReference, testing::ValuesIn(kCases), CaseName);
INSTANTIATE_TEST_SUITE_P(CasesAvx2, GateMatchesReference, testing::ValuesIn(OnKernels(kCases, TKernelChoice::Avx2)),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(Settled, GateMatchesReference, testing::ValuesIn(kSettledCases), CaseName);
INSTANTIATE_TEST_SUITE_P(SettledAvx2, GateMatchesReference,
                         testing::ValuesIn(OnKernels(kSettledCases, TKernelChoice::Avx2)), CaseName);
INSTANTIATE_TEST_SUITE_P(SettledPortable, GateMatchesReference,
                         testing::ValuesIn(OnKernels(kSettledCases, TKernelChoice::Portable)), CaseName);

// Gains applied by a gate to buffers of 1.0 (the output is the gain itself).
std::vector<float> MonoGains(TDownwardExpanderGate& Gate, const std::vector<float>& Key) {
  std::vector<float> out(Key.size(), 1.0f);
  Gate.ProcessMono(out.data(), Key.data(), static_cast<std::int32_t>(Key.size()));
  return out;
}

double FirstTimeBelow(const std::vector<float>& Gains, float Level) {
  for (std::size_t i = 0; i < Gains.size(); ++i) {
    if (Gains[i] < Level) return static_cast<double>(i) / static_cast<double>(kRate);
  }
  return 1e9;
}

TEST(GateTiming, DefaultHoldAndDecayAfterTheKeyStops) {
  TDownwardExpanderGate gate(kRate);
  // A threshold of -40 dB, so that a key at -6 dBFS opens the gate fully.
  gate.SetThreshold(0.01f);
  MonoGains(gate, std::vector<float>(22050, 0.5f));
  const std::vector<float> gains = MonoGains(gate, std::vector<float>(44100, 0.0f));
  ASSERT_GT(gains.front(), 0.9999f);
  // About 0.13 s above 0.99: the later hold stages, whose first steps are below half a float
  // step, move one float step per sample from the start instead of waiting, which brings this
  // point forward by a quarter of a millisecond (0.13014 s without that rule, 0.12986 s with it).
  EXPECT_NEAR(FirstTimeBelow(gains, 0.99f), 0.13, 0.001);
  EXPECT_NEAR(FirstTimeBelow(gains, 0.5f), 0.30, 0.015);
  EXPECT_NEAR(FirstTimeBelow(gains, 0.1f), 0.45, 0.02);
  // Settles at the range: every stage and the envelope reach their input exactly.
  EXPECT_NEAR(gains.back(), 0.01f, 0.001f);
}

// After a loud burst and then silence, the applied gain reaches the range (within 0.5 dB) within
// 3 x hold + 15 x decay + 0.5 s and stays there, and the gain meter shows no more than that.
// About 1.25 x hold is when the ten hold stages let the gain fall (their mean delay); to fall
// to -80 dB they take about 2.8 x hold, the last part one float step per sample.
struct TClosingCase {
  float Hold, Decay, Range, Rate;
};

TEST(GateConvergence, ClosesToTheRangeAndStaysThere) {
  constexpr int kBlock = 512;
  const double tolerance = std::pow(10.0, 0.5 / 20.0);
  std::vector<TClosingCase> cases;
  for (float rate : {44100.0f, 96000.0f})
    for (float hold : {0.01f, 0.25f, 2.5f})
      for (float decay : {0.005f, 5.0f})
        for (float range : {0.1f, 0.001f, 0.0001f}) cases.push_back({hold, decay, range, rate});
  for (const TClosingCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "hold " << c.Hold << " s, decay " << c.Decay << " s, range " << c.Range
                                    << ", " << c.Rate << " Hz");
    auto gate = std::make_unique<TDownwardExpanderGate>(c.Rate);
    gate->SetThreshold(0.01f);
    gate->SetHold(c.Hold);
    gate->SetDecay(c.Decay);
    gate->SetRange(c.Range);
    const std::vector<float> loud(kBlock, 0.5f), silent(kBlock, 0.0f);
    std::vector<float> gains(kBlock);
    for (int frame = 0; frame < static_cast<int>(c.Rate) / 2; frame += kBlock) {
      std::fill(gains.begin(), gains.end(), 1.0f);
      gate->ProcessMono(gains.data(), loud.data(), kBlock);
    }
    ASSERT_GT(gains.back(), 0.99f);
    const double limit = 3.0 * static_cast<double>(c.Hold) + 15.0 * static_cast<double>(c.Decay) + 0.5;
    const auto deadline = static_cast<int>(limit * static_cast<double>(c.Rate));
    const auto end = deadline + static_cast<int>(c.Rate);
    const double highest = static_cast<double>(c.Range) * tolerance;
    const double lowest = static_cast<double>(c.Range) / tolerance;
    int reached = -1;
    float meters[2];
    for (int frame = 0; frame < end; frame += kBlock) {
      if (frame >= deadline && frame - kBlock < deadline) gate->ReadGainMeters(meters);
      std::fill(gains.begin(), gains.end(), 1.0f);
      gate->ProcessMono(gains.data(), silent.data(), kBlock);
      for (int i = 0; i < kBlock; ++i) {
        const double gain = gains[static_cast<std::size_t>(i)];
        const bool within = gain <= highest && gain >= lowest;
        if (within && reached < 0) reached = frame + i;
        if (reached >= 0) {
          ASSERT_TRUE(within) << "left the range at frame " << frame + i << ": " << gain;
        }
      }
    }
    ASSERT_GE(reached, 0) << "last gain " << gains.back();
    EXPECT_LE(reached, deadline);
    gate->ReadGainMeters(meters);
    EXPECT_LE(meters[0], highest);
    EXPECT_GE(meters[0], lowest);
    // Every stage and the envelope reached their input (gain 0, stored as 1) exactly.
    EXPECT_EQ(gate->Envelope(0), 1.0f);
    for (int s = 0; s < 10; ++s) EXPECT_EQ(gate->HoldStage(0, s), 1.0f) << "stage " << s;
  }
}

// Ducking with a slow attack: a loud key pulls the gain all the way down to the range, and once
// the key is silent again the gain returns all the way to unity.
TEST(GateConvergence, DuckedGainReachesTheRangeAndReturnsToUnity) {
  TDownwardExpanderGate gate(kRate);
  gate.SetThreshold(0.01f);
  gate.SetDucking(true);
  gate.SetAttack(1.0f);
  gate.SetHold(0.25f);
  gate.SetDecay(0.5f);
  gate.SetRange(0.0001f);
  float meters[2];
  gate.ReadGainMeters(meters);  // from here on the smallest gains since the last read
  const std::vector<float> ducked = MonoGains(gate, std::vector<float>(44100 * 17, 0.5f));
  EXPECT_EQ(ducked.back(), 0.0001f);
  gate.ReadGainMeters(meters);
  EXPECT_EQ(meters[0], 0.0001f);
  const std::vector<float> released = MonoGains(gate, std::vector<float>(44100 * 9, 0.0f));
  EXPECT_EQ(released.back(), 1.0f);
  gate.ReadGainMeters(meters);
  MonoGains(gate, std::vector<float>(1000, 0.0f));
  gate.ReadGainMeters(meters);
  EXPECT_EQ(meters[0], 1.0f);  // the smallest gain since the last read
}

TEST(GateTiming, AttackCoversAFifthOfTheDistancePerSample) {
  TDownwardExpanderGate gate(kRate);
  gate.SetThreshold(0.01f);
  MonoGains(gate, std::vector<float>(1000, 0.0f));
  const std::vector<float> gains = MonoGains(gate, std::vector<float>(20, 1.0f));
  const double target = 1.0;  // the curve gain far above the threshold, through the range
  double distance = target - 0.01;
  for (float gain : gains) {
    const double next = target - static_cast<double>(gain);
    EXPECT_NEAR(next / distance, 1.0 - 0.20289, 2e-4);
    distance = next;
  }
}

TEST(GateLink, MeanOfBothKeysDrivesBothChannelsAndChannel2Rests) {
  TDownwardExpanderGate gate(kRate);
  gate.SetThreshold(0.5f);
  // Give channel 2 a state of its own first.
  gate.SetStereoLink(false);
  std::vector<float> b1(3000, 1.0f), b2(3000, 1.0f);
  const std::vector<float> warm = TSignal(5).NoiseWithBursts(3000, 1000, 0.9f);
  gate.ProcessStereo(b1.data(), b2.data(), warm.data(), warm.data(), 3000);
  float meters[2];
  gate.ReadGainMeters(meters);
  gate.ProcessStereo(b1.data(), b2.data(), warm.data(), warm.data(), 100);
  const float meter2 = gate.GainMeter(1);
  std::vector<float> before;
  for (int s = 0; s < 10; ++s) before.push_back(gate.HoldStage(1, s));
  before.push_back(gate.Envelope(1));

  // A mono gate in the same state, keyed by 0.3 = (|0.5| + |-0.1|) / 2.
  TDownwardExpanderGate mono(kRate);
  mono.SetThreshold(0.5f);
  std::vector<float> m(3100, 1.0f);
  mono.ProcessMono(m.data(), warm.data(), 3000);
  mono.ProcessMono(m.data(), warm.data(), 100);

  gate.SetStereoLink(true);
  const std::vector<float> key1(2000, 0.5f), key2(2000, -0.1f);
  std::vector<float> out1(2000, 1.0f), out2(2000, 1.0f);
  gate.ProcessStereo(out1.data(), out2.data(), key1.data(), key2.data(), 2000);
  const std::vector<float> expected = MonoGains(mono, std::vector<float>(2000, 0.3f));

  EXPECT_EQ(out1, expected);
  EXPECT_EQ(out2, expected);
  std::vector<float> after;
  for (int s = 0; s < 10; ++s) after.push_back(gate.HoldStage(1, s));
  after.push_back(gate.Envelope(1));
  EXPECT_EQ(after, before);
  EXPECT_EQ(gate.GainMeter(1), meter2);
}

TEST(GateLink, UnlinkingResumesChannel2WhereItStopped) {
  TSignal signal(9);
  const std::vector<float> keyA = signal.NoiseWithBursts(20000, 4000, 0.8f);
  const std::vector<float> keyB = signal.NoiseWithBursts(20000, 2500, 0.8f);
  auto run = [&](bool withLinkedPassage) {
    TDownwardExpanderGate gate(kRate);
    gate.SetThreshold(0.1f);
    gate.SetStereoLink(false);
    std::vector<float> o1(20000, 1.0f), o2(20000, 1.0f);
    gate.ProcessStereo(o1.data(), o2.data(), keyA.data(), keyB.data(), 5000);
    if (withLinkedPassage) {
      gate.SetStereoLink(true);
      std::vector<float> s1(10000, 1.0f), s2(10000, 1.0f);
      gate.ProcessStereo(s1.data(), s2.data(), keyB.data(), keyA.data(), 10000);
      gate.SetStereoLink(false);
    }
    gate.ProcessStereo(o1.data() + 5000, o2.data() + 5000, keyA.data() + 5000, keyB.data() + 5000, 15000);
    return o2;
  };
  EXPECT_EQ(run(true), run(false));
}

struct TMeterCase {
  const char* Name;
  TMode Mode;
  bool Ducking;
};

TEST(GateMeters, ExtremeGainSinceTheLastReadThenReArmed) {
  const TMeterCase cases[] = {
      {"linked", TMode::Linked, false},   {"unlinked", TMode::Unlinked, false},
      {"mono", TMode::Mono, false},       {"linked ducking", TMode::Linked, true},
      {"unlinked ducking", TMode::Unlinked, true}, {"mono ducking", TMode::Mono, true},
  };
  TSignal signal(21);
  const std::vector<float> key1 = signal.NoiseWithBursts(6000, 3000, 0.9f);
  const std::vector<float> key2 = signal.NoiseWithBursts(6000, 1500, 0.3f);
  for (const TMeterCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TDownwardExpanderGate gate(kRate);
    gate.SetThreshold(0.1f);
    gate.SetDucking(c.Ducking);
    gate.SetStereoLink(c.Mode == TMode::Linked);
    const float rearm = c.Ducking ? 1.0f : 0.0f;
    for (int pass = 0; pass < 2; ++pass) {
      SCOPED_TRACE(pass);
      const int offset = pass * 3000;
      std::vector<float> g1(3000, 1.0f), g2(3000, 1.0f);
      if (c.Mode == TMode::Mono) {
        gate.ProcessMono(g1.data(), key1.data() + offset, 3000);
      } else {
        gate.ProcessStereo(g1.data(), g2.data(), key1.data() + offset, key2.data() + offset, 3000);
      }
      auto extreme = [&](const std::vector<float>& g) {
        return c.Ducking ? *std::min_element(g.begin(), g.end()) : *std::max_element(g.begin(), g.end());
      };
      float expected[2] = {extreme(g1), c.Mode == TMode::Unlinked ? extreme(g2) : extreme(g1)};
      if (pass == 0 && c.Ducking) {
        // The meters start at 0.0 after Reset, and no gain is below that.
        expected[0] = expected[1] = 0.0f;
      }
      float meters[2];
      gate.ReadGainMeters(meters);
      EXPECT_EQ(meters[0], expected[0]);
      EXPECT_EQ(meters[1], expected[1]);
      ASSERT_NE(expected[0], rearm);
      gate.ReadGainMeters(meters);
      EXPECT_EQ(meters[0], rearm);
      EXPECT_EQ(meters[1], rearm);
    }
  }
}

TEST(GateProcess, SelfKeyedProcessEqualsProcessStereo) {
  TSignal signal(4);
  const std::vector<float> in1 = signal.NoiseWithBursts(5000, 2000, 1.1f);
  const std::vector<float> in2 = signal.NoiseWithBursts(5000, 1300, 0.6f);
  for (bool linked : {true, false}) {
    SCOPED_TRACE(linked);
    TDownwardExpanderGate a(kRate), b(kRate);
    a.SetStereoLink(linked);
    b.SetStereoLink(linked);
    a.SetThreshold(0.2f);
    b.SetThreshold(0.2f);
    std::vector<float> a1 = in1, a2 = in2, b1 = in1, b2 = in2;
    a.Process(a1.data(), a2.data(), 5000);
    b.ProcessStereo(b1.data(), b2.data(), in1.data(), in2.data(), 5000);
    EXPECT_EQ(a1, b1);
    EXPECT_EQ(a2, b2);
  }
}

// Non-finite keys: a NaN level counts as silence and an infinite one as full scale, so a gate
// fed them matches a gate fed those finite keys, and its state stays finite.
struct TNonFiniteCase {
  const char* Name;
  TMode Mode;
  bool Rebuilding;
};

TEST(GateNonFiniteKeys, NaNIsSilenceInfinityIsFullScale) {
  const TNonFiniteCase cases[] = {
      {"linked, table", TMode::Linked, false},     {"linked, formula", TMode::Linked, true},
      {"unlinked, table", TMode::Unlinked, false}, {"unlinked, formula", TMode::Unlinked, true},
      {"mono, table", TMode::Mono, false},         {"mono, formula", TMode::Mono, true},
  };
  constexpr int kFrames = 4096;
  TSignal signal(13);
  std::vector<float> key1 = signal.NoiseWithBursts(kFrames, 1000, 0.5f);
  std::vector<float> key2 = signal.NoiseWithBursts(kFrames, 700, 0.5f);
  const struct {
    int Index;
    float Value1, Value2;
  } injections[] = {{100, kNaN, 0.2f}, {200, 0.2f, kInf}, {300, -kInf, 0.0f}, {400, kNaN, kNaN},
                    {500, kInf, kNaN}, {2000, -kNaN, 0.1f}};
  for (const auto& inj : injections) {
    key1[static_cast<std::size_t>(inj.Index)] = inj.Value1;
    key2[static_cast<std::size_t>(inj.Index)] = inj.Value2;
  }
  for (int i = 1200; i < 1300; ++i) key1[static_cast<std::size_t>(i)] = kNaN;

  for (const TNonFiniteCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The finite keys that the gate must treat them as.
    std::vector<float> sub1 = key1, sub2 = key2;
    for (std::size_t i = 0; i < sub1.size(); ++i) {
      auto substitute = [](float v) { return std::isnan(v) ? 0.0f : (std::isinf(v) ? 1.0f : v); };
      if (c.Mode == TMode::Linked && !(std::isfinite(key1[i]) && std::isfinite(key2[i]))) {
        const bool anyNaN = std::isnan(key1[i]) || std::isnan(key2[i]);
        sub1[i] = sub2[i] = anyNaN ? 0.0f : 1.0f;
      } else {
        sub1[i] = substitute(key1[i]);
        sub2[i] = substitute(key2[i]);
      }
    }
    TDownwardExpanderGate gate(kRate), expected(kRate);
    for (TDownwardExpanderGate* g : {&gate, &expected}) {
      g->SetStereoLink(c.Mode == TMode::Linked);
      g->SetThreshold(0.3f);
      g->SetHold(0.01f);
      if (c.Rebuilding) g->SetKnee(4.0f);
    }
    std::vector<float> o1(kFrames, 1.0f), o2(kFrames, 1.0f), e1(kFrames, 1.0f), e2(kFrames, 1.0f);
    for (int offset = 0; offset < kFrames; offset += 512) {
      if (c.Mode == TMode::Mono) {
        gate.ProcessMono(o1.data() + offset, key1.data() + offset, 512);
        expected.ProcessMono(e1.data() + offset, sub1.data() + offset, 512);
      } else {
        gate.ProcessStereo(o1.data() + offset, o2.data() + offset, key1.data() + offset, key2.data() + offset, 512);
        expected.ProcessStereo(e1.data() + offset, e2.data() + offset, sub1.data() + offset, sub2.data() + offset,
                               512);
      }
    }
    EXPECT_EQ(o1, e1);
    EXPECT_EQ(o2, e2);
    for (int ch = 0; ch < 2; ++ch) {
      EXPECT_TRUE(std::isfinite(gate.Envelope(ch)));
      for (int s = 0; s < 10; ++s) EXPECT_TRUE(std::isfinite(gate.HoldStage(ch, s)));
    }
    // The gate went on working after the non-finite keys: it opened on the next burst.
    EXPECT_GT(*std::max_element(o1.begin() + 3000, o1.end()), 0.2f);
  }
}

TEST(GateNonFiniteKeys, ANaNSampleOnlySpoilsItself) {
  TDownwardExpanderGate gate(kRate);
  gate.SetThreshold(0.1f);
  std::vector<float> b1(1024, 0.5f), b2(1024, 0.5f);
  b1[10] = kNaN;
  gate.Process(b1.data(), b2.data(), 1024);
  EXPECT_TRUE(std::isnan(b1[10]));
  for (int i = 11; i < 1024; ++i) ASSERT_TRUE(std::isfinite(b1[static_cast<std::size_t>(i)])) << i;
  EXPECT_GT(b1.back(), 0.4f);
  EXPECT_TRUE(std::isfinite(gate.Envelope(0)));
}

}  // namespace
