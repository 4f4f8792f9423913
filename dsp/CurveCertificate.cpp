#include "dsp/CurveCertificate.h"

#include <cmath>

#if defined(ZUL5_HAVE_LIBMVEC)
#include <immintrin.h>

#include "dsp/CpuFeatures.h"

// glibc's vector math (libmvec): two doubles at a time in the SSE2 calling convention, four in
// the AVX2 one.
extern "C" __m128d _ZGVbN2v_exp(__m128d);
extern "C" __m128d _ZGVbN2v_log(__m128d);
extern "C" __attribute__((target("avx2"))) __m256d _ZGVdN4v_exp(__m256d);
extern "C" __attribute__((target("avx2"))) __m256d _ZGVdN4v_log(__m256d);
#endif

namespace gate_kernels {

#if defined(ZUL5_HAVE_LIBMVEC)

namespace {

constexpr double kLevelMargin = 1.0 / 17592186044416.0;  // 2^-44
constexpr double kLevelFloor = 2e-14;
constexpr double kGainMargin = 1.0 / 17179869184.0;  // 2^-34

// 256-bit vectors pass only between functions built for AVX2 (and libmvec's, declared so); the
// note that they would pass differently without AVX concerns no call here.
#pragma GCC diagnostic ignored "-Wpsabi"

// The certificate's transcendental steps over arrays of doubles, two or four lanes at a time,
// each over all levels, so that its calls do not wait for each other. Vectors never cross a
// function boundary outside code built for their width.
struct TSse2Lanes {
  static constexpr int kLanes = 2;
  static void LogsOf(const double* In, double* Out, int Count) {
    for (int p = 0; p < Count; p += kLanes) _mm_store_pd(Out + p, _ZGVbN2v_log(_mm_load_pd(In + p)));
  }
  static void ExpsOf(const double* In, double* Out, int Count) {
    for (int p = 0; p < Count; p += kLanes) _mm_store_pd(Out + p, _ZGVbN2v_exp(_mm_load_pd(In + p)));
  }
};

struct TAvx2Lanes {
  static constexpr int kLanes = 4;
  __attribute__((target("avx2"))) static void LogsOf(const double* In, double* Out, int Count) {
    for (int p = 0; p < Count; p += kLanes) _mm256_store_pd(Out + p, _ZGVdN4v_log(_mm256_load_pd(In + p)));
  }
  __attribute__((target("avx2"))) static void ExpsOf(const double* In, double* Out, int Count) {
    for (int p = 0; p < Count; p += kLanes) _mm256_store_pd(Out + p, _ZGVdN4v_exp(_mm256_load_pd(In + p)));
  }
};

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
  TLanes::LogsOf(a.Level, a.LnX, padded);
  TLanes::LogsOf(a.Threshold, a.LnT, padded);
  for (int j = 0; j < Count; ++j) {
    const double term = (1.0 - Ratio[j]) * a.LnT[j];
    const double product = Ratio[j] * a.LnX[j];
    const double unrounded = term + product;
    const double margin = (std::fabs(term) + std::fabs(product) + std::fabs(unrounded)) * kLevelMargin + kLevelFloor;
    const auto low = static_cast<float>(unrounded - margin);
    a.Same[j] = low == static_cast<float>(unrounded + margin);
    a.Rounded[j] = static_cast<double>(low);
    a.Scaled[j] = a.Rounded[j] * Exponent[j];
    a.Sum[j] = a.LnX[j] * Exponent[j];
  }
  for (int j = Count; j < padded; ++j) a.Scaled[j] = a.Sum[j] = 0.0;
  TLanes::ExpsOf(a.Scaled, a.Scaled, padded);
  TLanes::ExpsOf(a.Sum, a.Sum, padded);
  for (int j = 0; j < padded; ++j) a.Sum[j] += a.Scaled[j];
  TLanes::LogsOf(a.Sum, a.Sum, padded);
  for (int j = 0; j < Count; ++j) a.Gain[j] = a.Rounded[j] - a.Sum[j] / Exponent[j];
  for (int j = Count; j < padded; ++j) a.Gain[j] = 0.0;
  TLanes::ExpsOf(a.Gain, a.Gain, padded);
}

__attribute__((target("avx2"))) void RunAvx2Steps(int Count, const float* x, const double* Threshold,
                                                  const double* Ratio, const double* Exponent, TBatchArrays& a) {
  RunSteps<TAvx2Lanes>(Count, x, Threshold, Ratio, Exponent, a);
}

void RunSse2Steps(int Count, const float* x, const double* Threshold, const double* Ratio, const double* Exponent,
                  TBatchArrays& a) {
  RunSteps<TSse2Lanes>(Count, x, Threshold, Ratio, Exponent, a);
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

namespace {

constexpr double kCoefMargin = 1.0 / 281474976710656.0;  // 2^-48

// The steps of Coefs, each over all times in turn, so that the divisions and the vector calls
// do not wait for each other.
template <typename TLanes>
__attribute__((always_inline)) inline void CoefSteps(int Count, const float* Time, float SampleRate, float* Result,
                                                     bool* Proved) {
  TBatchArrays a;
  const int padded = (Count + 3) / 4 * 4;
  const auto rate = static_cast<double>(SampleRate);
  for (int j = 0; j < Count; ++j) {
    const double arg = -1.0 / (static_cast<double>(Time[j]) * rate);
    a.Level[j] = arg;
    a.Scaled[j] = arg <= 0.0 && arg >= -745.0 ? arg : 0.0;  // a harmless stand-in
  }
  for (int j = Count; j < padded; ++j) a.Level[j] = a.Scaled[j] = 0.0;
  TLanes::ExpsOf(a.Scaled, a.Gain, padded);
  for (int j = 0; j < Count; ++j) {
    const double coef = 1.0 - a.Gain[j];
    const auto low = static_cast<float>(coef - kCoefMargin);
    Proved[j] = a.Level[j] == a.Scaled[j] && low == static_cast<float>(coef + kCoefMargin);
    Result[j] = low;
  }
}

__attribute__((target("avx2"))) void CoefStepsAvx2(int Count, const float* Time, float SampleRate, float* Result,
                                                    bool* Proved) {
  CoefSteps<TAvx2Lanes>(Count, Time, SampleRate, Result, Proved);
}

}  // namespace

void TSmoothingCertificate::Coefs(int Count, const float* Time, float SampleRate, float* Result, bool* Proved,
                                  TLanes Lanes) {
  if (Count <= 0) return;
  if (!RoundsToNearest()) return ProveNone(Count, Result, Proved);
  if (Lanes == TLanes::Fastest && dsp_cpu::HasAvx2Fma()) {
    CoefStepsAvx2(Count, Time, SampleRate, Result, Proved);
  } else {
    CoefSteps<TSse2Lanes>(Count, Time, SampleRate, Result, Proved);
  }
}

#else

bool TCurveCertificate::Available() { return false; }

void TSmoothingCertificate::Coefs(int Count, const float*, float, float* Result, bool* Proved, TLanes) {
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
