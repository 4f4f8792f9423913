// Gain curve: known values, the table against the formula, slice rebuild timing and the
// choice between table and formula in the lookup.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

#include "dsp/DownwardExpanderGate.h"
#include "dsp/GateKernels.h"
#include "tests/dsp/GateReference.h"

namespace {

using gate_test::CurveFormula;
using gate_test::EntryLevel;

std::unique_ptr<TDownwardExpanderGate> MakeGate(float Threshold, float Ratio, float Knee) {
  auto gate = std::make_unique<TDownwardExpanderGate>(44100.0f);
  gate->SetThreshold(Threshold);
  gate->SetRatio(Ratio);
  gate->SetKnee(Knee);
  return gate;
}

float TableInterpolation(const TDownwardExpanderGate& Gate, float x) {
  return gate_test::Interpolate([&Gate](int n) { return Gate.CurveEntry(n); }, x);
}

struct TCurvePoint {
  const char* Name;
  float Threshold, Ratio, Knee, Level;
  double Expected, Tolerance;
};

TEST(GateCurve, KnownValuesByFormulaAndByTable) {
  const TCurvePoint cases[] = {
      {"at the threshold, defaults", 1.0f, 4.0f, 3.0f, 1.0f, 0.70792, 1e-5},
      {"20 dB below the threshold", 1.0f, 4.0f, 3.0f, 0.1f, 0.001, 1e-6},
      {"at a -40 dB threshold, knee 6", 0.01f, 4.0f, 6.0f, 0.01f, 0.50115, 1e-5},
      {"ratio 1 on silence", 1.0f, 1.0f, 6.0f, 1e-20f, 0.50115, 1e-5},
      {"ratio 1 at full scale", 1.0f, 1.0f, 6.0f, 1.0f, 0.50115, 1e-5},
      {"far above a low threshold", 0.001f, 10.0f, 1.0f, 0.5f, 1.0, 1e-6},
  };
  for (const TCurvePoint& c : cases) {
    SCOPED_TRACE(c.Name);
    auto gate = MakeGate(c.Threshold, c.Ratio, c.Knee);
    ASSERT_TRUE(gate->CurveDirty());
    EXPECT_NEAR(gate->CurveFormula(c.Level), c.Expected, c.Tolerance);
    EXPECT_NEAR(gate->LookupCurve(c.Level), c.Expected, c.Tolerance);
    gate->BuildCurve(TDownwardExpanderGate::kCurveSize);
    ASSERT_FALSE(gate->CurveDirty());
    EXPECT_NEAR(gate->LookupCurve(c.Level), c.Expected, c.Tolerance);
  }
}

TEST(GateCurve, SilenceIsFullyAttenuatedWithRatio4AtAnyThreshold) {
  for (float threshold : {1.0f, 0.01f, 0.0001f}) {
    SCOPED_TRACE(threshold);
    auto gate = MakeGate(threshold, 4.0f, 3.0f);
    gate->BuildCurve(TDownwardExpanderGate::kCurveSize);
    EXPECT_EQ(gate->CurveEntry(0), 0.0f);
    EXPECT_LT(gate->LookupCurve(static_cast<float>(1e-20)), 1e-15f);
  }
}

TEST(GateCurve, Ratio1GivesTheKneeAttenuationEverywhere) {
  auto gate = MakeGate(0.3f, 1.0f, 6.0f);
  gate->BuildCurve(TDownwardExpanderGate::kCurveSize);
  for (int i = 0; i < TDownwardExpanderGate::kCurveSize; ++i) {
    ASSERT_NEAR(gate->CurveEntry(i), 0.501153, 1e-6) << "entry " << i;
  }
}

struct TShape {
  float Threshold, Ratio, Knee;
};

TEST(GateCurve, CompleteTableEqualsTheFormulaAtEveryEntry) {
  // The new gate's own curve, and curves rebuilt for the corners of the setting ranges.
  const TShape shapes[] = {{1.0f, 4.0f, 3.0f}, {0.0001f, 10.0f, 1.0f}, {1.0f, 10.0f, 6.0f},
                           {0.0001f, 1.0f, 1.0f}, {0.05f, 2.5f, 4.5f}};
  for (const TShape& s : shapes) {
    SCOPED_TRACE(testing::Message() << s.Threshold << " " << s.Ratio << " " << s.Knee);
    auto gate = std::make_unique<TDownwardExpanderGate>(44100.0f);
    if (s.Threshold != 1.0f || s.Ratio != 4.0f || s.Knee != 3.0f) {
      gate->SetThreshold(s.Threshold);
      gate->SetRatio(s.Ratio);
      gate->SetKnee(s.Knee);
      gate->BuildCurve(TDownwardExpanderGate::kCurveSize);
    }
    ASSERT_FALSE(gate->CurveDirty());
    ASSERT_EQ(gate->CurveIndex(), -1);
    const float k = static_cast<float>(6.02 / static_cast<double>(s.Knee));
    for (int i = 0; i < TDownwardExpanderGate::kCurveSize; ++i) {
      ASSERT_EQ(gate->CurveEntry(i), CurveFormula(s.Threshold, s.Ratio, k, EntryLevel(i)))
          << "entry " << i;
    }
  }
}

// With every time constant zero the gate applies the curve gain at once, mapped through the
// range; this shows per block whether the lookup used the table or the formula.
class GateCurveRebuild : public testing::Test {
 protected:
  static constexpr int kBlock = 512;
  static constexpr float kRange = 0.0001f;
  // Between entries 40 and 41, where the sharp knee at -60 dB makes interpolation differ from
  // the formula.
  static constexpr float kKey = 0.0010125f;

  void SetUp() override {
    gate_ = MakeGate(0.001f, 10.0f, 1.0f);
    gate_->SetAttack(0.0f);
    gate_->SetHold(0.0f);
    gate_->SetDecay(0.0f);
    gate_->SetRange(kRange);
  }

  static float Mapped(float CurveGain) {
    const float held = static_cast<float>(static_cast<double>(CurveGain) + 1.0);
    const float smoothed = static_cast<float>(static_cast<double>(held) - 1.0);
    const double range = static_cast<double>(kRange);
    return static_cast<float>((1.0 - range) * static_cast<double>(smoothed) + range);
  }

  float ProcessBlock() {
    std::vector<float> buffer(kBlock, 1.0f);
    std::vector<float> key(kBlock, kKey);
    gate_->ProcessMono(buffer.data(), key.data(), kBlock);
    return buffer.back();
  }

  float ByFormula() const { return Mapped(CurveFormula(0.001f, 10.0f, gate_->KneeExponent(), kKey)); }
  float ByTable() const { return Mapped(TableInterpolation(*gate_, kKey)); }

  std::unique_ptr<TDownwardExpanderGate> gate_;
};

TEST_F(GateCurveRebuild, FormulaFor78BlocksThenTheTable) {
  for (int block = 1; block <= 78; ++block) {
    SCOPED_TRACE(block);
    ASSERT_EQ(ProcessBlock(), ByFormula());
    ASSERT_TRUE(gate_->CurveDirty());
    ASSERT_EQ(gate_->CurveIndex(), block * kBlock - 1);
  }
  // The 79th block computes the last 66 entries first and then reads the table.
  const float observed = ProcessBlock();
  EXPECT_FALSE(gate_->CurveDirty());
  EXPECT_EQ(gate_->CurveIndex(), -1);
  ASSERT_NE(ByTable(), ByFormula());
  EXPECT_EQ(observed, ByTable());
  for (int i = 0; i < TDownwardExpanderGate::kCurveSize; ++i) {
    ASSERT_EQ(gate_->CurveEntry(i), CurveFormula(0.001f, 10.0f, gate_->KneeExponent(), EntryLevel(i)))
        << "entry " << i;
  }
}

TEST_F(GateCurveRebuild, SetRatioDuringTheRebuildStartsItAgain) {
  for (int block = 0; block < 40; ++block) ProcessBlock();
  gate_->SetRatio(10.0f);
  EXPECT_EQ(gate_->CurveIndex(), -1);
  for (int block = 1; block <= 78; ++block) {
    ASSERT_EQ(ProcessBlock(), ByFormula()) << block;
  }
  ASSERT_TRUE(gate_->CurveDirty());
  EXPECT_EQ(ProcessBlock(), ByTable());
  EXPECT_FALSE(gate_->CurveDirty());
}

TEST_F(GateCurveRebuild, RebuildsRestartedEverySampleEndWithTheLastShape) {
  // As while the threshold glides: one-sample blocks, each restarting the rebuild.
  std::vector<float> buffer(1, 1.0f), key(kBlock, kKey);
  float threshold = 0.001f;
  for (int i = 0; i < 100; ++i) {
    threshold = 0.001f + 0.00001f * static_cast<float>(i);
    gate_->SetThreshold(threshold);
    gate_->ProcessMono(buffer.data(), key.data(), 1);
    ASSERT_EQ(gate_->CurveIndex(), 0);
  }
  // Then the rebuild runs on for a while in one-sample blocks, and a ratio change restarts it.
  for (int i = 0; i < 70; ++i) gate_->ProcessMono(buffer.data(), key.data(), 1);
  ASSERT_EQ(gate_->CurveIndex(), 70);
  gate_->SetRatio(4.0f);
  std::vector<float> block(kBlock, 1.0f);
  for (int n = 0; n < 79; ++n) gate_->ProcessMono(block.data(), key.data(), kBlock);
  ASSERT_FALSE(gate_->CurveDirty());
  for (int i = 0; i < TDownwardExpanderGate::kCurveSize; ++i) {
    ASSERT_EQ(gate_->CurveEntry(i), CurveFormula(threshold, 4.0f, gate_->KneeExponent(), EntryLevel(i)))
        << "entry " << i;
  }
}

TEST(GateCurve, LevelsUpToFullScaleUseTheTableAboveItTheFormula) {
  // A very steep curve around full scale, so that interpolating between entries 40000 and
  // 40001 visibly differs from the formula.
  auto gate = MakeGate(1.0f, 1000.0f, 6.0f);
  gate->BuildCurve(TDownwardExpanderGate::kCurveSize);
  const float k = gate->KneeExponent();
  const float justBelow = std::nextafter(1.0f, 0.0f);
  const float justAbove = 1.0000001f;

  EXPECT_EQ(gate->LookupCurve(1.0f), gate->CurveEntry(40000));
  EXPECT_EQ(gate->LookupCurve(1.0f), TableInterpolation(*gate, 1.0f));
  for (float x : {justBelow, 0.99999f, 0.99997f}) {
    SCOPED_TRACE(x);
    ASSERT_NE(TableInterpolation(*gate, x), CurveFormula(1.0f, 1000.0f, k, x));
    EXPECT_EQ(gate->LookupCurve(x), TableInterpolation(*gate, x));
  }
  for (float x : {justAbove, 1.00001f, 2.0f}) {
    SCOPED_TRACE(x);
    EXPECT_EQ(gate->LookupCurve(x), CurveFormula(1.0f, 1000.0f, k, x));
  }
  ASSERT_NE(TableInterpolation(*gate, justAbove), CurveFormula(1.0f, 1000.0f, k, justAbove));
}

TEST(GateCurve, KeysFarAboveFullScaleOpenTheGate) {
  // In plain double arithmetic e^(Lk) overflows for these, which would shut the gate; the
  // curve value itself is within a hair of 1.
  struct TCase {
    float Threshold, Ratio, Knee, Level;
  };
  const TCase cases[] = {{1.0f, 4.0f, 3.0f, 1e30f},
                         {1.0f, 4.0f, 3.0f, FLT_MAX},
                         {0.0001f, 10.0f, 1.0f, 100.0f},
                         {0.0001f, 10.0f, 1.0f, 1e20f}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Level);
    auto gate = MakeGate(c.Threshold, c.Ratio, c.Knee);
    gate->BuildCurve(TDownwardExpanderGate::kCurveSize);
    const double k = 6.02 / static_cast<double>(c.Knee);
    const double power = std::exp(k * (static_cast<double>(c.Ratio) - 1.0) *
                                  (std::log(static_cast<double>(c.Threshold)) - std::log(static_cast<double>(c.Level))));
    const double expected = std::exp(-std::log1p(power) / k);
    EXPECT_NEAR(gate->CurveFormula(c.Level), expected, 1e-6);
    EXPECT_NEAR(gate->LookupCurve(c.Level), expected, 1e-6);
  }
}

}  // namespace

namespace {

// The bounds beyond which the hold-stage input is known without the formula, checked against
// the formula at their edges (the limit and the floats next to it) and across the levels past
// them, for shapes over the parameters' ranges.
struct TBoundsShape {
  float Threshold, Ratio, Knee;
};

const TBoundsShape kBoundsShapes[] = {
    {1e-4f, 1.05f, 1.0f}, {1e-4f, 10.0f, 6.0f}, {0.0033f, 3.97f, 3.0f}, {0.0033f, 2.0f, 6.0f},
    {0.1f, 10.0f, 1.0f},  {0.1f, 1.5f, 3.0f},   {1.0f, 4.0f, 3.0f},     {1.0f, 10.0f, 6.0f},
};

gate_kernels::TCurveBounds BoundsOf(const TDownwardExpanderGate& Gate) {
  using gate_kernels::TCurveBounds;
  return TCurveBounds(Gate.Threshold(), TCurveBounds::LoudFactor(Gate.Ratio(), Gate.KneeExponent()),
                      TCurveBounds::QuietFactor(Gate.Ratio(), Gate.KneeExponent()));
}

// x and the 63 floats after it towards Towards, then levels spread evenly in log from x to End.
template <typename TCheck>
void ForLevelsFrom(float x, float Towards, float End, TCheck Check) {
  float level = x;
  for (int step = 0; step < 64; ++step, level = std::nextafter(level, Towards)) Check(level);
  for (int i = 0; i <= 200; ++i) {
    Check(static_cast<float>(static_cast<double>(x) * std::pow(static_cast<double>(End) / static_cast<double>(x), i / 200.0)));
  }
}

TEST(GateCurveBounds, LevelsPastTheBoundsGiveTheHoldInputTheFormulaGives) {
  for (const TBoundsShape& shape : kBoundsShapes) {
    SCOPED_TRACE(testing::Message() << "threshold " << shape.Threshold << ", ratio " << shape.Ratio << ", knee "
                                    << shape.Knee);
    const auto gate = MakeGate(shape.Threshold, shape.Ratio, shape.Knee);
    const auto bounds = BoundsOf(*gate);
    if (bounds.Loud() <= 1.0f) {
      ForLevelsFrom(bounds.Loud(), 2.0f, 1.0f, [&gate, &bounds](float x) {
        if (x > 1.0f) return;
        ASSERT_EQ(gate->CurveFormula(x), 1.0f) << "level " << x;
        ASSERT_EQ(bounds.KnownInput(x), 2.0f) << "level " << x;
      });
    }
    if (bounds.Quiet() >= 1e-20f) {
      ForLevelsFrom(bounds.Quiet(), 0.0f, 1e-20f, [&gate, &bounds](float x) {
        if (x < 1e-20f) return;
        ASSERT_EQ(gate->CurveFormula(x) + 1.0f, 1.0f) << "level " << x;
        ASSERT_EQ(bounds.KnownInput(x), 1.0f) << "level " << x;
      });
    }
    // Between the bounds nothing is known.
    const float middle = shape.Threshold;
    EXPECT_EQ(bounds.KnownInput(middle), 0.0f);
  }
}

TEST(GateCurveBounds, BoundsAreCloseToWhereTheFormulaReachesItsLimits) {
  // A gate at about -50 dB, ratio 4, knee 3 dB: loud keys from about -22 dB on need no formula,
  // nor keys quieter than about -98 dB.
  const auto gate = MakeGate(0.0033f, 3.97f, 3.0f);
  const auto bounds = BoundsOf(*gate);
  EXPECT_LT(bounds.Loud(), 0.08f);
  EXPECT_NE(gate->CurveFormula(bounds.Loud() / 1.5f), 1.0f);
  EXPECT_GT(bounds.Quiet(), 1e-5f);
  EXPECT_NE(gate->CurveFormula(bounds.Quiet() * 1.5f) + 1.0f, 1.0f);
}

TEST(GateCurveBounds, NoBoundWithoutExpansionOrOutsideTheRanges) {
  using gate_kernels::TCurveBounds;
  const struct {
    const char* Name;
    float Threshold, Ratio, KneeExponent;
  } cases[] = {
      {"ratio 1", 0.01f, 1.0f, 2.0f},
      {"ratio below 1", 0.01f, 0.5f, 2.0f},
      {"threshold above full scale", 2.0f, 4.0f, 2.0f},
      {"threshold not a number", NAN, 4.0f, 2.0f},
      {"knee exponent out of range", 0.01f, 4.0f, 40.0f},
      {"negative knee exponent", 0.01f, 4.0f, -2.0f},
  };
  for (const auto& c : cases) {
    const TCurveBounds bounds(c.Threshold, TCurveBounds::LoudFactor(c.Ratio, c.KneeExponent),
                              TCurveBounds::QuietFactor(c.Ratio, c.KneeExponent));
    for (const float x : {1e-20f, 1e-6f, 0.01f, 0.5f, 1.0f}) EXPECT_EQ(bounds.KnownInput(x), 0.0f) << c.Name << ", level " << x;
  }
}

}  // namespace
