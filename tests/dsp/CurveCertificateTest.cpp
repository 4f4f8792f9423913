// The certificate must give the formula's bits wherever it answers, and answer for nearly all
// levels. Levels and shapes are drawn over the ranges it covers, each level with a shape of its
// own as in a glide, with the edges of those ranges.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "dsp/CurveCertificate.h"
#include "dsp/GateKernels.h"

namespace {

using gate_kernels::TCurveCertificate;
using gate_kernels::TCurveShape;

constexpr int kBatch = TCurveCertificate::kBatch;

struct TShape {
  float Threshold, Ratio, Exponent;
};

// The certificate over a batch of levels, each with its shape.
struct TBatch {
  float Levels[kBatch];
  double Thresholds[kBatch], Ratios[kBatch], Exponents[kBatch];
  float Gains[kBatch];
  bool Proved[kBatch];

  void Set(int j, const TShape& Shape, float Level) {
    Levels[j] = Level;
    Thresholds[j] = Shape.Threshold;
    Ratios[j] = Shape.Ratio;
    Exponents[j] = Shape.Exponent;
  }
  void Run(int Count, TCurveCertificate::TLanes Lanes) {
    TCurveCertificate::Gains(Count, Levels, Thresholds, Ratios, Exponents, Gains, Proved, Lanes);
  }
};

struct TShapeRange {
  const char* Name;
  float ThresholdLow, ThresholdHigh, RatioLow, RatioHigh, KneeLow, KneeHigh;
  double AnsweredShare;  // at least
};

// At ratio 1 the gain is the same for every level, so for the few knees whose gain lies within
// the margin of a tie between two floats the certificate answers for no level at all.
const TShapeRange kShapeRanges[] = {
    {"anywhere in range", 1e-4f, 1.0f, 1.0f, 10.0f, 1.0f, 6.0f, 0.99},
    {"lowest threshold, steepest", 1e-4f, 1.2e-4f, 9.5f, 10.0f, 1.0f, 1.1f, 0.99},
    {"full-scale threshold, softest", 0.9f, 1.0f, 1.0f, 1.2f, 5.5f, 6.0f, 0.99},
    {"ratio 1", 1e-4f, 1.0f, 1.0f, 1.0f, 1.0f, 6.0f, 0.95},
};

// One shape range's levels through the certificate; answers the share it proved.
double CheckRange(const TShapeRange& Range, TCurveCertificate::TLanes Lanes, std::mt19937& Random) {
  std::uniform_real_distribution<double> logLevel(std::log(1e-20), 0.0);
  std::uniform_real_distribution<double> threshold(std::log(Range.ThresholdLow), std::log(Range.ThresholdHigh));
  std::uniform_real_distribution<float> ratio(Range.RatioLow, Range.RatioHigh);
  std::uniform_real_distribution<float> knee(Range.KneeLow, Range.KneeHigh);
  long answered = 0;
  long asked = 0;
  TBatch batch;
  TShape shapes[kBatch];
  for (int round = 0; round < 5000; ++round) {
    const int count = 1 + round % kBatch;  // every batch length, odd ones too
    for (int j = 0; j < count; ++j) {
      shapes[j] = {static_cast<float>(std::exp(threshold(Random))), ratio(Random),
                   static_cast<float>(6.02 / static_cast<double>(knee(Random)))};
      // Half the levels near the threshold, where the curve bends.
      const double t = std::log(static_cast<double>(shapes[j].Threshold));
      const double ln = j % 2 == 0 ? logLevel(Random) : t + 4.0 * (logLevel(Random) / 46.0 + 0.5);
      batch.Set(j, shapes[j], std::min(1.0f, std::max(1e-20f, static_cast<float>(std::exp(ln)))));
    }
    batch.Run(count, Lanes);
    for (int j = 0; j < count; ++j) {
      ++asked;
      if (!batch.Proved[j]) continue;
      ++answered;
      const float formula = TCurveShape(shapes[j].Threshold, shapes[j].Ratio, shapes[j].Exponent).Gain(batch.Levels[j]);
      EXPECT_EQ(std::bit_cast<std::uint32_t>(batch.Gains[j]), std::bit_cast<std::uint32_t>(formula))
          << "threshold " << shapes[j].Threshold << ", ratio " << shapes[j].Ratio << ", exponent " << shapes[j].Exponent
          << ", level " << batch.Levels[j];
    }
  }
  return static_cast<double>(answered) / static_cast<double>(asked);
}

TEST(CurveCertificate, GivesTheFormulasBitsWhereverItAnswers) {
  if (!TCurveCertificate::Available()) GTEST_SKIP() << "no vector math library on this platform";
  std::mt19937 random(20261214);
  for (const auto lanes : {TCurveCertificate::TLanes::Fastest, TCurveCertificate::TLanes::Baseline}) {
    for (const TShapeRange& range : kShapeRanges) {
      SCOPED_TRACE(std::string(range.Name) + (lanes == TCurveCertificate::TLanes::Baseline ? ", two lanes" : ""));
      EXPECT_GE(CheckRange(range, lanes, random), range.AnsweredShare);
    }
  }
}

TEST(CurveCertificate, AnswersNothingOutsideWhatItCovers) {
  const struct {
    const char* Name;
    TShape Shape;
    float Level;
  } cases[] = {
      {"silence below the key offset", {0.01f, 4.0f, 2.0f}, 0.0f},
      {"a level above full scale", {0.01f, 4.0f, 2.0f}, 1.5f},
      {"an infinite level", {0.01f, 4.0f, 2.0f}, INFINITY},
      {"a level that is not a number", {0.01f, 4.0f, 2.0f}, NAN},
      {"ratio below 1", {0.01f, 0.5f, 2.0f}, 0.01f},
      {"ratio above 10", {0.01f, 12.0f, 2.0f}, 0.01f},
      {"threshold above full scale", {4.0f, 4.0f, 2.0f}, 0.01f},
      {"threshold below range", {1e-6f, 4.0f, 2.0f}, 0.01f},
      {"knee exponent above range", {0.01f, 4.0f, 7.0f}, 0.01f},
      {"negative knee exponent", {0.01f, 4.0f, -2.0f}, 0.01f},
  };
  TBatch batch;
  int count = 0;
  for (const auto& c : cases) batch.Set(count++, c.Shape, c.Level);
  batch.Run(count, TCurveCertificate::TLanes::Fastest);
  for (int j = 0; j < count; ++j) EXPECT_FALSE(batch.Proved[j]) << cases[j].Name;
}

// The gate's coefficient for a time constant: 1 - e^(-1 / (t fs)), rounded once to float.
float SmoothingCoef(float Time, float SampleRate) {
  return static_cast<float>(1.0 - std::exp(-1.0 / (static_cast<double>(Time) * static_cast<double>(SampleRate))));
}

TEST(SmoothingCertificate, GivesTheCoefficientsBitsWhereverItAnswers) {
  if (!TCurveCertificate::Available()) GTEST_SKIP() << "no vector math library on this platform";
  using gate_kernels::TSmoothingCertificate;
  std::mt19937 random(5);
  std::uniform_real_distribution<double> logTime(std::log(1e-6), std::log(5.0));
  for (const auto lanes : {TSmoothingCertificate::TLanes::Fastest, TSmoothingCertificate::TLanes::Baseline}) {
    long answered = 0;
    long asked = 0;
    for (const float rate : {8000.0f, 44100.0f, 96000.0f, 192000.0f}) {
      for (int round = 0; round < 2000; ++round) {
        const int count = 1 + round % TSmoothingCertificate::kBatch;
        float times[TSmoothingCertificate::kBatch];
        float coefs[TSmoothingCertificate::kBatch];
        bool proved[TSmoothingCertificate::kBatch];
        for (int j = 0; j < count; ++j) times[j] = static_cast<float>(std::exp(logTime(random)));
        TSmoothingCertificate::Coefs(count, times, rate, coefs, proved, lanes);
        for (int j = 0; j < count; ++j) {
          ++asked;
          if (!proved[j]) continue;
          ++answered;
          EXPECT_EQ(std::bit_cast<std::uint32_t>(coefs[j]), std::bit_cast<std::uint32_t>(SmoothingCoef(times[j], rate)))
              << "time " << times[j] << " at " << rate << " Hz";
        }
      }
    }
    EXPECT_GE(static_cast<double>(answered), 0.95 * static_cast<double>(asked));
    // Times that give no coefficient to speak of are left to the caller, also amid good ones.
    const float odd[6] = {0.0f, -1.0f, NAN, INFINITY, 0.01f, 1e-30f};
    float coefs[6];
    bool proved[6];
    TSmoothingCertificate::Coefs(6, odd, 44100.0f, coefs, proved, lanes);
    for (int j = 0; j < 4; ++j) EXPECT_FALSE(proved[j]) << odd[j];
    EXPECT_TRUE(proved[4]);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(coefs[4]), std::bit_cast<std::uint32_t>(SmoothingCoef(0.01f, 44100.0f)));
    EXPECT_FALSE(proved[5]);
  }
}

TEST(CurveCertificate, ProvesNothingUnlessRoundingToNearest) {
  TBatch batch;
  batch.Set(0, {0.01f, 4.0f, 2.0f}, 0.003f);
  const float time = 0.01f;
  float coef = 0.0f;
  bool coefProved = true;
  ASSERT_EQ(std::fesetround(FE_UPWARD), 0);
  batch.Run(1, TCurveCertificate::TLanes::Fastest);
  gate_kernels::TSmoothingCertificate::Coefs(1, &time, 44100.0f, &coef, &coefProved);
  std::fesetround(FE_TONEAREST);
  EXPECT_FALSE(batch.Proved[0]);
  EXPECT_FALSE(coefProved);
}

TEST(CurveCertificate, IsThereOnLinuxOnX86_64) {
#if defined(__linux__) && defined(__x86_64__)
  EXPECT_TRUE(TCurveCertificate::Available());
#else
  EXPECT_FALSE(TCurveCertificate::Available());
#endif
}

}  // namespace
