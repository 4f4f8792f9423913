// Side-chain filters: a Butterworth low-pass (high cut) followed by a Butterworth high-pass
// (low cut), designed with the prewarped bilinear transform, in direct form II with double
// state. Samples between and after the sections are 32-bit floats.
#include "dsp/SideChainFilters.h"

#include <cmath>
#include <initializer_list>

#include "dsp/CpuFeatures.h"
#include "dsp/SideChainFiltersAvx2.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if !defined(__GNUC__)
#error "The side-chain filters use the GCC/Clang vector extensions."
#endif

namespace {

// Both channels share the coefficients, so each section step runs on a pair of doubles.
typedef double TPair __attribute__((vector_size(16)));
typedef float TFloatPair __attribute__((vector_size(8)));

// 2 pi, and the damping constant, as the filter design has always used them.
constexpr double kTwoPi = 6.283185308;
constexpr double kDamping = 0.707;
// Start value of every filter state: keeps the recursions away from denormal numbers.
constexpr double kStateSeed = 1e-20;
// Limits of the corner used for the coefficients: a corner at or above half the sample rate
// would put the poles on or outside the unit circle, a corner at or below 0 has no design.
constexpr double kNyquistFraction = 0.49;
constexpr double kLowestCorner = 0.01;

// Cotangent of the prewarped half angle pi * f / fs, with f kept inside the designable range.
double PrewarpedCotangent(float Corner, float SampleRate) {
  double corner = static_cast<double>(Corner);
  const double highest = kNyquistFraction * static_cast<double>(SampleRate);
  if (!(corner > kLowestCorner)) {
    corner = kLowestCorner;
  }
  if (!(corner < highest)) {
    corner = highest;
  }
  const double w = kTwoPi * corner / static_cast<double>(SampleRate) * 0.5;
  return std::cos(w) / std::sin(w);
}

TPair RoundToFloat(TPair Value) {
#if defined(__SSE2__)
  // The same conversions, without the generic form's clearing of the unused upper lanes.
  return _mm_cvtps_pd(_mm_cvtpd_ps(Value));
#else
  return __builtin_convertvector(__builtin_convertvector(Value, TFloatPair), TPair);
#endif
}

struct TPairState {
  TPair W1;
  TPair W2;
};

// One direct-form-II step of the low-pass section on both channels; the output is rounded to
// float as it is stored.
inline TPair LowPassStep(TPair x, TPairState& s, const TSideChainFilters::TSection& c) {
  const TPair w = (x - s.W1 * c.B1) - s.W2 * c.B2;
  const TPair y = ((w + s.W2) + 2.0 * s.W1) * c.A0;
  s.W2 = s.W1;
  s.W1 = w;
  return RoundToFloat(y);
}

inline TPair HighPassStep(TPair x, TPairState& s, const TSideChainFilters::TSection& c) {
  const TPair w = (x - s.W1 * c.B1) - s.W2 * c.B2;
  const TPair y = ((w + s.W2) - 2.0 * s.W1) * c.A0;
  s.W2 = s.W1;
  s.W1 = w;
  return RoundToFloat(y);
}

inline double LowPassStep(double x, double& w1, double& w2, const TSideChainFilters::TSection& c) {
  const double w = (x - w1 * c.B1) - w2 * c.B2;
  const double y = ((w + w2) + 2.0 * w1) * c.A0;
  w2 = w1;
  w1 = w;
  return static_cast<double>(static_cast<float>(y));
}

inline double HighPassStep(double x, double& w1, double& w2, const TSideChainFilters::TSection& c) {
  const double w = (x - w1 * c.B1) - w2 * c.B2;
  const double y = ((w + w2) - 2.0 * w1) * c.A0;
  w2 = w1;
  w1 = w;
  return static_cast<double>(static_cast<float>(y));
}

TPairState LoadPair(const TSideChainFilters::TSection& s) {
  return {TPair{s.W1[0], s.W1[1]}, TPair{s.W2[0], s.W2[1]}};
}

void StorePair(const TPairState& p, TSideChainFilters::TSection& s) {
  for (int channel = 0; channel < 2; ++channel) {
    s.W1[channel] = p.W1[channel];
    s.W2[channel] = p.W2[channel];
  }
}

// A non-finite input sample leaves a section's state non-finite, and the recursion would keep
// it so; such a channel state starts again from the seed.
void ReseedIfNotFinite(TSideChainFilters::TSection& s, int Channel) {
  if (!std::isfinite(s.W1[Channel]) || !std::isfinite(s.W2[Channel])) {
    s.W1[Channel] = kStateSeed;
    s.W2[Channel] = kStateSeed;
  }
}

}  // namespace

TSideChainFilters::TSideChainFilters(float SampleRate)
    : TSuperAudioEffect(SampleRate), FLowCut(20.0f), FHighCut(20000.0f), FHigh{}, FLow{} {
  TSideChainFilters::SetSampleRate(SampleRate);
}

void TSideChainFilters::SetSampleRate(float Value) {
  TSuperAudioEffect::SetSampleRate(Value);
  SetHighCut(FHighCut);
  SetLowCut(FLowCut);
  Reset();
}

void TSideChainFilters::SetHighCut(float Value) {
  FHighCut = Value;
  const double c = PrewarpedCotangent(FHighCut, FSampleRate);
  const double e = c / kDamping + 1.0 + c * c;
  FHigh.B1 = (2.0 - 2.0 * c * c) / e;
  FHigh.B2 = (1.0 - c / kDamping + c * c) / e;
  FHigh.A0 = 1.0 / e;
}

void TSideChainFilters::SetLowCut(float Value) {
  FLowCut = Value;
  const double c = PrewarpedCotangent(FLowCut, FSampleRate);
  const double d = c * c;
  const double q = c / kDamping;
  const double e = 1.0 + q + d;
  FLow.B1 = (2.0 - 2.0 * d) / e;
  FLow.B2 = (1.0 - q + d) / e;
  FLow.A0 = d / e;
}

void TSideChainFilters::Reset() {
  for (TSection* section : {&FHigh, &FLow}) {
    for (int channel = 0; channel < 2; ++channel) {
      section->W1[channel] = kStateSeed;
      section->W2[channel] = kStateSeed;
    }
  }
}

void TSideChainFilters::Process(float* Buffer1, float* Buffer2, std::int32_t SampleFrames) {
  if (SampleFrames <= 0) {
    return;
  }
#if defined(ZUL5_FILTERS_AVX2)
  if (SampleFrames >= side_chain_filters::avx2::kMinFrames && dsp_cpu::HasAvx2Fma()) {
    side_chain_filters::avx2::Process(FHigh, FLow, Buffer1, Buffer2, SampleFrames);
    ReseedNonFinite();
    return;
  }
#endif
  const TSection high = FHigh;
  const TSection low = FLow;
  TPairState highState = LoadPair(FHigh);
  TPairState lowState = LoadPair(FLow);
  for (std::int32_t i = 0; i < SampleFrames; ++i) {
    TPair x = {static_cast<double>(Buffer1[i]), static_cast<double>(Buffer2[i])};
    x = LowPassStep(x, highState, high);
    x = HighPassStep(x, lowState, low);
    Buffer1[i] = static_cast<float>(x[0]);
    Buffer2[i] = static_cast<float>(x[1]);
  }
  StorePair(highState, FHigh);
  StorePair(lowState, FLow);
  ReseedNonFinite();
}

void TSideChainFilters::ReseedNonFinite() {
  for (int channel = 0; channel < 2; ++channel) {
    ReseedIfNotFinite(FHigh, channel);
    ReseedIfNotFinite(FLow, channel);
  }
}

void TSideChainFilters::ProcessMono(float* Buffer, std::int32_t SampleFrames) {
  if (SampleFrames <= 0) {
    return;
  }
  const TSection high = FHigh;
  const TSection low = FLow;
  double highW1 = FHigh.W1[0];
  double highW2 = FHigh.W2[0];
  double lowW1 = FLow.W1[0];
  double lowW2 = FLow.W2[0];
  for (std::int32_t i = 0; i < SampleFrames; ++i) {
    double x = static_cast<double>(Buffer[i]);
    x = LowPassStep(x, highW1, highW2, high);
    x = HighPassStep(x, lowW1, lowW2, low);
    Buffer[i] = static_cast<float>(x);
  }
  FHigh.W1[0] = highW1;
  FHigh.W2[0] = highW2;
  FLow.W1[0] = lowW1;
  FLow.W2[0] = lowW2;
  ReseedIfNotFinite(FHigh, 0);
  ReseedIfNotFinite(FLow, 0);
}
