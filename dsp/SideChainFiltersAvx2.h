// The side-chain filters' stereo loop for x86 processors with AVX2, chosen at run time.
// Private to SideChainFilters.cpp; gives the same bits as its portable loop.
//
// The portable loop runs each section on a pair of doubles (both channels), one section after
// the other. Here one register of four doubles holds both sections for both channels,
// [high-cut ch1, high-cut ch2, low-cut ch1, low-cut ch2], so each operation of the direct form
// II step does both sections at once. The low-cut section works on the high-cut output of
// kSkew frames before: its input is the previous output rounded to float, and that rounding
// and the conversions back are slow, so a shorter distance would make the route from one step
// to the next longer than the sections' own recursions.
#pragma once

#include <cstdint>

#include "dsp/SideChainSection.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define ZUL5_FILTERS_AVX2 1
#include <immintrin.h>

#define ZUL5_TARGET_AVX2 __attribute__((target("avx2")))

namespace side_chain_filters::avx2 {

constexpr std::int32_t kSkew = 4;
// Blocks shorter than this are left to the portable loop (the pipeline's start and end cost
// a few steps each).
constexpr std::int32_t kMinFrames = 4 * kSkew;
// Frames per pass through the interleaved buffers on the stack.
constexpr std::int32_t kChunkFrames = 512;

struct TCoefs {
  __m256d B1, B2, A0, Twice;
};

// One direct-form-II step of both sections; W1, W2 move on, the result is rounded to float.
// Input: the new frame (high-cut lanes) in the lower half, the high-cut output of kSkew steps
// before (low-cut lanes) in the upper half.
ZUL5_TARGET_AVX2 inline __m128 Step(__m128 Input, __m256d& W1, __m256d& W2, const TCoefs& c) {
  const __m256d x = _mm256_cvtps_pd(Input);
  const __m256d w = _mm256_sub_pd(_mm256_sub_pd(x, _mm256_mul_pd(W1, c.B1)), _mm256_mul_pd(W2, c.B2));
  // (w + W2) + 2 W1 for the low pass, (w + W2) - 2 W1 for the high pass (adding -2 W1 is the
  // same operation).
  const __m256d y = _mm256_mul_pd(_mm256_add_pd(_mm256_add_pd(w, W2), _mm256_mul_pd(c.Twice, W1)), c.A0);
  W2 = W1;
  W1 = w;
  return _mm256_cvtpd_ps(y);
}

ZUL5_TARGET_AVX2 inline __m128 LoadFrame(const float* Pair) {
  return _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(Pair)));
}

// Steps with one section idle keep that section's state.
ZUL5_TARGET_AVX2 inline void KeepIdle(__m256d& W1, __m256d& W2, __m256d Old1, __m256d Old2, __m256d Idle) {
  W1 = _mm256_blendv_pd(W1, Old1, Idle);
  W2 = _mm256_blendv_pd(W2, Old2, Idle);
}

// Frames [0, Count) of both buffers, 16 <= Count <= kChunkFrames. The state is kept in locals
// (registers) through the loop.
ZUL5_TARGET_AVX2 inline void ProcessChunk(float* Buffer1, float* Buffer2, std::int32_t Count, __m256d& State1,
                                          __m256d& State2, const TCoefs& Coefs) {
  __m256d W1 = State1, W2 = State2;
  const TCoefs c = Coefs;
  float in[2 * kChunkFrames];
  float out[2 * kChunkFrames];
  std::int32_t i = 0;
  for (; i + 4 <= Count; i += 4) {
    const __m128 left = _mm_loadu_ps(Buffer1 + i);
    const __m128 right = _mm_loadu_ps(Buffer2 + i);
    _mm_storeu_ps(in + 2 * i, _mm_unpacklo_ps(left, right));
    _mm_storeu_ps(in + 2 * i + 4, _mm_unpackhi_ps(left, right));
  }
  for (; i < Count; ++i) {
    in[2 * i] = Buffer1[i];
    in[2 * i + 1] = Buffer2[i];
  }

  const __m256d lowCut = _mm256_castsi256_pd(_mm256_set_epi64x(-1, -1, 0, 0));
  const __m256d highCut = _mm256_castsi256_pd(_mm256_set_epi64x(0, 0, -1, -1));
  // The high-cut outputs of the last kSkew steps, newest first.
  __m128 y0 = _mm_setzero_ps(), y1 = y0, y2 = y0, y3 = y0;
  std::int32_t t = 0;
  for (; t < kSkew; ++t) {  // the low-cut lanes have no input yet
    const __m256d old1 = W1, old2 = W2;
    const __m128 y = Step(_mm_movelh_ps(LoadFrame(in + 2 * t), y3), W1, W2, c);
    KeepIdle(W1, W2, old1, old2, lowCut);
    y3 = y2, y2 = y1, y1 = y0, y0 = y;
  }
  for (; t < Count; ++t) {
    const __m128 y = Step(_mm_movelh_ps(LoadFrame(in + 2 * t), y3), W1, W2, c);
    _mm_storeh_pi(reinterpret_cast<__m64*>(out + 2 * (t - kSkew)), y);
    y3 = y2, y2 = y1, y1 = y0, y0 = y;
  }
  for (; t < Count + kSkew; ++t) {  // the high-cut lanes are done
    const __m256d old1 = W1, old2 = W2;
    const __m128 y = Step(_mm_movelh_ps(_mm_setzero_ps(), y3), W1, W2, c);
    KeepIdle(W1, W2, old1, old2, highCut);
    _mm_storeh_pi(reinterpret_cast<__m64*>(out + 2 * (t - kSkew)), y);
    y3 = y2, y2 = y1, y1 = y0, y0 = y;
  }

  State1 = W1;
  State2 = W2;

  for (i = 0; i + 4 <= Count; i += 4) {
    const __m128 first = _mm_loadu_ps(out + 2 * i);
    const __m128 second = _mm_loadu_ps(out + 2 * i + 4);
    _mm_storeu_ps(Buffer1 + i, _mm_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0)));
    _mm_storeu_ps(Buffer2 + i, _mm_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1)));
  }
  for (; i < Count; ++i) {
    Buffer1[i] = out[2 * i];
    Buffer2[i] = out[2 * i + 1];
  }
}

// Both channels through both sections; SampleFrames >= kMinFrames.
ZUL5_TARGET_AVX2 inline void Process(TSection& High, TSection& Low, float* Buffer1, float* Buffer2,
                                     std::int32_t SampleFrames) {
  const TCoefs c = {_mm256_set_pd(Low.B1, Low.B1, High.B1, High.B1),
                    _mm256_set_pd(Low.B2, Low.B2, High.B2, High.B2),
                    _mm256_set_pd(Low.A0, Low.A0, High.A0, High.A0),
                    _mm256_set_pd(-2.0, -2.0, 2.0, 2.0)};
  __m256d w1 = _mm256_set_pd(Low.W1[1], Low.W1[0], High.W1[1], High.W1[0]);
  __m256d w2 = _mm256_set_pd(Low.W2[1], Low.W2[0], High.W2[1], High.W2[0]);
  for (std::int32_t offset = 0; offset < SampleFrames;) {
    std::int32_t count = SampleFrames - offset;
    if (count > kChunkFrames) {
      // Never leave a remainder too short for the pipeline.
      count = count - kChunkFrames < kMinFrames ? kChunkFrames / 2 : kChunkFrames;
    }
    ProcessChunk(Buffer1 + offset, Buffer2 + offset, count, w1, w2, c);
    offset += count;
  }
  double w1Lanes[4], w2Lanes[4];
  _mm256_storeu_pd(w1Lanes, w1);
  _mm256_storeu_pd(w2Lanes, w2);
  for (int channel = 0; channel < 2; ++channel) {
    High.W1[channel] = w1Lanes[channel];
    High.W2[channel] = w2Lanes[channel];
    Low.W1[channel] = w1Lanes[2 + channel];
    Low.W2[channel] = w2Lanes[2 + channel];
  }
}

}  // namespace side_chain_filters::avx2

#undef ZUL5_TARGET_AVX2
#endif
