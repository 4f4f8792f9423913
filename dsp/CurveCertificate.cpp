#include "dsp/CurveCertificate.h"

#include <cmath>

#if defined(ZUL5_HAVE_LIBMVEC)
#include <immintrin.h>

#include "dsp/CpuFeatures.h"

// glibc's vector math (libmvec): two doubles at a time in the SSE2 calling convention, four in
// the AVX2 one.
extern "C" __m128d _ZGVbN2v_exp(__m128d);
extern "C" __m128d _ZGVbN2v_log(__m128d);
extern "C" __m256d _ZGVdN4v_exp(__m256d);
extern "C" __m256d _ZGVdN4v_log(__m256d);
#endif

namespace gate_kernels {

#if defined(ZUL5_HAVE_LIBMVEC)

namespace {

constexpr double kLevelMargin = 1.0 / 17592186044416.0;  // 2^-44
constexpr double kLevelFloor = 2e-14;
constexpr double kGainMargin = 1.0 / 17179869184.0;  // 2^-34

// The AVX2 steps are inlined into a function built for AVX2 (RunAvx2Steps); the note that a
// 256-bit vector passes differently without AVX concerns no call that remains.
#pragma GCC diagnostic ignored "-Wpsabi"

// The certificate's steps over arrays of doubles, two or four lanes at a time.
struct TSse2Lanes {
  static constexpr int kLanes = 2;
  using TVector = __m128d;
  static TVector Load(const double* p) { return _mm_load_pd(p); }
  static void Store(double* p, TVector v) { _mm_store_pd(p, v); }
  static TVector Exp(TVector v) { return _ZGVbN2v_exp(v); }
  static TVector Log(TVector v) { return _ZGVbN2v_log(v); }
};

struct TAvx2Lanes {
  static constexpr int kLanes = 4;
  using TVector = __m256d;
  __attribute__((target("avx2"))) static TVector Load(const double* p) { return _mm256_load_pd(p); }
  __attribute__((target("avx2"))) static void Store(double* p, TVector v) { _mm256_store_pd(p, v); }
  __attribute__((target("avx2"))) static TVector Exp(TVector v) { return _ZGVdN4v_exp(v); }
  __attribute__((target("avx2"))) static TVector Log(TVector v) { return _ZGVdN4v_log(v); }
};

// The transcendental steps, each over all levels, so that its calls do not wait for each
// other; the arithmetic between them is plain double, level by level.
template <typename TLanes>
__attribute__((always_inline)) inline void LogsOf(const double* In, double* Out, int Count) {
  for (int p = 0; p < Count; p += TLanes::kLanes) TLanes::Store(Out + p, TLanes::Log(TLanes::Load(In + p)));
}

template <typename TLanes>
__attribute__((always_inline)) inline void ExpsOf(const double* In, double* Out, int Count) {
  for (int p = 0; p < Count; p += TLanes::kLanes) TLanes::Store(Out + p, TLanes::Exp(TLanes::Load(In + p)));
}

// The arrays of one batch, padded to whole vectors.
struct TBatchArrays {
  static constexpr int kSize = TCurveCertificate::kBatch + 4;
  alignas(32) double Level[kSize], LnX[kSize], Threshold[kSize], LnT[kSize], Rounded[kSize], Scaled[kSize],
      Sum[kSize], Gain[kSize];
  bool Same[kSize];
};

template <typename TLanes>
__attribute__((always_inline)) inline void RunSteps(int Count, const float* x, const double* Threshold,
                                                    const double* Ratio, const double* Exponent, TBatchArrays& a) {
  const int padded = (Count + TLanes::kLanes - 1) / TLanes::kLanes * TLanes::kLanes;
  for (int j = 0; j < padded; ++j) {
    // Values outside the ranges are replaced by harmless stand-ins (never proved).
    const int from = j < Count ? j : Count - 1;
    a.Level[j] = x[from] >= 1e-20f && x[from] <= 1.0f ? static_cast<double>(x[from]) : 1.0;
    a.Threshold[j] = Threshold[from] >= 1e-4 && Threshold[from] <= 1.0 ? Threshold[from] : 1.0;
  }
  LogsOf<TLanes>(a.Level, a.LnX, padded);
  LogsOf<TLanes>(a.Threshold, a.LnT, padded);
  for (int j = 0; j < Count; ++j) {
    const double term = (1.0 - Ratio[j]) * a.LnT[j];
    const double product = Ratio[j] * a.LnX[j];
    const double unrounded = term + product;
    const double margin = (std::fabs(term) + std::fabs(product) + std::fabs(unrounded)) * kLevelMargin + kLevelFloor;
    const auto low = static_cast<float>(unrounded - margin);
    a.Same[j] = low == static_cast<float>(unrounded + margin);
    a.Rounded[j] = low;
    a.Scaled[j] = a.Rounded[j] * Exponent[j];
    a.Sum[j] = a.LnX[j] * Exponent[j];
  }
  for (int j = Count; j < padded; ++j) a.Scaled[j] = a.Sum[j] = 0.0;
  ExpsOf<TLanes>(a.Scaled, a.Scaled, padded);
  ExpsOf<TLanes>(a.Sum, a.Sum, padded);
  for (int j = 0; j < padded; ++j) a.Sum[j] += a.Scaled[j];
  LogsOf<TLanes>(a.Sum, a.Sum, padded);
  for (int j = 0; j < Count; ++j) a.Gain[j] = a.Rounded[j] - a.Sum[j] / Exponent[j];
  for (int j = Count; j < padded; ++j) a.Gain[j] = 0.0;
  ExpsOf<TLanes>(a.Gain, a.Gain, padded);
}

__attribute__((target("avx2"))) void RunAvx2Steps(int Count, const float* x, const double* Threshold,
                                                  const double* Ratio, const double* Exponent, TBatchArrays& a) {
  RunSteps<TAvx2Lanes>(Count, x, Threshold, Ratio, Exponent, a);
}

void RunSse2Steps(int Count, const float* x, const double* Threshold, const double* Ratio, const double* Exponent,
                  TBatchArrays& a) {
  RunSteps<TSse2Lanes>(Count, x, Threshold, Ratio, Exponent, a);
}

// e^In for Count values (a whole number of vectors), four at a time where the processor can.
__attribute__((target("avx2"))) void ExpsAvx2(const double* In, double* Out, int Count) {
  ExpsOf<TAvx2Lanes>(In, Out, Count);
}

void Exps(const double* In, double* Out, int Count) {
  if (dsp_cpu::HasAvx2Fma()) {
    ExpsAvx2(In, Out, Count);
  } else {
    ExpsOf<TSse2Lanes>(In, Out, Count);
  }
}

}  // namespace

bool TCurveCertificate::Available() { return true; }

namespace {

// libmvec's accuracy holds when rounding to nearest; under another rounding mode a host may
// have set, nothing is proved and the callers evaluate the formulas.
bool RoundsToNearest() { return (_mm_getcsr() & 0x6000u) == 0; }

void ProveNone(int Count, float* Result, bool* Proved) {
  for (int j = 0; j < Count; ++j) {
    Result[j] = 0.0f;
    Proved[j] = false;
  }
}

}  // namespace

void TCurveCertificate::Gains(int Count, const float* x, const double* Threshold, const double* Ratio,
                              const double* Exponent, float* Result, bool* Proved, TLanes Lanes) {
  if (Count <= 0) return;
  if (!RoundsToNearest()) return ProveNone(Count, Result, Proved);
  TBatchArrays a;
  if (Lanes == TLanes::Fastest && dsp_cpu::HasAvx2Fma()) {
    RunAvx2Steps(Count, x, Threshold, Ratio, Exponent, a);
  } else {
    RunSse2Steps(Count, x, Threshold, Ratio, Exponent, a);
  }
  for (int j = 0; j < Count; ++j) {
    const auto low = static_cast<float>(a.Gain[j] * (1.0 - kGainMargin));
    const auto high = static_cast<float>(a.Gain[j] * (1.0 + kGainMargin));
    Proved[j] =
        x[j] >= 1e-20f && x[j] <= 1.0f && Covers(Threshold[j], Ratio[j], Exponent[j]) && a.Same[j] && low == high;
    Result[j] = low;
  }
}

void TSmoothingCertificate::Coefs(int Count, const float* Time, float SampleRate, float* Result, bool* Proved) {
  if (Count <= 0) return;
  if (!RoundsToNearest()) return ProveNone(Count, Result, Proved);
  constexpr double kCoefMargin = 1.0 / 281474976710656.0;  // 2^-48
  TBatchArrays a;
  const int padded = (Count + 3) / 4 * 4;
  for (int j = 0; j < padded; ++j) {
    const double arg = -1.0 / (static_cast<double>(Time[j < Count ? j : Count - 1]) * static_cast<double>(SampleRate));
    a.Level[j] = arg;
    a.Scaled[j] = arg <= 0.0 && arg >= -745.0 ? arg : 0.0;  // a harmless stand-in
  }
  Exps(a.Scaled, a.Gain, padded);
  for (int j = 0; j < Count; ++j) {
    const double coef = 1.0 - a.Gain[j];
    const auto low = static_cast<float>(coef - kCoefMargin);
    Proved[j] = a.Level[j] == a.Scaled[j] && low == static_cast<float>(coef + kCoefMargin);
    Result[j] = low;
  }
}

#else

bool TCurveCertificate::Available() { return false; }

void TSmoothingCertificate::Coefs(int Count, const float*, float, float* Result, bool* Proved) {
  for (int j = 0; j < Count; ++j) {
    Result[j] = 0.0f;
    Proved[j] = false;
  }
}

void TCurveCertificate::Gains(int Count, const float*, const double*, const double*, const double*, float* Result,
                              bool* Proved, TLanes) {
  for (int j = 0; j < Count; ++j) {
    Result[j] = 0.0f;
    Proved[j] = false;
  }
}

#endif

}  // namespace gate_kernels
