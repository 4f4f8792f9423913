// Side-chain filters: coefficients, measured frequency response, state handling, and settings
// or input that would otherwise break the recursion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "dsp/SideChainFilters.h"
#include "tests/dsp/GateReference.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

using TSection = TSideChainFilters::TSection;
using gate_test::TSignal;

// Compares only the two state words of one channel, exactly; the coefficients are not compared.
bool SameState(const TSection& a, const TSection& b, int Channel) {
  return a.W1[Channel] == b.W1[Channel] && a.W2[Channel] == b.W2[Channel];
}

TEST(SideChainFilters, DefaultCoefficientsAt44100) {
  TSideChainFilters filters(44100.0f);
  EXPECT_EQ(filters.LowCut(), 20.0f);
  EXPECT_EQ(filters.HighCut(), 20000.0f);
  // C is the cotangent of the prewarped half angle pi f / fs (1.424759 for 20 kHz, 0.0014247586
  // for 20 Hz); the damping term is C / 0.707.
  struct TCase {
    const char* Name;
    const TSection& Section;
    double C;
    bool LowPass;
  };
  // At 44100 Hz the high cut's C of 0.147085 gives e of about 1.2297, B1 of about 1.591 and B2 of
  // about 0.662.
  const TCase cases[] = {
      {"high cut", filters.HighCutSection(), 0.147085, true},
      {"low cut", filters.LowCutSection(), 701.873, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // e is the shared denominator. B1 and B2 are the recursive terms, and A0 is the input gain: 1
    // / e for the low pass and C^2 / e for the high pass.
    const double e = 1.0 + c.C / 0.707 + c.C * c.C;
    EXPECT_NEAR(c.Section.B1, (2.0 - 2.0 * c.C * c.C) / e, 1e-5);
    EXPECT_NEAR(c.Section.B2, (1.0 - c.C / 0.707 + c.C * c.C) / e, 1e-5);
    // The high-cut A0 (about 0.813) is held to within 1e-6, and the low-cut A0 (about 0.998) to
    // within 1e-5.
    EXPECT_NEAR(c.Section.A0, (c.LowPass ? 1.0 : c.C * c.C) / e, 1e-5 * (c.LowPass ? 0.1 : 1.0));
    // Both channels must start from 1e-20 rather than zero.
    for (int ch = 0; ch < 2; ++ch) {
      EXPECT_EQ(c.Section.W1[ch], 1e-20);
      EXPECT_EQ(c.Section.W2[ch], 1e-20);
    }
  }
}

// Gain in dB of a sine at Frequency through fresh filters, measured on channel 1 (channel 2
// carries the same sine at half the level and must show the same gain).
double MeasuredGainDb(float LowCut, float HighCut, double Frequency, float SampleRate = 44100.0f) {
  TSideChainFilters filters(SampleRate);
  filters.SetLowCut(LowCut);
  filters.SetHighCut(HighCut);
  // Half a second is run and discarded so the start-up transient has died away, then one second is
  // measured. For whole-hertz frequencies that second holds only whole periods, so a partial
  // period cannot bias the mean square.
  const int settle = static_cast<int>(SampleRate) / 2;
  const int window = static_cast<int>(SampleRate);  // a whole number of periods
  std::vector<float> b1(static_cast<std::size_t>(settle + window)), b2(b1.size());
  for (std::size_t i = 0; i < b1.size(); ++i) {
    b1[i] = static_cast<float>(0.5 * std::sin(2.0 * kPi * Frequency * static_cast<double>(i) / static_cast<double>(SampleRate)));
    // Channel 2 gets the same sine at half the amplitude.
    b2[i] = 0.5f * b1[i];
  }
  // The input is copied because Process overwrites the buffers in place.
  const std::vector<float> input = b1;
  // Fed in blocks of 512 frames with a shorter final block.
  for (std::size_t offset = 0; offset < b1.size(); offset += 512) {
    const auto n = static_cast<std::int32_t>(std::min<std::size_t>(512, b1.size() - offset));
    filters.Process(b1.data() + offset, b2.data() + offset, n);
  }
  double in = 0, out1 = 0, out2 = 0;
  for (std::size_t i = static_cast<std::size_t>(settle); i < b1.size(); ++i) {
    const auto x = static_cast<double>(input[i]);
    const auto y1 = static_cast<double>(b1[i]);
    const auto y2 = static_cast<double>(b2[i]);
    in += x * x;
    out1 += y1 * y1;
    // Doubling the channel-2 output restores the full level, so its power ratio can be compared
    // with channel 1's.
    out2 += 4.0 * y2 * y2;
  }
  // The two channels must agree within 1e-4 dB.
  EXPECT_NEAR(10 * std::log10(out2 / in), 10 * std::log10(out1 / in), 1e-4);
  return 10 * std::log10(out1 / in);
}

TEST(SideChainFilters, MeasuredResponse) {
  struct TCase {
    float LowCut, HighCut;
    double Frequency, ExpectedDb, ToleranceDb;
  };
  // -3.01 dB is half the power. At 100 Hz the 20 Hz high pass loses about 10 log10(1 +
  // (20/100)^4), or 0.007 dB. Three octaves above a 1 kHz corner, a 12 dB-per-octave slope alone
  // gives 36 dB; the expected -38.13 also includes the warping near half the sample rate.
  const TCase cases[] = {
      // Each section is 3.01 dB down at its corner.
      {20.0f, 20000.0f, 20.0, -3.01, 0.01},
      {20.0f, 20000.0f, 20000.0, -3.01, 0.01},
      {1000.0f, 20000.0f, 1000.0, -3.01, 0.01},
      {20.0f, 2000.0f, 2000.0, -3.01, 0.01},
      {4000.0f, 20000.0f, 4000.0, -3.01, 0.01},
      // The defaults pass the key almost unchanged.
      {20.0f, 20000.0f, 1000.0, 0.0, 0.01},
      {20.0f, 20000.0f, 100.0, -0.007, 0.0015},
      // Three octaves above the high cut: about 12 dB per octave, plus the bilinear warping.
      {20.0f, 1000.0f, 8000.0, -38.13, 0.02},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.LowCut << "-" << c.HighCut << " Hz at " << c.Frequency);
    EXPECT_NEAR(MeasuredGainDb(c.LowCut, c.HighCut, c.Frequency), c.ExpectedDb, c.ToleranceDb);
  }
}

// After 1000 frames of steady input, new corners must give exactly the coefficients of a new
// object with the same corners. The state words must stay as processing left them.
TEST(SideChainFilters, SettersChangeCoefficientsButNotState) {
  TSideChainFilters filters(44100.0f);
  std::vector<float> b1(1000, 0.25f), b2(1000, -0.5f);
  filters.Process(b1.data(), b2.data(), 1000);
  const TSection high = filters.HighCutSection();
  const TSection low = filters.LowCutSection();

  filters.SetHighCut(5000.0f);
  filters.SetLowCut(200.0f);

  EXPECT_NE(filters.HighCutSection().A0, high.A0);
  EXPECT_NE(filters.LowCutSection().B1, low.B1);
  for (int ch = 0; ch < 2; ++ch) {
    EXPECT_TRUE(SameState(filters.HighCutSection(), high, ch));
    EXPECT_TRUE(SameState(filters.LowCutSection(), low, ch));
  }
  TSideChainFilters fresh(44100.0f);
  fresh.SetHighCut(5000.0f);
  fresh.SetLowCut(200.0f);
  EXPECT_EQ(filters.HighCutSection().A0, fresh.HighCutSection().A0);
  EXPECT_EQ(filters.LowCutSection().B1, fresh.LowCutSection().B1);
}

TEST(SideChainFilters, CornerGlideKeepsTheSignalGoing) {
  // Corners moved every sample over 100 ms, as while a parameter glides: a 1 kHz key passes
  // on, without a dropout or a burst.
  TSideChainFilters filters(44100.0f);
  // At 44100 Hz, 13230 frames make three 100 ms spans. The first is steady at the defaults, the
  // second runs one frame per call with new corners each frame, and the third is steady at 200 Hz
  // and 8 kHz. The 1 kHz sine stays between the corners throughout.
  std::vector<float> b1(13230), b2(13230);
  for (std::size_t i = 0; i < b1.size(); ++i) {
    b1[i] = b2[i] = static_cast<float>(0.5 * std::sin(2.0 * kPi * 1000.0 * static_cast<double>(i) / 44100.0));
  }
  filters.Process(b1.data(), b2.data(), 4410);
  for (int i = 0; i < 4410; ++i) {
    const float t = static_cast<float>(i) / 4410.0f;
    filters.SetLowCut(20.0f + 180.0f * t);
    filters.SetHighCut(20000.0f - 12000.0f * t);
    filters.Process(b1.data() + 4410 + i, b2.data() + 4410 + i, 1);
  }
  filters.Process(b1.data() + 8820, b2.data() + 8820, 4410);
  // Each 441-frame window is 10 ms, or ten periods of the sine, so its peak is the sine's peak.
  // Every window from the glide onward must peak within 0.02 of the input's 0.5.
  for (std::size_t start = 4410; start + 441 <= b1.size(); start += 441) {
    float peak = 0.0f;
    for (std::size_t i = start; i < start + 441; ++i) peak = std::max(peak, std::fabs(b1[i]));
    EXPECT_NEAR(peak, 0.5f, 0.02f) << "at frame " << start;
  }
}

TEST(SideChainFilters, ProcessMonoIsChannel1AndLeavesChannel2Alone) {
  TSignal signal(17);
  const std::vector<float> key = signal.NoiseWithBursts(3000, 1000, 1.0f);
  TSideChainFilters stereo(48000.0f), mono(48000.0f);
  for (TSideChainFilters* f : {&stereo, &mono}) {
    f->SetLowCut(150.0f);
    f->SetHighCut(3000.0f);
  }
  // Channel 2 of the stereo run gets the key reversed so that it differs from channel 1.
  // ProcessMono must match channel 1 bit for bit and leave every channel-2 state word at its seed
  // of 1e-20.
  std::vector<float> s1 = key, s2(key.rbegin(), key.rend()), m = key;
  stereo.Process(s1.data(), s2.data(), 3000);
  mono.ProcessMono(m.data(), 3000);
  EXPECT_EQ(m, s1);
  EXPECT_EQ(mono.HighCutSection().W1[1], 1e-20);
  EXPECT_EQ(mono.HighCutSection().W2[1], 1e-20);
  EXPECT_EQ(mono.LowCutSection().W1[1], 1e-20);
  EXPECT_EQ(mono.LowCutSection().W2[1], 1e-20);
}

// The reference runs one frame per call. The block lengths sit on both sides of 16 and 512 and
// include uneven final blocks, such as 3000 = 5 * 520 + 400. Samples and state words are compared
// exactly.
TEST(SideChainFilters, EveryBlockLengthGivesTheSameBits) {
  // Long blocks take a vector loop that runs both sections side by side; single frames the
  // plain one. Any split of a signal into blocks must give the same samples and state.
  TSignal signal(31);
  const std::vector<float> k1 = signal.NoiseWithBursts(3000, 700, 1.0f);
  const std::vector<float> k2 = signal.NoiseWithBursts(3000, 450, 0.6f);
  TSideChainFilters single(44100.0f);
  single.SetLowCut(120.0f);
  single.SetHighCut(5000.0f);
  std::vector<float> s1 = k1, s2 = k2;
  for (std::size_t i = 0; i < s1.size(); ++i) single.Process(&s1[i], &s2[i], 1);
  for (int block : {3, 15, 16, 17, 100, 511, 512, 513, 520, 1030, 3000}) {
    SCOPED_TRACE(block);
    TSideChainFilters filters(44100.0f);
    filters.SetLowCut(120.0f);
    filters.SetHighCut(5000.0f);
    std::vector<float> b1 = k1, b2 = k2;
    for (std::size_t offset = 0; offset < b1.size(); offset += static_cast<std::size_t>(block)) {
      const auto n = static_cast<std::int32_t>(std::min<std::size_t>(static_cast<std::size_t>(block), b1.size() - offset));
      filters.Process(b1.data() + offset, b2.data() + offset, n);
    }
    EXPECT_EQ(b1, s1);
    EXPECT_EQ(b2, s2);
    for (int ch = 0; ch < 2; ++ch) {
      EXPECT_TRUE(SameState(filters.HighCutSection(), single.HighCutSection(), ch));
      EXPECT_TRUE(SameState(filters.LowCutSection(), single.LowCutSection(), ch));
    }
  }
}

TEST(SideChainFilters, ResetSeedsTheStateAwayFromZero) {
  TSideChainFilters filters(44100.0f);
  std::vector<float> b1(500, 0.7f), b2(500, 0.7f);
  filters.Process(b1.data(), b2.data(), 500);
  // Reset follows 500 frames of steady input, then silence is fed. A zero state would give exact
  // zeros, so the first four outputs must be nonzero yet below 1e-18. Both channels must agree,
  // since both were reset alike.
  filters.Reset();
  std::vector<float> z1(64, 0.0f), z2(64, 0.0f);
  filters.Process(z1.data(), z2.data(), 64);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_NE(z1[i], 0.0f) << i;
    EXPECT_LT(std::fabs(z1[i]), 1e-18f) << i;
    EXPECT_EQ(z1[i], z2[i]);
  }
}

TEST(SideChainFilters, SampleRateChangeRecomputesFromStoredCornersAndResets) {
  TSideChainFilters moved(44100.0f);
  moved.SetLowCut(300.0f);
  moved.SetHighCut(6000.0f);
  std::vector<float> b1(800, 0.3f), b2(800, 0.1f);
  moved.Process(b1.data(), b2.data(), 800);
  // The corners were set at 44100 Hz and the state was moved by 800 frames. After the rate change,
  // coefficients and state must equal, bit for bit, those of a new 48000 Hz object given the same
  // corners.
  moved.SetSampleRate(48000.0f);

  TSideChainFilters fresh(48000.0f);
  fresh.SetLowCut(300.0f);
  fresh.SetHighCut(6000.0f);
  for (const auto& [a, b] : {std::pair{moved.HighCutSection(), fresh.HighCutSection()},
                             std::pair{moved.LowCutSection(), fresh.LowCutSection()}}) {
    EXPECT_EQ(a.B1, b.B1);
    EXPECT_EQ(a.B2, b.B2);
    EXPECT_EQ(a.A0, b.A0);
    for (int ch = 0; ch < 2; ++ch) EXPECT_TRUE(SameState(a, b, ch));
  }
}

TEST(SideChainFilters, NonFiniteSampleIsForgottenAfterItsBlock) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  TSignal signal(23);
  const std::vector<float> k1 = signal.NoiseWithBursts(1024, 512, 0.8f);
  const std::vector<float> k2 = signal.NoiseWithBursts(1024, 300, 0.8f);
  for (float bad : {nan, inf, -inf}) {
    SCOPED_TRACE(bad);
    TSideChainFilters filters(44100.0f), clean(44100.0f), fresh(44100.0f);
    std::vector<float> a1 = k1, a2 = k2, c1 = k1, c2 = k2;
    // NaN and both infinities in turn go into channel 1 at frame 100 of the first block.
    a1[100] = bad;
    filters.Process(a1.data(), a2.data(), 512);
    clean.Process(c1.data(), c2.data(), 512);
    // The bad value spreads through the rest of that block, so frame 300 is not finite.
    EXPECT_FALSE(std::isfinite(a1[300]));
    // Channel 2 never saw the bad sample.
    EXPECT_TRUE(std::equal(a2.begin(), a2.begin() + 512, c2.begin()));

    // The next block of channel 1 starts from the seeded state, as after Reset.
    std::vector<float> f1 = k1, f2 = k2;
    filters.Process(a1.data() + 512, a2.data() + 512, 512);
    clean.Process(c1.data() + 512, c2.data() + 512, 512);
    // The fresh object starts at frame 512 from its initial state, so a match shows channel 1 was
    // seeded again. Channel 2 must continue exactly as in the clean run.
    fresh.Process(f1.data() + 512, f2.data() + 512, 512);
    EXPECT_TRUE(std::equal(a1.begin() + 512, a1.end(), f1.begin() + 512));
    EXPECT_TRUE(std::equal(a2.begin() + 512, a2.end(), c2.begin() + 512));

    // The same for the mono path.
    TSideChainFilters mono(44100.0f), monoFresh(44100.0f);
    std::vector<float> m = k1, mf = k1;
    // In mono the bad sample sits at frame 7 of the first block.
    m[7] = bad;
    mono.ProcessMono(m.data(), 512);
    mono.ProcessMono(m.data() + 512, 512);
    monoFresh.ProcessMono(mf.data() + 512, 512);
    EXPECT_TRUE(std::equal(m.begin() + 512, m.end(), mf.begin() + 512));
  }
}

// Poles inside the unit circle: |b2| < 1 and |b1| < 1 + b2.
bool Stable(const TSection& s) { return std::fabs(s.B2) < 1.0 && std::fabs(s.B1) < 1.0 + s.B2; }

TEST(SideChainFilters, CornersOutsideTheDesignRangeStayStable) {
  struct TCase {
    float SampleRate, LowCut, HighCut;
  };
  // The corners lie at or beyond half the sample rate, at or below zero, or far above any audio
  // rate. At 32000 Hz half the rate is 16000 Hz, so the third case puts the low cut exactly there
  // and the high cut above it.
  const TCase cases[] = {
      {32000.0f, 20.0f, 20000.0f},  // high cut above half the sample rate
      {40000.0f, 20.0f, 20000.0f},  // exactly at half the sample rate
      {32000.0f, 16000.0f, 20000.0f},
      {44100.0f, 0.0f, 20000.0f},
      {44100.0f, -5.0f, 0.0f},
      {44100.0f, 20.0f, 1e9f},
  };
  TSignal signal(31);
  const std::vector<float> noise = signal.NoiseWithBursts(32000, 4000, 1.0f);
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.SampleRate << " Hz, corners " << c.LowCut << " / " << c.HighCut);
    TSideChainFilters filters(c.SampleRate);
    filters.SetLowCut(c.LowCut);
    filters.SetHighCut(c.HighCut);
    // The getters return the corners unchanged, yet both sections must pass the stability test.
    EXPECT_EQ(filters.LowCut(), c.LowCut);
    EXPECT_EQ(filters.HighCut(), c.HighCut);
    EXPECT_TRUE(Stable(filters.HighCutSection()));
    EXPECT_TRUE(Stable(filters.LowCutSection()));
    std::vector<float> b1 = noise, b2 = noise;
    // Processed in 500-frame blocks, 64 of them exactly. Every output sample must be finite, and
    // the peak must stay below 4 for noise whose bursts reach about 1.
    for (int offset = 0; offset < 32000; offset += 500) {
      filters.Process(b1.data() + offset, b2.data() + offset, 500);
    }
    float peak = 0.0f;
    for (float v : b1) {
      ASSERT_TRUE(std::isfinite(v));
      peak = std::max(peak, std::fabs(v));
    }
    EXPECT_LT(peak, 4.0f);
  }
}

}  // namespace
