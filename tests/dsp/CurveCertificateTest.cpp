// The certificate must give the formula's bits wherever it answers, and answer for nearly all
// levels. Levels and shapes are drawn over the ranges it covers, each level with a shape of its
// own as in a glide, with the edges of those ranges.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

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
  double Terms[kBatch], Ratios[kBatch], Exponents[kBatch];
  float Gains[kBatch];
  bool Proved[kBatch];

  void Set(int j, const TShape& Shape, float Level) {
    Levels[j] = Level;
    Terms[j] = TCurveShape::ThresholdTerm(Shape.Threshold, Shape.Ratio);
    Ratios[j] = Shape.Ratio;
    Exponents[j] = Shape.Exponent;
  }
  void Run(int Count) { TCurveCertificate::Gains(Count, Levels, Terms, Ratios, Exponents, Gains, Proved); }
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

TEST(CurveCertificate, GivesTheFormulasBitsWhereverItAnswers) {
  if (!TCurveCertificate::Available()) GTEST_SKIP() << "no vector math library on this platform";
  std::mt19937 random(20261214);
  std::uniform_real_distribution<double> logLevel(std::log(1e-20), 0.0);
  for (const TShapeRange& range : kShapeRanges) {
    SCOPED_TRACE(range.Name);
    std::uniform_real_distribution<double> threshold(std::log(range.ThresholdLow), std::log(range.ThresholdHigh));
    std::uniform_real_distribution<float> ratio(range.RatioLow, range.RatioHigh);
    std::uniform_real_distribution<float> knee(range.KneeLow, range.KneeHigh);
    long answered = 0;
    long asked = 0;
    TBatch batch;
    TShape shapes[kBatch];
    for (int round = 0; round < 5000; ++round) {
      const int count = 1 + round % kBatch;  // every batch length, odd ones too
      for (int j = 0; j < count; ++j) {
        shapes[j] = {static_cast<float>(std::exp(threshold(random))), ratio(random),
                     static_cast<float>(6.02 / static_cast<double>(knee(random)))};
        // Half the levels near the threshold, where the curve bends.
        const double t = std::log(static_cast<double>(shapes[j].Threshold));
        const double ln = j % 2 == 0 ? logLevel(random) : t + 4.0 * (logLevel(random) / 46.0 + 0.5);
        batch.Set(j, shapes[j], std::min(1.0f, std::max(1e-20f, static_cast<float>(std::exp(ln)))));
      }
      batch.Run(count);
      for (int j = 0; j < count; ++j) {
        ++asked;
        if (!batch.Proved[j]) continue;
        ++answered;
        const float formula = TCurveShape(shapes[j].Threshold, shapes[j].Ratio, shapes[j].Exponent).Gain(batch.Levels[j]);
        ASSERT_EQ(std::bit_cast<std::uint32_t>(batch.Gains[j]), std::bit_cast<std::uint32_t>(formula))
            << "threshold " << shapes[j].Threshold << ", ratio " << shapes[j].Ratio << ", exponent "
            << shapes[j].Exponent << ", level " << batch.Levels[j];
      }
    }
    EXPECT_GE(static_cast<double>(answered), range.AnsweredShare * static_cast<double>(asked));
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
      {"threshold term beyond range", {1e-12f, 10.0f, 2.0f}, 0.01f},
      {"knee exponent above range", {0.01f, 4.0f, 7.0f}, 0.01f},
      {"negative knee exponent", {0.01f, 4.0f, -2.0f}, 0.01f},
  };
  TBatch batch;
  int count = 0;
  for (const auto& c : cases) batch.Set(count++, c.Shape, c.Level);
  batch.Run(count);
  for (int j = 0; j < count; ++j) EXPECT_FALSE(batch.Proved[j]) << cases[j].Name;
}

TEST(CurveCertificate, IsThereOnLinuxOnX86_64) {
#if defined(__linux__) && defined(__x86_64__)
  EXPECT_TRUE(TCurveCertificate::Available());
#else
  EXPECT_FALSE(TCurveCertificate::Available());
#endif
}

}  // namespace
