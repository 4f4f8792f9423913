// Side-chain filters for the gate's key: a second-order high-cut (low-pass) followed by a
// second-order low-cut (high-pass) for two channels, state and coefficients in double.
#pragma once

#include <cstdint>

#include "dsp/SideChainSection.h"
#include "dsp/SuperAudioEffect.h"

class TSideChainFilters : public TSuperAudioEffect {
 public:
  explicit TSideChainFilters(float SampleRate);

  void SetSampleRate(float Value) override;
  void SetLowCut(float Value);
  void SetHighCut(float Value);
  void Reset();

  void Process(float* Buffer1, float* Buffer2, std::int32_t SampleFrames) override;
  void ProcessMono(float* Buffer, std::int32_t SampleFrames);

  // Read access for tests.
  using TSection = side_chain_filters::TSection;
  float LowCut() const { return FLowCut; }
  float HighCut() const { return FHighCut; }
  const TSection& HighCutSection() const { return FHigh; }
  const TSection& LowCutSection() const { return FLow; }

 private:
  // A channel state made non-finite by a non-finite sample starts again from the seed.
  void ReseedNonFinite();

  float FLowCut;
  float FHighCut;
  TSection FHigh;
  TSection FLow;
};
