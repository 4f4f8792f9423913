// Gate control surface: coefficients, sample-rate changes, which setters touch the curve, Reset.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dsp/DownwardExpanderGate.h"
#include "tests/dsp/GateReference.h"

namespace {

using gate_test::Coef;

// The accessor is a member pointer, so one table covers the attack, hold and decay coefficients at
// two rates.
struct TCoefCase {
  const char* Name;
  float SampleRate;
  float (TDownwardExpanderGate::*Actual)() const;
  float Time;       // the smoother's time constant, seconds
  // Example for attack at 44.1 kHz: 0.0001 s × 44100 = 4.41; 1 − e^(−1/4.41) = 1 − 0.79711 =
  // 0.20289.
  double Expected;  // 1 - exp(-1 / (Time * SampleRate)), written out
};

TEST(GateControls, DefaultCoefficientsFollowTheSampleRate) {
  const TCoefCase cases[] = {
      {"attack 44.1k", 44100.0f, &TDownwardExpanderGate::AttackCoef, 0.0001f, 0.20289},
      {"hold 44.1k", 44100.0f, &TDownwardExpanderGate::HoldCoef, 0.25f * 0.125f, 0.00072536},
      {"decay 44.1k", 44100.0f, &TDownwardExpanderGate::DecayCoef, 0.001f, 0.022421},
      {"attack 48k", 48000.0f, &TDownwardExpanderGate::AttackCoef, 0.0001f, 0.18806},
      {"hold 48k", 48000.0f, &TDownwardExpanderGate::HoldCoef, 0.25f * 0.125f, 0.00066644},
      {"decay 48k", 48000.0f, &TDownwardExpanderGate::DecayCoef, 0.001f, 0.020618},
  };
  for (const TCoefCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A gate created at the rate, and one moved there from 44100 Hz, agree.
    TDownwardExpanderGate created(c.SampleRate);
    TDownwardExpanderGate moved(44100.0f);
    moved.SetSampleRate(c.SampleRate);
    // The decimal is checked to a relative 5e-5, the exact bits against Coef, and the moved gate
    // bit for bit against the created one.
    EXPECT_NEAR((created.*c.Actual)(), c.Expected, c.Expected * 5e-5);
    EXPECT_EQ((created.*c.Actual)(), Coef(c.Time, c.SampleRate));
    EXPECT_EQ((moved.*c.Actual)(), (created.*c.Actual)());
  }
}

// Snapshot of everything SetSampleRate must leave alone.
struct TGateSnapshot {
  // Takes the dirty flag, the rebuild index, every curve entry, and per channel the envelope, 10
  // hold stages and the meter: 2 × 12 = 24 floats in State.
  explicit TGateSnapshot(const TDownwardExpanderGate& g)
      : Dirty(g.CurveDirty()), Index(g.CurveIndex()) {
    for (int i = 0; i < TDownwardExpanderGate::kCurveSize; ++i) Curve.push_back(g.CurveEntry(i));
    for (int c = 0; c < 2; ++c) {
      State.push_back(g.Envelope(c));
      for (int s = 0; s < 10; ++s) State.push_back(g.HoldStage(c, s));
      State.push_back(g.GainMeter(c));
    }
  }
  // The defaulted == compares the vectors element by element with float ==.
  bool operator==(const TGateSnapshot&) const = default;
  bool Dirty;
  int Index;
  std::vector<float> Curve;
  std::vector<float> State;
};

TEST(GateControls, SampleRateChangeKeepsCurveStateAndMeters) {
  TDownwardExpanderGate gate(44100.0f);
  // Unlinked, the two channels follow different keys (key and key + 100), so their states differ
  // and both are checked.
  gate.SetStereoLink(false);
  // A rebuild under way and a gate in motion.
  gate.SetKnee(5.0f);
  std::vector<float> key = gate_test::TSignal(7).NoiseWithBursts(700, 700, 0.8f);
  std::vector<float> buffer(700, 1.0f);
  gate.ProcessStereo(buffer.data(), buffer.data(), key.data(), key.data() + 100, 600);
  ASSERT_TRUE(gate.CurveDirty());
  // 600 samples leave the index at 599, one entry per sample since SetKnee restarted the rebuild.
  ASSERT_EQ(gate.CurveIndex(), 599);
  const TGateSnapshot before(gate);

  gate.SetSampleRate(48000.0f);

  // Nothing but the rate and the coefficients may change.
  EXPECT_TRUE(TGateSnapshot(gate) == before);
  EXPECT_EQ(gate.SampleRate(), 48000.0f);
  EXPECT_EQ(gate.AttackCoef(), Coef(0.0001f, 48000.0f));
}

struct TSetterCase {
  const char* Name;
  std::function<void(TDownwardExpanderGate&)> Call;
  bool Invalidates;
};

TEST(GateControls, OnlyThresholdKneeAndRatioRestartTheCurve) {
  const TSetterCase cases[] = {
      // The unchanged value still restarts the rebuild.
      {"SetThreshold same value", [](TDownwardExpanderGate& g) { g.SetThreshold(g.Threshold()); }, true},
      {"SetKnee", [](TDownwardExpanderGate& g) { g.SetKnee(2.0f); }, true},
      {"SetRatio", [](TDownwardExpanderGate& g) { g.SetRatio(6.0f); }, true},
      {"SetRange", [](TDownwardExpanderGate& g) { g.SetRange(0.5f); }, false},
      {"SetDucking", [](TDownwardExpanderGate& g) { g.SetDucking(true); }, false},
      {"SetStereoLink", [](TDownwardExpanderGate& g) { g.SetStereoLink(false); }, false},
      {"SetAttack", [](TDownwardExpanderGate& g) { g.SetAttack(0.01f); }, false},
      {"SetHold", [](TDownwardExpanderGate& g) { g.SetHold(1.0f); }, false},
      {"SetDecay", [](TDownwardExpanderGate& g) { g.SetDecay(0.5f); }, false},
  };
  for (const TSetterCase& c : cases) {
    SCOPED_TRACE(c.Name);
    for (bool midRebuild : {false, true}) {
      // Each setter runs on a fresh gate, once with a finished curve and once partway through a
      // rebuild.
      auto gate = std::make_unique<TDownwardExpanderGate>(44100.0f);
      if (midRebuild) {
        // SetRatio restarts the rebuild, and BuildCurve(1000) carries it partway, so setters that
        // do not invalidate must keep that exact index.
        gate->SetRatio(3.0f);
        gate->BuildCurve(1000);
      }
      const bool dirtyBefore = gate->CurveDirty();
      const int indexBefore = gate->CurveIndex();
      c.Call(*gate);
      if (c.Invalidates) {
        EXPECT_TRUE(gate->CurveDirty());
        // Dirty with index −1 means the rebuild starts again from the first entry.
        EXPECT_EQ(gate->CurveIndex(), -1);
      } else {
        EXPECT_EQ(gate->CurveDirty(), dirtyBefore);
        EXPECT_EQ(gate->CurveIndex(), indexBefore);
      }
    }
  }
}

TEST(GateControls, KneeSetsItsExponent) {
  TDownwardExpanderGate gate(44100.0f);
  // The default knee is 3 dB; 6.02 / 3 is computed in double and rounded once to float, and the
  // gate must match it exactly.
  EXPECT_EQ(gate.KneeExponent(), static_cast<float>(6.02 / 3.0));
  gate.SetKnee(1.5f);
  EXPECT_EQ(gate.KneeExponent(), static_cast<float>(6.02 / 1.5));
}

TEST(GateControls, ResetRestoresStartStateOnly) {
  TDownwardExpanderGate gate(44100.0f);
  gate.SetStereoLink(false);
  gate.SetDucking(true);
  std::vector<float> key = gate_test::TSignal(3).NoiseWithBursts(2000, 1000, 1.0f);
  std::vector<float> buffer(2000, 1.0f);
  // Ducking is on and the channels are unlinked. The left channel uses buffer and key, the right
  // uses the second halves, so both channels leave their start state.
  gate.ProcessStereo(buffer.data(), buffer.data() + 1000, key.data(), key.data() + 1000, 1000);
  // Settings and coefficients set before Reset must survive it.
  gate.SetRatio(2.0f);
  const float attackCoef = gate.AttackCoef();

  gate.Reset();

  for (int c = 0; c < 2; ++c) {
    // The envelope and all hold stages restart at 1.0.
    EXPECT_EQ(gate.Envelope(c), 1.0f);
    for (int s = 0; s < 10; ++s) EXPECT_EQ(gate.HoldStage(c, s), 1.0f);
    // Meters restart at 0.0 also in ducking mode.
    EXPECT_EQ(gate.GainMeter(c), 0.0f);
  }
  // The rebuild that SetRatio started is still pending after Reset.
  EXPECT_TRUE(gate.CurveDirty());
  EXPECT_EQ(gate.Ratio(), 2.0f);
  EXPECT_EQ(gate.AttackCoef(), attackCoef);
}

}  // namespace
