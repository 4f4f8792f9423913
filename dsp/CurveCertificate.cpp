#include "dsp/CurveCertificate.h"

#if defined(ZUL5_HAVE_LIBMVEC)
#include <emmintrin.h>

// glibc's vector math (libmvec): two doubles at a time, SSE2 calling convention.
extern "C" __m128d _ZGVbN2v_exp(__m128d);
extern "C" __m128d _ZGVbN2v_log(__m128d);
#endif

namespace gate_kernels {

#if defined(ZUL5_HAVE_LIBMVEC)

namespace {

constexpr double kLevelMargin = 1.0 / 17592186044416.0;  // 2^-44
constexpr double kLevelFloor = 2e-14;
constexpr double kGainMargin = 1.0 / 17179869184.0;  // 2^-34

__m128d Abs(__m128d v) { return _mm_andnot_pd(_mm_set1_pd(-0.0), v); }

// The two floats v rounds to, as doubles.
__m128d RoundToFloats(__m128d v) { return _mm_cvtps_pd(_mm_cvtpd_ps(v)); }

}  // namespace

bool TCurveCertificate::Available() { return true; }

void TCurveCertificate::Gains(int Count, const float* x, const double* ThresholdTerm, const double* Ratio,
                              const double* Exponent, float* Result, bool* Proved) {
  // Two lanes per vector; an odd count's last lane repeats its neighbour.
  const int pairs = (Count + 1) / 2;
  alignas(16) double level[kBatch], lnX[kBatch], term[kBatch], ratio[kBatch], exponent[kBatch];
  alignas(16) double rounded[kBatch], sum[kBatch], gain[kBatch];
  int same[kBatch];
  for (int j = 0; j < 2 * pairs; ++j) {
    const int from = j < Count ? j : Count - 1;
    const bool inDomain = x[from] >= 1e-20f && x[from] <= 1.0f;
    level[j] = inDomain ? static_cast<double>(x[from]) : 1.0;  // a harmless stand-in
    term[j] = ThresholdTerm[from];
    ratio[j] = Ratio[from];
    exponent[j] = Exponent[from];
  }
  for (int p = 0; p < 2 * pairs; p += 2) _mm_store_pd(lnX + p, _ZGVbN2v_log(_mm_load_pd(level + p)));
  for (int p = 0; p < 2 * pairs; p += 2) {
    const __m128d product = _mm_mul_pd(_mm_load_pd(ratio + p), _mm_load_pd(lnX + p));
    const __m128d unrounded = _mm_add_pd(_mm_load_pd(term + p), product);
    const __m128d margin = _mm_add_pd(_mm_mul_pd(_mm_add_pd(Abs(product), Abs(unrounded)), _mm_set1_pd(kLevelMargin)),
                                      _mm_set1_pd(kLevelFloor));
    const __m128d low = RoundToFloats(_mm_sub_pd(unrounded, margin));
    const __m128d high = RoundToFloats(_mm_add_pd(unrounded, margin));
    const int levelSame = _mm_movemask_pd(_mm_cmpeq_pd(low, high));
    same[p] = levelSame & 1;
    same[p + 1] = (levelSame >> 1) & 1;
    _mm_store_pd(rounded + p, low);
  }
  for (int p = 0; p < 2 * pairs; p += 2) {
    const __m128d k = _mm_load_pd(exponent + p);
    _mm_store_pd(sum + p, _mm_add_pd(_ZGVbN2v_exp(_mm_mul_pd(_mm_load_pd(rounded + p), k)),
                                     _ZGVbN2v_exp(_mm_mul_pd(_mm_load_pd(lnX + p), k))));
  }
  for (int p = 0; p < 2 * pairs; p += 2) {
    _mm_store_pd(sum + p, _mm_div_pd(_ZGVbN2v_log(_mm_load_pd(sum + p)), _mm_load_pd(exponent + p)));
  }
  for (int p = 0; p < 2 * pairs; p += 2) {
    _mm_store_pd(gain + p, _ZGVbN2v_exp(_mm_sub_pd(_mm_load_pd(rounded + p), _mm_load_pd(sum + p))));
  }
  for (int j = 0; j < Count; ++j) {
    const double low = static_cast<float>(gain[j] * (1.0 - kGainMargin));
    const double high = static_cast<float>(gain[j] * (1.0 + kGainMargin));
    Proved[j] = x[j] >= 1e-20f && x[j] <= 1.0f && Covers(ThresholdTerm[j], Ratio[j], Exponent[j]) && same[j] != 0 &&
                low == high;
    Result[j] = static_cast<float>(low);
  }
}

#else

bool TCurveCertificate::Available() { return false; }

void TCurveCertificate::Gains(int Count, const float*, const double*, const double*, const double*, float* Result,
                              bool* Proved) {
  for (int j = 0; j < Count; ++j) {
    Result[j] = 0.0f;
    Proved[j] = false;
  }
}

#endif

}  // namespace gate_kernels
