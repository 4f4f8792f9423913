// Common base of the signal processors: the sample rate and the two operations every processor
// shares.
#pragma once

#include <cstdint>

class TSuperAudioEffect {
 public:
  explicit TSuperAudioEffect(float SampleRate) : FSampleRate(SampleRate) {}
  virtual ~TSuperAudioEffect() = default;
  TSuperAudioEffect(const TSuperAudioEffect&) = delete;
  TSuperAudioEffect& operator=(const TSuperAudioEffect&) = delete;

  virtual void SetSampleRate(float Value) { FSampleRate = Value; }
  // Processes one block of two channels in place; the base does nothing.
  virtual void Process(float* Buffer1, float* Buffer2, std::int32_t SampleFrames) {
    (void)Buffer1;
    (void)Buffer2;
    (void)SampleFrames;
  }

  float SampleRate() const { return FSampleRate; }

 protected:
  float FSampleRate;
};
