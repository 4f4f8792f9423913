// Inner loops of the downward expander gate: the curve formula and table lookup with the key
// detector, the hold cascade with the attack/decay smoother, and the range/ducking mapping.
//
// Private to DownwardExpanderGate.cpp; kept apart so that the class file stays about the
// control surface. A block is processed in three passes over chunks of samples:
//   1. key levels and curve gains for the chunk (independent per sample, so vectorised);
//   2. the hold cascade and the envelope (a recursion, see THoldCascade);
//   3. range, ducking, meter extreme and the multiplication of the audio (vectorised).
// Every pass performs exactly the gate's per-sample operations and roundings, so the
// results are bit-identical to a plain sample-by-sample evaluation.
#pragma once

#if !defined(__GNUC__)
#error "The gate kernels use the GCC/Clang vector extensions."
#endif

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

#include "dsp/GateKernelsX86.h"

// The detector's helpers are forced inline so that, called from the AVX2 cascade kernel, they
// are compiled into its loop with its instruction set instead of being called per group of
// samples (a call from that kernel saves and restores all its vector registers).
#define ZUL5_INLINE inline __attribute__((always_inline))

namespace gate_kernels {

typedef double TPair __attribute__((vector_size(16)));
typedef double TQuadD __attribute__((vector_size(32)));
typedef float TQuad __attribute__((vector_size(16)));
typedef std::int32_t TQuadI __attribute__((vector_size(16)));

constexpr int kHoldStages = 10;
// Offset added to every key level so that silence still has a finite logarithm.
constexpr double kKeyOffset = 1e-20;
// The key level of silence: 0 + 1e-20 rounded to float.
inline const float kSilentLevel = static_cast<float>(kKeyOffset);
constexpr float kTableScale = 40000.0f;

ZUL5_INLINE TQuad LoadQuad(const float* p) {
  TQuad v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

ZUL5_INLINE void StoreQuad(float* p, TQuad v) { std::memcpy(p, &v, sizeof v); }

ZUL5_INLINE TQuad Broadcast(float v) { return TQuad{v, v, v, v}; }

ZUL5_INLINE TQuad Abs(TQuad v) { return std::bit_cast<TQuad>(std::bit_cast<TQuadI>(v) & 0x7fffffff); }

inline double RoundToFloat(double Value) { return static_cast<double>(static_cast<float>(Value)); }

// Key level of table entry Index.
inline float CurveEntryLevel(std::int32_t Index) {
  return static_cast<float>(static_cast<double>(Index) / 40000.0 + kKeyOffset);
}

// ln of every entry's key level. The levels never change, so the logarithms are computed once
// per process (on first use, by the first gate's constructor) and shared by all gates.
inline const double* CurveEntryLogs() {
  struct TLogs {
    double Values[40002];
    TLogs() {
      for (std::int32_t i = 0; i < 40002; ++i) Values[i] = std::log(static_cast<double>(CurveEntryLevel(i)));
    }
  };
  static const TLogs logs;
  return logs.Values;
}

// Keeps a non-finite level out of the curve: NaN counts as silence, infinity as full scale.
// Finite levels pass unchanged (a finite level is never below the silent level).
inline float SanitizeLevel(float Level) {
  const float bounded = Level == std::numeric_limits<float>::infinity() ? 1.0f : Level;
  return bounded >= kSilentLevel ? bounded : kSilentLevel;
}

inline float KeyLevel(float Key) {
  return SanitizeLevel(static_cast<float>(std::fabs(static_cast<double>(Key)) + kKeyOffset));
}

inline float LinkedKeyLevel(float Key1, float Key2) {
  const double sum = std::fabs(static_cast<double>(Key1)) + std::fabs(static_cast<double>(Key2));
  return SanitizeLevel(static_cast<float>(sum * 0.5 + kKeyOffset));
}

// Hold-stage input for a curve gain: gain + 1 (the float sum is the double sum rounded to
// float, since double holds more than twice float's precision).
inline float HoldInput(float Gain) { return Gain + 1.0f; }

// The soft-knee expander curve g(x) = (1 + (T/x)^(k(R-1)))^(-1/k), evaluated in fixed
// steps: L = (1-R) ln T + R ln x rounded to float, A = e^L, B = e^(Lk), C = e^(k ln x),
// E = e^(ln(B+C)/k), g = A/E rounded to float.
class TCurveShape {
 public:
  TCurveShape(float Threshold, float Ratio, float KneeExponent)
      : TCurveShape(ThresholdTerm(Threshold, Ratio), Ratio, KneeExponent) {}
  // With (1 - R) ln T already at hand (the gate keeps it from its setters).
  TCurveShape(double ThresholdTerm, float Ratio, float KneeExponent)
      : FThresholdTerm(ThresholdTerm), FRatio(Ratio), FExponent(KneeExponent) {}

  // (1 - R) ln T, kept in double.
  static double ThresholdTerm(float Threshold, float Ratio) {
    return (1.0 - static_cast<double>(Ratio)) * std::log(static_cast<double>(Threshold));
  }

  float Gain(float x) const { return GainOfLog(std::log(static_cast<double>(x))); }

  // The gain for a key level whose natural logarithm is lnX.
  float GainOfLog(double lnX) const {
    const double level = static_cast<float>(FThresholdTerm + FRatio * lnX);
    const double a = std::exp(level);
    const double b = std::exp(level * FExponent);
    const double c = std::exp(lnX * FExponent);
    const double sum = b + c;
    if (sum > 0.0 && sum < kHuge && a < kHuge) [[likely]] {
      return static_cast<float>(a / std::exp(std::log(sum) / FExponent));
    }
    return OutOfRangeGain(level, lnX);
  }

 private:
  static constexpr double kHuge = std::numeric_limits<double>::max();

  // Keys far above full scale overflow B in double (the gate would shut on a loud key) and
  // extreme exponents can underflow B + C; the same value computed in the log domain.
  float OutOfRangeGain(double Level, double LnX) const {
    const double lnB = Level * FExponent;
    const double lnC = LnX * FExponent;
    const double larger = lnB > lnC ? lnB : lnC;
    const double lnSum = larger + std::log1p(std::exp(-std::fabs(lnB - lnC)));
    return static_cast<float>(std::exp(Level - lnSum / FExponent));
  }

  double FThresholdTerm;
  double FRatio;
  double FExponent;
};

// Key levels beyond which the formula's hold-stage input (gain + 1) is known without it: 2.0
// at or above Loud, 1.0 at or below Quiet. Only for levels up to full scale (x <= 1).
//
// Why the bounds hold. Write u = ln x - ln T and L for the computed level. Exactly,
// g = (1 + e^(k (ln x - L)))^(-1/k). Every step of the evaluation after the float rounding of
// L is a double operation within about an ulp (2^-52); with |L| <= 500 and k <= 6.02 the
// arguments of the exponentials stay within a few thousand, so the computed quotient is g
// times (1 + eta) with |eta| < 2^-36. The rounding of L to float moves it by at most
// |L| 2^-23 (one float step, allowing for a last-bit error of ln x), which is below 1e-4 in
// these ranges. For x in [1e-20, 1] and parameters in their ranges (T in [1e-4, 1], R in
// [1, 10], k in [1, 6.02]), |L| <= 500, and A = e^L and C = e^(k ln x) are normal doubles;
// far below the threshold B = e^(Lk) may underflow, which only leaves C as the lower bound of
// the sum that the second case uses.
//  - Above the threshold, ln x - L = -(R - 1) u. With d = e^(-k (R - 1) u), (1 + d)^(-1/k) lies
//    in [1 - d/k, 1]. The quotient rounds to 1.0f if it lies in [1 - 2^-25, 1 + 2^-24], which
//    holds when d/k (times e^(k 1e-4) < 2 for L's rounding) plus eta stays below 2^-25: so
//    whenever d <= k 2^-27, that is k (R - 1) u >= 27 ln 2 - ln k.
//  - Below it, with v = -u, g <= e^(-(R - 1) v) e^(1e-4) (1 + eta) (the sum in the root is at
//    least its second term). Gain + 1 rounds to 1.0f when g <= 2^-24: whenever
//    (R - 1) v >= 24 ln 2 + 0.01.
// The limits are computed in double from T and a factor that depends on R and k alone, and
// moved a millionth further out before their rounding to float, far more than those
// computations can be off.
class TCurveBounds {
 public:
  // No shortcut: every level goes through the formula.
  TCurveBounds() = default;
  TCurveBounds(float Loud, float Quiet) : FLoud(Loud), FQuiet(Quiet) {}

  // The factors e^(umin) and e^(-vmin) for a ratio and knee exponent; zero where there is no
  // bound (a ratio of 1, or values outside their ranges).
  static double LoudFactor(float Ratio, float KneeExponent) {
    const double r = Ratio;
    const double k = KneeExponent;
    if (!Expands(r, k)) return 0.0;
    return std::exp((27.0 * kLn2 - std::log(k)) / (k * (r - 1.0))) * (1.0 + kMargin);
  }
  static double QuietFactor(float Ratio, float KneeExponent) {
    const double r = Ratio;
    if (!Expands(r, KneeExponent)) return 0.0;
    return std::exp(-(24.0 * kLn2 + 0.01) / (r - 1.0)) * (1.0 - kMargin);
  }

  TCurveBounds(float Threshold, double LoudFactorValue, double QuietFactorValue) {
    const double t = Threshold;
    if (!(t >= 1e-4 && t <= 1.0)) return;
    if (LoudFactorValue > 0.0) {
      const double loud = t * LoudFactorValue;
      FLoud = loud <= 1.0 ? NextUp(static_cast<float>(loud)) : kNoLoud;
    }
    if (QuietFactorValue > 0.0) FQuiet = NextDown(static_cast<float>(t * QuietFactorValue));
  }

  float Loud() const { return FLoud; }
  float Quiet() const { return FQuiet; }

  // The hold-stage input for level x if a bound gives it, else 0 (no input is 0).
  float KnownInput(float x) const {
    if (x >= FLoud && x <= 1.0f) return 2.0f;
    if (x <= FQuiet) return 1.0f;
    return 0.0f;
  }

 private:
  // A ratio above 1 and the ratio and knee exponent within the ranges the bounds hold for.
  static bool Expands(double Ratio, double KneeExponent) {
    return Ratio > 1.0 && Ratio <= 10.0 && KneeExponent >= 1.0 && KneeExponent <= 6.03;
  }

  // The float after or before a positive finite one (std::nextafter's result, without a call:
  // the limits change with every frame of a threshold glide).
  static float NextUp(float Value) { return std::bit_cast<float>(std::bit_cast<std::uint32_t>(Value) + 1u); }
  static float NextDown(float Value) {
    return Value > 0.0f ? std::bit_cast<float>(std::bit_cast<std::uint32_t>(Value) - 1u) : -1.0f;
  }

  static constexpr double kLn2 = 0.69314718055994530942;
  static constexpr double kMargin = 1e-6;
  static constexpr float kNoLoud = 2.0f;  // above every level it is asked about
  float FLoud = kNoLoud;
  float FQuiet = -1.0f;
};

// Curve lookup in the table, or through the formula while the table is being rebuilt and for
// levels above full scale; and the hold-stage inputs (curve gain + 1) of a chunk of keys.
class TCurveReader {
 public:
  // QuietKey: see QuietKeyLimit; negative while the table is not valid.
  TCurveReader(const float* Table, bool TableValid, const TCurveShape& Shape, float QuietKey,
               const TCurveBounds& Bounds = TCurveBounds())
      : FTable(Table), FTableValid(TableValid), FShape(Shape), FQuietKey(TableValid ? QuietKey : -1.0f),
        FBounds(Bounds) {}

  // The largest key magnitude whose hold-stage input is surely 1.0 (curve gain + 1 rounds to
  // 1.0), or -1 if there is none. Below the position of the last of the leading entries whose
  // gain + 1 is 1.0, the lookup interpolates between two such entries, and the result lies
  // between them (adding 1 and rounding keeps the order). Into the next segment it may go as
  // far as the interpolated gain stays below half of 2^-24, the largest gain that adds to 1.0:
  // the margin covers the roundings of the interpolation. The detector's level never exceeds
  // that of the largest key magnitude (a linked level is a mean); a NaN or infinite key never
  // passes the comparison.
  static float QuietKeyLimit(const float* Table) {
    std::int32_t quiet = 0;  // leading entries whose gain + 1 is 1.0
    while (quiet < 40001 && HoldInput(Table[quiet]) == 1.0f) ++quiet;
    if (quiet == 0) return -1.0f;
    const double last = static_cast<double>(Table[quiet - 1]);
    const double next = static_cast<double>(Table[quiet]);
    constexpr double kLargestQuietGain = 1.0 / 16777216.0;  // 2^-24
    // How far into the segment after the last quiet entry; short of it if the next entry is not
    // finite (the interpolation would multiply it even by a fraction of zero).
    double into = std::isfinite(next) ? 0.0 : -0.5;
    if (quiet < 40001 && last >= 0.0 && std::isfinite(next) && next > last) {
      into = std::min(0.5, 0.5 * (kLargestQuietGain - last) / (next - last));
    }
    const double position = static_cast<double>(quiet - 1) + into;
    if (position < 0.0) return -1.0f;
    if (position > 39999.0) return -1.0f;  // keep to levels the table covers
    float key = static_cast<float>(position / static_cast<double>(kTableScale));
    const auto keyPosition = [](float Key) {
      return static_cast<double>(static_cast<float>(static_cast<double>(Key) + kKeyOffset) * kTableScale);
    };
    while (key > 0.0f && keyPosition(key) > position) key = std::nextafter(key, 0.0f);
    return key;
  }

  // How many leading frames of Count have keys no larger in magnitude than the quiet limit.
  std::int32_t QuietFrames(const float* Key1, const float* Key2, std::int32_t Count) const {
    const TQuad limit = Broadcast(FQuietKey);
    std::int32_t i = 0;
    for (; i + 4 <= Count; i += 4) {
      const TQuadI quiet = (Abs(LoadQuad(Key1 + i)) <= limit) & (Abs(LoadQuad(Key2 + i)) <= limit);
      if ((quiet[0] & quiet[1] & quiet[2] & quiet[3]) == 0) break;
    }
    while (i < Count && std::fabs(Key1[i]) <= FQuietKey && std::fabs(Key2[i]) <= FQuietKey) ++i;
    return i;
  }

  float Gain(float x) const {
    if (!FTableValid || x > 1.0f) {
      return FShape.Gain(x);
    }
    return TableGain(x);
  }

  // The hold-stage input for level x: HoldInput(Gain(x)), where the formula applies without
  // evaluating it if the bounds give the result.
  float Input(float x) const {
    if (!FTableValid) {
      const float known = FBounds.KnownInput(x);
      if (known != 0.0f) return known;
    }
    return HoldInput(Gain(x));
  }

  // Hold-stage inputs for a self-keyed channel. Returns true when every input lies in [1, 2]
  // (curve gains in [0, 1]), which the fast hold cascade relies on.
  ZUL5_INLINE bool HoldInputs(const float* Key, float* Inputs, std::int32_t Count) const {
    const auto quadLevels = [Key](std::int32_t i) __attribute__((always_inline)) {
      const TQuadD magnitude = __builtin_convertvector(Abs(LoadQuad(Key + i)), TQuadD);
      return __builtin_convertvector(magnitude + kKeyOffset, TQuad);
    };
    const auto level = [Key](std::int32_t i) { return KeyLevel(Key[i]); };
    return FillInputs(Inputs, Count, quadLevels, level);
  }

  // Hold-stage inputs for linked channels: the detector reads the mean of both keys.
  ZUL5_INLINE bool LinkedHoldInputs(const float* Key1, const float* Key2, float* Inputs,
                                    std::int32_t Count) const {
    const auto quadLevels = [Key1, Key2](std::int32_t i) __attribute__((always_inline)) {
      const TQuadD sum = __builtin_convertvector(Abs(LoadQuad(Key1 + i)), TQuadD) +
                         __builtin_convertvector(Abs(LoadQuad(Key2 + i)), TQuadD);
      return __builtin_convertvector(sum * 0.5 + kKeyOffset, TQuad);
    };
    const auto level = [Key1, Key2](std::int32_t i) { return LinkedKeyLevel(Key1[i], Key2[i]); };
    return FillInputs(Inputs, Count, quadLevels, level);
  }

 private:
  // Four levels per step where the table applies; single samples for the tail, for groups
  // with a level above full scale or non-finite, and for the whole chunk while the curve is
  // being rebuilt.
  template <typename TQuadLevels, typename TLevel>
  ZUL5_INLINE bool FillInputs(float* Inputs, std::int32_t Count, TQuadLevels QuadLevels,
                  TLevel Level) const {
    TQuadI outOfRange = {0, 0, 0, 0};
    std::int32_t i = 0;
    if (FTableValid) {
      for (; i + 4 <= Count; i += 4) {
        const TQuad raw = QuadLevels(i);
        // Also true for NaN and infinity, which the single-sample path sanitises.
        const TQuadI special = ~((raw <= Broadcast(1.0f)) & (raw >= Broadcast(kSilentLevel)));
        TQuad inputs;
        if (!IsAnySet(special)) [[likely]] {
          inputs = TableGains(raw) + 1.0f;
        } else {
          for (int j = 0; j < 4; ++j) {
            inputs[j] = Input(Level(i + j));
          }
        }
        outOfRange |= ~((inputs >= Broadcast(1.0f)) & (inputs <= Broadcast(2.0f)));
        StoreQuad(Inputs + i, inputs);
      }
    }
    bool inRange = !IsAnySet(outOfRange);
    for (; i < Count; ++i) {
      Inputs[i] = Input(Level(i));
      inRange = inRange && Inputs[i] >= 1.0f && Inputs[i] <= 2.0f;
    }
    return inRange;
  }

  template <typename TMask>
  ZUL5_INLINE static bool IsAnySet(TMask Mask) {
    return (Mask[0] | Mask[1] | Mask[2] | Mask[3]) != 0;
  }

  // Linear interpolation between the two entries around x; 1e-20 <= x <= 1 keeps the index
  // within 0..40000.
  float TableGain(float x) const {
    const float position = x * kTableScale;
    const std::int32_t index = static_cast<std::int32_t>(position);
    const float fraction = position - static_cast<float>(index);
    return static_cast<float>((1.0 - static_cast<double>(fraction)) * static_cast<double>(FTable[index]) +
                              static_cast<double>(fraction) * static_cast<double>(FTable[index + 1]));
  }

  ZUL5_INLINE TQuad TableGains(TQuad x) const {
    const TQuad position = x * kTableScale;
    const TQuadI index = __builtin_convertvector(position, TQuadI);
    const TQuadD fraction = __builtin_convertvector(position - __builtin_convertvector(index, TQuad), TQuadD);
    const TQuad left = {FTable[index[0]], FTable[index[1]], FTable[index[2]], FTable[index[3]]};
    const TQuad right = {FTable[index[0] + 1], FTable[index[1] + 1], FTable[index[2] + 1],
                         FTable[index[3] + 1]};
    const TQuadD gain = (1.0 - fraction) * __builtin_convertvector(left, TQuadD) +
                        fraction * __builtin_convertvector(right, TQuadD);
    return __builtin_convertvector(gain, TQuad);
  }

  const float* FTable;
  bool FTableValid;
  TCurveShape FShape;
  float FQuietKey;
  TCurveBounds FBounds;
};

// Per-block constants of the smoother and of the range/ducking mapping.
struct TSmootherSettings {
  TSmootherSettings(float HoldCoef, float AttackCoef, float DecayCoef, float RangeGain,
                    bool DuckingOn)
      : Hold(HoldCoef),
        Attack(AttackCoef),
        Decay(DecayCoef),
        Range(RangeGain),
        OneMinusRange(1.0 - static_cast<double>(RangeGain)),
        Ducking(DuckingOn) {}

  double Hold;
  double Attack;
  double Decay;
  double Range;
  double OneMinusRange;
  bool Ducking;
};

// Whether Count coefficients all lie in (0, 1], as the cascade's fast path needs them (false
// for NaN); four at a time.
inline bool AreUnitCoefs(const float* Coefs, std::int32_t Count) {
  TQuadI valid = {-1, -1, -1, -1};
  std::int32_t i = 0;
  for (; i + 4 <= Count; i += 4) {
    const TQuad coefs = LoadQuad(Coefs + i);
    valid &= (coefs > Broadcast(0.0f)) & (coefs <= Broadcast(1.0f));
  }
  bool result = (valid[0] & valid[1] & valid[2] & valid[3]) != 0;
  for (; i < Count; ++i) result = result && Coefs[i] > 0.0f && Coefs[i] <= 1.0f;
  return result;
}

// One channel's hold stages and envelope (stored as gain + 1), loaded from the gate for a
// block and stored back at its end.
//
// Stage s of a sample needs stage s-1 of the same sample and stage s of the previous sample.
// Evaluated sample by sample, that is a chain of ten dependent multiply-add-round steps per
// sample. Here the cascade runs as a wavefront instead: in step t, stage s works on sample
// t - s, so the ten stages of one step are independent and run side by side in vector lanes,
// and sample t leaves stage 9 in step t + 9. In the portable version register j holds stages
// j and j + 5, so stage s finds its input (stage s-1 of the previous step) in the same lane of
// register j - 1; only register 0 needs a shuffle (the new sample and stage 4).
//
// The usual case runs a fast path: values in [1, 2] allow a cheaper rounding to float, and
// coefficients in [0, 1] allow the rising/falling choices to be made with max and min. Any
// other case (reachable only with settings outside their ranges) runs the plain arithmetic.
class THoldCascade {
 public:
  // Automatic takes the fastest kernel this processor runs; Avx2 keeps to AVX2 (or the
  // portable kernel without it) on a processor with AVX-512; Portable keeps to the baseline
  // instruction set. The latter two let tests check every kernel on any machine.
  enum class TKernel { Automatic, Avx2, Portable };

  THoldCascade(float Envelope, const float* Stages, TKernel Kernel = TKernel::Automatic)
      : FEnvelope(Envelope), FIsa(IsaFor(Kernel)) {
    for (int s = 0; s < kHoldStages; ++s) {
      FStages[s] = Stages[s];
    }
  }

  void Store(float& Envelope, float* Stages) const {
    Envelope = static_cast<float>(FEnvelope);
    for (int s = 0; s < kHoldStages; ++s) {
      Stages[s] = static_cast<float>(FStages[s]);
    }
  }

  // Turns Work[0..Count) from hold-stage inputs into envelope values (gain + 1). InputsInRange
  // tells that all inputs lie in [1, 2].
  void Run(const TSmootherSettings& Settings, float* Work, std::int32_t Count, bool InputsInRange) {
    if (!(InputsInRange && IsFastPathValid(Settings))) [[unlikely]] {
      RunBlock<false, false>(Settings, Work, Count);
      return;
    }
    const bool attackFaster = Settings.Attack >= Settings.Decay;
    if (Count <= kSequentialFrames) {
      // One-sample blocks (while a parameter glides): the wavefront's start and end would
      // cost more than the samples themselves.
      const bool ran = WithX86Kernel([&](auto Kernel) {
        decltype(Kernel)::RunSequential(FStages, FEnvelope, Settings.Hold, Settings.Attack, Settings.Decay, Work,
                                        Count);
      });
      if (ran) return;
      if (attackFaster) {
        RunSequential<true>(Settings, Work, Count);
      } else {
        RunSequential<false>(Settings, Work, Count);
      }
      return;
    }
    const bool ran = WithX86Kernel([&](auto Kernel) {
      const auto ready = [](std::int32_t, std::int32_t) { return true; };
      decltype(Kernel)::RunHoldCascade(FStages, FEnvelope, Settings.Hold, Settings.Attack, Settings.Decay, Work,
                                       Count, ready);
    });
    if (ran) return;
    if (attackFaster) {
      RunBlock<true, true>(Settings, Work, Count);
    } else {
      RunBlock<true, false>(Settings, Work, Count);
    }
  }

  // Run frame by frame, frame i with the settings SettingsOf(i) gives (while they change from
  // one frame to the next): the same results as Run(SettingsOf(i), Work + i, 1, ...) for each
  // frame in turn, without the set-up of a call per frame. Every kernel's one-frame run gives
  // the bits of the plain sequential order, which this takes.
  template <typename TSettingsOf>
  void RunFrames(const TSettingsOf& SettingsOf, float* Work, std::int32_t Count) {
    bool statesValid = AreStatesValid();
    for (std::int32_t i = 0; i < Count; ++i) {
      const TSmootherSettings settings = SettingsOf(i);
      const bool fast = statesValid && IsUnit(Work[i], 1.0) && AreCoefsValid(settings);
      if (!fast) [[unlikely]] {
        RunBlock<false, false>(settings, Work + i, 1);
        statesValid = AreStatesValid();
      } else if (settings.Attack >= settings.Decay) {
        RunSequential<true>(settings, Work + i, 1);
      } else {
        RunSequential<false>(settings, Work + i, 1);
      }
    }
  }

  // RunFrames where the hold coefficient stays and only the attack and decay coefficients
  // change, with the inputs produced by Produce(First, Count) as in RunProducing: where the fast
  // path holds throughout, the chosen kernel's wavefront with each frame's smoother (every
  // kernel gives the bits of the plain order), producing the inputs inside its loop where it
  // can.
  // CoefsValid tells that every frame's coefficients lie in (0, 1] (see AreUnitCoefs).
  template <typename TSettingsOf, typename TProduce>
  void RunFramesSmootherChanging(const TSettingsOf& SettingsOf, float* Work, std::int32_t Count, bool CoefsValid,
                                 TProduce&& Produce) {
    const bool fast = CoefsValid && AreStatesValid();
    const double hold = SettingsOf(0).Hold;
    const auto attackDecayOf = [&SettingsOf](std::int32_t Frame) __attribute__((always_inline)) {
      const TSmootherSettings settings = SettingsOf(Frame);
      return std::pair<double, double>(settings.Attack, settings.Decay);
    };
    if (fast) {
      double stages[kHoldStages];
      for (int s = 0; s < kHoldStages; ++s) stages[s] = FStages[s];
      double envelope = FEnvelope;
      bool valid = false;
      WithX86Kernel([&](auto Kernel) {
        valid = decltype(Kernel)::RunHoldCascadeFrames(stages, envelope, hold, attackDecayOf, Work, Count, Produce);
      });
      if (valid) {
        for (int s = 0; s < kHoldStages; ++s) FStages[s] = stages[s];
        FEnvelope = envelope;
        return;
      }
    }
    // Not run, or an input out of range: the inputs again, then the plain order or the
    // portable wavefront.
    if (!(Produce(0, Count) && fast)) {
      RunFrames(SettingsOf, Work, Count);
      return;
    }
    RunWavefront<true>(hold, Work, Count,
                       [&SettingsOf](std::int32_t Frame, double Held, double Envelope) __attribute__((always_inline)) {
                         const TSmootherSettings settings = SettingsOf(Frame);
                         return settings.Attack >= settings.Decay ? Smooth<true, true>(Held, Envelope, settings)
                                                                  : Smooth<true, false>(Held, Envelope, settings);
                       });
  }

  // Like Run, with the inputs produced by Produce(First, Count) inside the cascade's loop (see
  // RunHoldCascade in GateCascadeX86.inl). Answers false, with the state unchanged and Work to
  // be produced again, where that kernel does not apply: no AVX2, settings outside the fast
  // path, an input outside [1, 2], or the portable kernel chosen; the caller then produces the
  // inputs and calls Run.
  template <typename TProduce>
  bool RunProducing(const TSmootherSettings& Settings, float* Work, std::int32_t Count, TProduce&& Produce) {
    if (Count <= kSequentialFrames || FIsa == TIsa::Baseline || !IsFastPathValid(Settings)) return false;
    double stages[kHoldStages];
    for (int s = 0; s < kHoldStages; ++s) stages[s] = FStages[s];
    double envelope = FEnvelope;
    bool valid = false;
    WithX86Kernel([&](auto Kernel) {
      valid = decltype(Kernel)::RunHoldCascade(stages, envelope, Settings.Hold, Settings.Attack, Settings.Decay,
                                               Work, Count, Produce);
    });
    if (!valid) return false;
    for (int s = 0; s < kHoldStages; ++s) FStages[s] = stages[s];
    FEnvelope = envelope;
    return true;
  }

  // Settled: every stage and the envelope hold the same value v (once the gate has converged on
  // a steady key, say digital silence). An input of v then changes nothing: a stage takes an
  // input that is not below it at once, and the envelope's step (v - v) x attack is zero (for
  // a finite coefficient), so each such input is its own envelope value.
  bool IsSettled(const TSmootherSettings& Settings) const {
    bool settled = std::isfinite(Settings.Attack);
    for (double stage : FStages) settled = settled && stage == FEnvelope;
    return settled;
  }

  float SettledValue() const { return static_cast<float>(FEnvelope); }

  // How many leading inputs of Work[0..Count) equal the settled value; the cascade would leave
  // them as they are.
  std::int32_t SettledFrames(const float* Work, std::int32_t Count) const {
    const auto value = static_cast<float>(FEnvelope);
    std::int32_t i = 0;
    for (; i + 4 <= Count; i += 4) {
      const TQuadI differs = LoadQuad(Work + i) != Broadcast(value);
      if ((differs[0] | differs[1] | differs[2] | differs[3]) != 0) break;
    }
    while (i < Count && Work[i] == value) ++i;
    return i;
  }

 private:
  enum class TIsa { Baseline, Avx2, Avx512 };

  static TIsa IsaFor(TKernel Kernel) {
#if defined(ZUL5_GATE_KERNELS_X86)
    if (Kernel == TKernel::Portable || !dsp_cpu::HasAvx2Fma()) return TIsa::Baseline;
    return Kernel == TKernel::Automatic && dsp_cpu::HasAvx512Vl() ? TIsa::Avx512 : TIsa::Avx2;
#else
    (void)Kernel;
    return TIsa::Baseline;
#endif
  }

  // Calls Call with the chosen x86 kernel's type (see TCascadeKernel); false where the
  // portable kernel is chosen.
  template <typename TCall>
  bool WithX86Kernel(TCall&& Call) const {
#if defined(ZUL5_GATE_KERNELS_X86)
    if (FIsa == TIsa::Avx512) {
      Call(avx512::TCascadeKernel{});
      return true;
    }
    if (FIsa == TIsa::Avx2) {
      Call(avx2::TCascadeKernel{});
      return true;
    }
#else
    (void)Call;
#endif
    return false;
  }

  static constexpr int kRegisters = kHoldStages / 2;
  // Blocks up to this length run sample by sample, stage after stage.
  static constexpr std::int32_t kSequentialFrames = 3;
  static constexpr int kLag = kHoldStages - 1;
  // Adding and subtracting 1.5 * 2^29 rounds a double in [1, 2] to float precision (the
  // spacing of doubles near it is 2^-23, that of floats in [1, 2)), ties to even, as the
  // conversion to float does, but in two additions.
  static constexpr double kFloatRounder = 805306368.0;
  // The spacing of floats in [1, 2).
  static constexpr double kFloatStep = 1.0 / 8388608.0;

  // The fast path needs all values in [1, 2] (for the rounding above) and coefficients in
  // (0, 1], which keep every smoothed value between its two operands, in [1, 2], and make the
  // selections by max and min below exact; the AVX2 kernels' converging steps divide by them.
  // Time constants of any positive, finite length give such coefficients.
  bool IsFastPathValid(const TSmootherSettings& Settings) const { return AreStatesValid() && AreCoefsValid(Settings); }

  bool AreStatesValid() const {
    bool valid = IsUnit(FEnvelope, 1.0);
    for (double stage : FStages) {
      valid = valid && IsUnit(stage, 1.0);
    }
    return valid;
  }

  static bool AreCoefsValid(const TSmootherSettings& Settings) {
    return IsUnit(Settings.Hold, 0.0) && IsUnit(Settings.Attack, 0.0) && IsUnit(Settings.Decay, 0.0) &&
           Settings.Hold > 0.0 && Settings.Attack > 0.0 && Settings.Decay > 0.0;
  }

  // Value within [Low, Low + 1]; false for NaN.
  static bool IsUnit(double Value, double Low) { return Value >= Low && Value <= Low + 1.0; }

  template <bool Fast>
  static TPair RoundPair(TPair Value) {
    if constexpr (Fast) {
      const TPair rounder = {kFloatRounder, kFloatRounder};
      return (Value + rounder) - rounder;
    } else {
      typedef float TFloatPair __attribute__((vector_size(8)));
      return __builtin_convertvector(__builtin_convertvector(Value, TFloatPair), TPair);
    }
  }

  template <bool Fast>
  static double Round(double Value) {
    if constexpr (Fast) {
      return (Value + kFloatRounder) - kFloatRounder;
    } else {
      return RoundToFloat(Value);
    }
  }

  // Convergence: a smoothing step that rounds to no change while the value still differs from
  // its input moves the value to the next float towards the input instead, so that every stage
  // and the envelope reach their input exactly (otherwise each stalls where the step falls
  // below half a float step, and the gate never closes to its range). Any other step is kept.
  // This is the plain form, for values anywhere.
  static double Converged(double Value, double Next, double Input) {
    if (Next == Value && Input != Value) {
      return static_cast<double>(std::nextafter(static_cast<float>(Value), static_cast<float>(Input)));
    }
    return Next;
  }

  // One hold stage: a rising input is taken at once, a falling one approached by the hold
  // coefficient. With a coefficient in [0, 1] the approached value lies between stage and
  // input, so the larger of input and approached value is that choice. Within (1, 2] the float
  // below a stage is the stage less kFloatStep, so no larger value than that makes a falling
  // step converge (and leaves a rising one to the input).
  template <bool Fast>
  static TPair HoldStage(TPair Stage, TPair Input, TPair Coef) {
    const TPair approached = RoundPair<Fast>(Stage + (Input - Stage) * Coef);
    if constexpr (Fast) {
      const TPair below = Stage - kFloatStep;
      const TPair moved = approached < below ? approached : below;
      return moved > Input ? moved : Input;
    } else {
      TPair moved;
      for (int lane = 0; lane < 2; ++lane) moved[lane] = Converged(Stage[lane], approached[lane], Input[lane]);
      return Input >= Stage ? Input : moved;
    }
  }

  // The attack/decay smoother: attack coefficient when the held value is not below the
  // envelope, decay otherwise. The product with the larger (attack faster) or smaller
  // coefficient is exactly the one of the chosen coefficient. Converging, the result moves at
  // least one float step towards the held value: within [1, 2] no less than the smaller of
  // envelope + kFloatStep and the held value, and no more than the larger of envelope -
  // kFloatStep and the held value (both bounds are the held value itself when it does not lie
  // that way).
  template <bool Fast, bool AttackFaster>
  static double Smooth(double Held, double Envelope, const TSmootherSettings& Settings) {
    const double step = Held - Envelope;
    if constexpr (Fast) {
      const double attack = step * Settings.Attack;
      const double decay = step * Settings.Decay;
      double change;
      if constexpr (AttackFaster) {
        change = attack > decay ? attack : decay;
      } else {
        change = attack < decay ? attack : decay;
      }
      const double up = Envelope + kFloatStep < Held ? Envelope + kFloatStep : Held;
      const double down = Envelope - kFloatStep > Held ? Envelope - kFloatStep : Held;
      const double rounded = Round<true>(Envelope + change);
      const double raised = rounded > up ? rounded : up;
      return raised < down ? raised : down;
    } else {
      const double change = step * (Held >= Envelope ? Settings.Attack : Settings.Decay);
      return Converged(Envelope, Round<false>(Envelope + change), Held);
    }
  }

  // The plain order: each sample through the ten stages and the smoother (fast path).
  template <bool AttackFaster>
  void RunSequential(const TSmootherSettings& Settings, float* Work, std::int32_t Count) {
    for (std::int32_t i = 0; i < Count; ++i) {
      double held = static_cast<double>(Work[i]);
      for (double& stage : FStages) {
        const double approached = Round<true>(stage + (held - stage) * Settings.Hold);
        const double moved = approached < stage - kFloatStep ? approached : stage - kFloatStep;
        stage = moved > held ? moved : held;
        held = stage;
      }
      FEnvelope = Smooth<true, AttackFaster>(held, FEnvelope, Settings);
      Work[i] = static_cast<float>(FEnvelope);
    }
  }

  template <bool Fast, bool AttackFaster>
  void RunBlock(const TSmootherSettings& Settings, float* Work, std::int32_t Count) {
    RunWavefront<Fast>(Settings.Hold, Work, Count,
                       [&Settings](std::int32_t, double Held, double Envelope) __attribute__((always_inline)) {
                         return Smooth<Fast, AttackFaster>(Held, Envelope, Settings);
                       });
  }

  // The cascade's wavefront with hold coefficient Hold; SmoothFrame(i, held, envelope) gives
  // frame i's envelope value.
  template <bool Fast, typename TSmoothFrame>
  void RunWavefront(double Hold, float* Work, std::int32_t Count, const TSmoothFrame& SmoothFrame) {
    TPair stages[kRegisters];
    for (int j = 0; j < kRegisters; ++j) {
      stages[j] = TPair{FStages[j], FStages[j + kRegisters]};
    }
    const TPair coef = {Hold, Hold};
    double envelope = FEnvelope;

    // The first and last nine steps have idle lanes (samples before 0 or after Count - 1);
    // the others are full.
    std::int32_t step = 0;
    for (; step < kLag; ++step) {
      const double sample = step < Count ? static_cast<double>(Work[step]) : 1.0;
      AdvanceMasked<Fast>(stages, sample, coef, step, Count);
    }
    for (; step < Count; ++step) {
      Advance<Fast>(stages, static_cast<double>(Work[step]), coef);
      envelope = SmoothFrame(step - kLag, LastStage(stages), envelope);
      Work[step - kLag] = static_cast<float>(envelope);
    }
    for (; step < Count + kLag; ++step) {
      AdvanceMasked<Fast>(stages, 1.0, coef, step, Count);
      envelope = SmoothFrame(step - kLag, LastStage(stages), envelope);
      Work[step - kLag] = static_cast<float>(envelope);
    }

    for (int j = 0; j < kRegisters; ++j) {
      FStages[j] = stages[j][0];
      FStages[j + kRegisters] = stages[j][1];
    }
    FEnvelope = envelope;
  }

  static double LastStage(const TPair* Stages) { return Stages[kRegisters - 1][1]; }

  // Inputs of one step: stage j's and stage j+5's inputs are the outputs of stages j-1 and
  // j+4 of the previous step; register 0 takes the new sample and stage 4.
  template <bool Fast>
  static void Advance(TPair* Stages, double Sample, TPair Coef) {
    const TPair first = {Sample, Stages[kRegisters - 1][0]};
    for (int j = kRegisters - 1; j > 0; --j) {
      Stages[j] = HoldStage<Fast>(Stages[j], Stages[j - 1], Coef);
    }
    Stages[0] = HoldStage<Fast>(Stages[0], first, Coef);
  }

  // Advances only the stages whose sample (step - stage) lies within the block.
  template <bool Fast>
  static void AdvanceMasked(TPair* Stages, double Sample, TPair Coef, std::int32_t Step,
                            std::int32_t Count) {
    const double newest = static_cast<double>(Step);
    const double oldest = newest - static_cast<double>(Count);
    const TPair newestPair = {newest, newest};
    const TPair oldestPair = {oldest, oldest};
    const TPair first = {Sample, Stages[kRegisters - 1][0]};
    for (int j = kRegisters - 1; j >= 0; --j) {
      const TPair stageIndex = {static_cast<double>(j), static_cast<double>(j + kRegisters)};
      const auto active = (stageIndex <= newestPair) & (stageIndex > oldestPair);
      const TPair input = j > 0 ? Stages[j - 1] : first;
      Stages[j] = active ? HoldStage<Fast>(Stages[j], input, Coef) : Stages[j];
    }
  }

  double FStages[kHoldStages];
  double FEnvelope;
  TIsa FIsa;
};

// Turns envelope values (gain + 1) into the gains to apply: range, and the inversion when
// ducking; folds them into Extreme (the largest gain, or the smallest when ducking).
template <bool Ducking>
void MapGains(float* Work, std::int32_t Count, const TSmootherSettings& Settings, float& Extreme) {
  const auto map = [&Settings](TQuad envelope) {
    TQuad gain = envelope - 1.0f;  // exact for values in [1, 2]
    if constexpr (Ducking) {
      gain = 1.0f - gain;
    }
    const TQuadD mapped = Settings.OneMinusRange * __builtin_convertvector(gain, TQuadD) + Settings.Range;
    return __builtin_convertvector(mapped, TQuad);
  };
  TQuad extreme = Broadcast(Extreme);
  std::int32_t i = 0;
  for (; i + 4 <= Count; i += 4) {
    const TQuad gain = map(LoadQuad(Work + i));
    if constexpr (Ducking) {
      extreme = gain < extreme ? gain : extreme;
    } else {
      extreme = gain > extreme ? gain : extreme;
    }
    StoreQuad(Work + i, gain);
  }
  for (; i < Count; ++i) {
    const float gain = map(Broadcast(Work[i]))[0];
    if constexpr (Ducking) {
      extreme[0] = gain < extreme[0] ? gain : extreme[0];
    } else {
      extreme[0] = gain > extreme[0] ? gain : extreme[0];
    }
    Work[i] = gain;
  }
  for (int j = 0; j < 4; ++j) {
    if constexpr (Ducking) {
      Extreme = extreme[j] < Extreme ? extreme[j] : Extreme;
    } else {
      Extreme = extreme[j] > Extreme ? extreme[j] : Extreme;
    }
  }
}

// MapGains frame by frame, frame i with the range RangeOf(i) gives.
template <bool Ducking, typename TRangeOf>
void MapGainsFrames(float* Work, std::int32_t Count, const TRangeOf& RangeOf, float& Extreme) {
  for (std::int32_t i = 0; i < Count; ++i) {
    const double range = static_cast<double>(RangeOf(i));
    float gain = Work[i] - 1.0f;
    if constexpr (Ducking) gain = 1.0f - gain;
    const auto mapped = static_cast<float>((1.0 - range) * static_cast<double>(gain) + range);
    if constexpr (Ducking) {
      Extreme = mapped < Extreme ? mapped : Extreme;
    } else {
      Extreme = mapped > Extreme ? mapped : Extreme;
    }
    Work[i] = mapped;
  }
}

inline void MapGains(float* Work, std::int32_t Count, const TSmootherSettings& Settings,
                     float& Extreme) {
  if (Settings.Ducking) {
    MapGains<true>(Work, Count, Settings, Extreme);
  } else {
    MapGains<false>(Work, Count, Settings, Extreme);
  }
}

inline void ApplyGains(float* Buffer, const float* Gains, std::int32_t Count) {
  for (std::int32_t i = 0; i < Count; ++i) {
    Buffer[i] *= Gains[i];
  }
}

// The same for one gain throughout.
inline void ApplyGain(float* Buffer, float Gain, std::int32_t Count) {
  for (std::int32_t i = 0; i < Count; ++i) {
    Buffer[i] *= Gain;
  }
}

}  // namespace gate_kernels
