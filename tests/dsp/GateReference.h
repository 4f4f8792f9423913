// A plain, sample-by-sample model of the gate, written straight from the defining steps (curve
// formula, slice rebuild, detector, hold cascade and smoother with the step that converges,
// range, ducking, meters), with no attempt at speed. The tests drive it next to the real gate
// and demand identical results to the last bit. Also: deterministic test signals.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace gate_test {

// One-pole smoothing coefficient 1 - exp(-1 / (Time * SampleRate)), worked in double and rounded
// once to float. At 44100 Hz the default attack of 0.0001 s gives Time * SampleRate = 4.41 and a
// coefficient of about 0.203, so each step covers a fifth of the remaining distance.
inline float Coef(float Time, float SampleRate) {
  return static_cast<float>(
      1.0 - std::exp(-1.0 / (static_cast<double>(Time) * static_cast<double>(SampleRate))));
}

// g(x) in its defining steps.
inline float CurveFormula(float T, float R, float k, float x) {
  // ln x is taken in double and needs x above zero. The processing paths and EntryLevel add 1e-20
  // so that the level is never zero.
  const double lnX = std::log(static_cast<double>(x));
  // The level is rounded to float before it enters the exponentials, and that rounding is part of
  // the result. The gain is a / (a^k + x^k)^(1/k) with a = T^(1-R) x^R. Well above T it is near 1,
  // and well below T it is close to (x/T)^(R-1). At x = T it is 2^(-1/k), which with the default
  // knee exponent 6.02/3 is about 0.708, or -3 dB.
  const float level = static_cast<float>((1.0 - static_cast<double>(R)) * std::log(static_cast<double>(T)) +
                                         static_cast<double>(R) * lnX);
  const double a = std::exp(static_cast<double>(level));
  const double b = std::exp(static_cast<double>(level) * static_cast<double>(k));
  const double c = std::exp(lnX * static_cast<double>(k));
  const double e = std::exp(std::log(b + c) / static_cast<double>(k));
  return static_cast<float>(a / e);
}

// Level of table entry Index: entries are 1/40000 apart, entry 40000 is 1.0 and entry 40001 lies
// just above it. The 1e-20 keeps entry 0 off log(0).
inline float EntryLevel(int Index) { return static_cast<float>(Index / 40000.0 + 1e-20); }

// Linear interpolation in a curve table, as the lookup does it for levels up to 1.0.
template <typename TTable>
float Interpolate(const TTable& Table, float x) {
  // f = x * 40000, n is its whole part and r the fraction. x = 0.5 reads entry 20000 alone, while
  // x = 1.0 reads entries 40000 and 40001, which is why the table holds 40002 entries. The
  // conversion truncates, which equals the floor only for nonnegative levels.
  const float f = static_cast<float>(static_cast<double>(x) * 40000.0);
  const int n = static_cast<int>(f);
  const float r = static_cast<float>(static_cast<double>(f) - n);
  return static_cast<float>((1.0 - static_cast<double>(r)) * static_cast<double>(Table(n)) +
                            static_cast<double>(r) * static_cast<double>(Table(n + 1)));
}

// Per channel it keeps a ten-stage hold cascade and an envelope, both holding gain plus one, and a
// peak meter. After a threshold, knee or ratio change, the curve table is refilled one block-sized
// slice at a time.
class TReferenceGate {
 public:
  // Fills all 40002 table entries in one call, so a new gate starts with a clean curve.
  explicit TReferenceGate(float SampleRate) : FSampleRate(SampleRate), FCurve(40002) {
    UpdateCoefs();
    BuildCurve(40002);
    Reset();
  }

  float SampleRate() const { return FSampleRate; }

  // Only the time constants depend on the sample rate, so the curve and the smoother state are
  // kept.
  void SetSampleRate(float Value) {
    FSampleRate = Value;
    UpdateCoefs();
  }
  // Threshold, knee and ratio change the curve and restart its rebuild. Range, ducking and link
  // act from the next sample.
  void SetThreshold(float Value) { FThreshold = Value; Invalidate(); }
  void SetAttack(float Value) { FAttack = Value; UpdateCoefs(); }
  void SetHold(float Value) { FHold = Value; UpdateCoefs(); }
  void SetDecay(float Value) { FDecay = Value; UpdateCoefs(); }
  void SetDucking(bool Value) { FDucking = Value; }
  void SetRange(float Value) { FRange = Value; }
  void SetKnee(float Value) {
    FKnee = Value;
    // This exponent makes the gain at threshold equal -Knee dB, since 20 log10(2^(-1/k)) = -6.02 /
    // k.
    FKneeExponent = static_cast<float>(6.02 / static_cast<double>(Value));
    Invalidate();
  }
  void SetRatio(float Value) { FRatio = Value; Invalidate(); }
  void SetStereoLink(bool Value) { FStereoLink = Value; }

  // A stage value of 1.0 stands for gain 0, so after Reset the gate starts closed and opens at the
  // attack rate. The curve table is left as it is.
  void Reset() {
    for (int c = 0; c < 2; ++c) {
      FEnvelope[c] = 1.0f;
      for (float& stage : FHold_[c]) stage = 1.0f;
      FMeter[c] = 0.0f;
    }
  }

  float Formula(float x) const { return CurveFormula(FThreshold, FRatio, FKneeExponent, x); }

  float Lookup(float x) const {
    // While a rebuild is under way the table is partly stale, so the exact formula is used
    // instead. Levels above 1.0 lie past the table's end.
    if (FCurveDirty || x > 1.0f) return Formula(x);
    return Interpolate([this](int n) { return FCurve[static_cast<std::size_t>(n)]; }, x);
  }

  // Each block first adds up to n entries to a pending rebuild; at 512 frames a full rebuild of
  // 40002 entries takes 79 blocks, all served by the formula. Linked, both channels share the
  // channel-0 smoother on the mean of the two key magnitudes. Unlinked, each key drives its own
  // smoother and meter.
  void ProcessStereo(float* B1, float* B2, const float* K1, const float* K2, int n) {
    if (n <= 0) return;
    if (FCurveDirty) BuildCurve(n);
    for (int i = 0; i < n; ++i) {
      float g2 = 0.0f;
      float x = 0.0f;
      if (!FStereoLink) {
        x = static_cast<float>(std::fabs(static_cast<double>(K2[i])) + 1e-20);
        g2 = Apply(1, Smooth(1, Lookup(x)), false);
        x = static_cast<float>(std::fabs(static_cast<double>(K1[i])) + 1e-20);
      } else {
        x = static_cast<float>((std::fabs(static_cast<double>(K1[i])) + std::fabs(static_cast<double>(K2[i]))) * 0.5 +
                               1e-20);
      }
      const float g1 = Apply(0, Smooth(0, Lookup(x)), false);
      B1[i] = B1[i] * g1;
      B2[i] = B2[i] * (FStereoLink ? g1 : g2);
    }
  }

  // Mono runs the channel-0 smoother and writes its reading to both meters.
  void ProcessMono(float* B, const float* K, int n) {
    if (n <= 0) return;
    if (FCurveDirty) BuildCurve(n);
    for (int i = 0; i < n; ++i) {
      const float x = static_cast<float>(std::fabs(static_cast<double>(K[i])) + 1e-20);
      B[i] = B[i] * Apply(0, Smooth(0, Lookup(x)), true);
    }
  }

  // Returns the meters gathered since the last read, then restarts them at a value any gain
  // passes: 1 when ducking, where they keep the lowest gain, else 0, where they keep the highest.
  // When linked, only meter 0 is updated, so it is copied to meter 1 first.
  void ReadGainMeters(float* Gains) {
    if (FStereoLink) FMeter[1] = FMeter[0];
    Gains[0] = FMeter[0];
    Gains[1] = FMeter[1];
    FMeter[0] = FMeter[1] = FDucking ? 1.0f : 0.0f;
  }

  float Envelope(int c) const { return FEnvelope[c]; }
  float HoldStage(int c, int s) const { return FHold_[c][s]; }
  bool CurveDirty() const { return FCurveDirty; }
  int CurveIndex() const { return FCurveIndex; }
  float CurveEntry(int i) const { return FCurve[static_cast<std::size_t>(i)]; }

 private:
  void UpdateCoefs() {
    FAttackCoef = Coef(FAttack, FSampleRate);
    // The hold stages use an eighth of the hold time. The default 0.25 s gives 0.03125 s, which is
    // a coefficient of about 7.25e-4 at 44100 Hz.
    FHoldCoef = Coef(FHold * 0.125f, FSampleRate);
    FDecayCoef = Coef(FDecay, FSampleRate);
  }
  void Invalidate() {
    // Going back to index -1 restarts a rebuild even when one is midway, so no entry from the old
    // settings survives.
    FCurveIndex = -1;
    FCurveDirty = true;
  }
  void BuildCurve(int Count) {
    // Continues from FCurveIndex for at most Count entries; from -1 with Count 512 it writes
    // entries 0 to 511 and stops at index 511. Only once entry 40001 is written does the table
    // count as clean.
    while (FCurveIndex < 40001 && Count > 0) {
      ++FCurveIndex;
      FCurve[static_cast<std::size_t>(FCurveIndex)] = Formula(EntryLevel(FCurveIndex));
      --Count;
    }
    if (FCurveIndex == 40001) {
      FCurveIndex = -1;
      FCurveDirty = false;
    }
  }
  static float Blend(float From, float To, float Coef) {
    // The difference and the product are worked in double and rounded once to float.
    return static_cast<float>(static_cast<double>(From) +
                              (static_cast<double>(To) - static_cast<double>(From)) * static_cast<double>(Coef));
  }
  // One smoothing step; where it would round to no change short of its target, the next float
  // towards the target instead.
  static float Step(float From, float To, float Coef) {
    const float next = Blend(From, To, Coef);
    // Take From 1.0, To 0.0 and a coefficient of 1e-9: the blend gives 1 - 1e-9, which rounds back
    // to 1.0f. The step then moves to 0.99999994 instead, so a slow coefficient cannot stall short
    // of its target.
    return next == From && To != From ? std::nextafter(From, To) : next;
  }
  float Smooth(int c, float g) {
    // A curve gain in [0, 1] becomes h in [1, 2].
    float h = static_cast<float>(static_cast<double>(g) + 1.0);
    // Each stage jumps straight up to a rising input but falls toward a lower one at the hold
    // rate, and passes its value to the next stage. A peak is therefore held through ten decays
    // before the envelope sees the drop.
    for (float& stage : FHold_[c]) {
      if (h >= stage) {
        stage = h;
      } else {
        stage = Step(stage, h, FHoldCoef);
      }
      h = stage;
    }
    // Rising or equal targets use the attack coefficient, and falling ones use the decay
    // coefficient.
    FEnvelope[c] = Step(FEnvelope[c], h, h >= FEnvelope[c] ? FAttackCoef : FDecayCoef);
    return static_cast<float>(static_cast<double>(FEnvelope[c]) - 1.0);
  }
  float Apply(int c, float g, bool BothMeters) {
    // Range is the floor of the output gain: with range 0.01, gain 0 maps to 0.01 and gain 1 stays
    // 1. Ducking first inverts the gain, so an open gate (1) gives 0.01 and a closed one gives 1.
    const double range = static_cast<double>(FRange);
    if (FDucking) {
      g = static_cast<float>(1.0 - static_cast<double>(g));
      g = static_cast<float>((1.0 - range) * static_cast<double>(g) + range);
      // The ducking meter keeps the deepest gain; the other branch keeps the highest.
      if (g < FMeter[c]) {
        FMeter[c] = g;
        if (BothMeters) FMeter[1] = g;
      }
    } else {
      g = static_cast<float>((1.0 - range) * static_cast<double>(g) + range);
      if (g > FMeter[c]) {
        FMeter[c] = g;
        if (BothMeters) FMeter[1] = g;
      }
    }
    return g;
  }

  float FSampleRate;
  float FThreshold = 1.0f, FAttack = 0.0001f, FHold = 0.25f, FDecay = 0.001f;
  bool FDucking = false;
  float FRange = 0.01f, FKnee = 3.0f, FRatio = 4.0f;
  bool FStereoLink = true;
  float FAttackCoef = 0, FHoldCoef = 0, FDecayCoef = 0;
  float FEnvelope[2] = {};
  // Ten hold stages per channel, in cascade order.
  float FHold_[2][10] = {};
  // Matches the default knee of 3.
  float FKneeExponent = static_cast<float>(6.02 / 3.0);
  float FMeter[2] = {};
  std::vector<float> FCurve;
  bool FCurveDirty = false;
  // Last entry written by a pending rebuild, or -1 when no rebuild is pending.
  int FCurveIndex = -1;
};

// Deterministic generator for test signals.
class TSignal {
 public:
  explicit TSignal(std::uint32_t Seed) : FState(Seed) {}

  // Uniform in [-1, 1).
  float Uniform() {
    // Linear congruential step modulo 2^32, which comes from the wrap of the unsigned arithmetic.
    FState = FState * 1664525u + 1013904223u;
    // The top 24 bits (0 to 16777215) divided by 2^23 fall in [0, 2); subtracting one gives [-1,
    // 1).
    return static_cast<float>(static_cast<double>(FState >> 8) / 8388608.0 - 1.0);
  }

  // A noise floor around -80 dBFS with bursts that rise, hold and fall, some of them above full
  // scale; Period sets how often the bursts come.
  std::vector<float> NoiseWithBursts(int Frames, int Period, float Peak) {
    std::vector<float> out(static_cast<std::size_t>(Frames));
    for (int i = 0; i < Frames; ++i) {
      // The first third of each period is a burst whose envelope is half a sine, peaking at Peak
      // mid-burst. With Period 1000, bursts last 333 frames and peak near frame 166. The rest of
      // the period stays at 1e-4.
      const int phase = i % Period;
      const int burstLength = Period / 3;
      float level = 1e-4f;
      if (phase < burstLength) {
        const double shape = std::sin(3.14159265358979 * phase / burstLength);
        level = static_cast<float>(static_cast<double>(Peak) * shape);
      }
      // Each sample is uniform noise scaled by the envelope, so burst samples reach up to about
      // Peak in magnitude. That goes beyond full scale when Peak is above 1.
      out[static_cast<std::size_t>(i)] = level * Uniform();
    }
    return out;
  }

 private:
  std::uint32_t FState;
};

}  // namespace gate_test
