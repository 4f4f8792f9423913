// Peak, RMS and a short-window power envelope of a multichannel signal, fed block by block.
#pragma once

#include <cstdint>
#include <vector>

namespace zul5::render {

class TLevelMeter {
 public:
  TLevelMeter(int channels, int windowFrames);

  void Add(const float* const* channels, int frames);
  // Closes a last, partly filled window.
  void Finish();

  std::int64_t Frames() const { return FFrames; }
  int WindowFrames() const { return FWindowFrames; }
  double PeakDb() const;
  double RmsDb() const;
  // Mean square over all channels, one value per window.
  const std::vector<float>& WindowPower() const { return FWindows; }

 private:
  int FChannels;
  int FWindowFrames;
  int FWindowFill = 0;
  double FWindowSum = 0;
  double FTotalSum = 0;
  float FPeak = 0;
  std::int64_t FFrames = 0;
  std::vector<float> FWindows;
};

// Power ratio to decibels; silence gives -infinity.
double PowerToDb(double power);

// Share (0..1) of the windows in which the output's power lies more than attenuationDb below the
// input's. Windows of digital silence at the input count as not attenuated.
double AttenuatedShare(const TLevelMeter& input, const TLevelMeter& output, double attenuationDb);

// The gain from input to output in dB, one value per window; NaN where the input is below
// -120 dBFS (no signal to measure a gain on).
std::vector<double> WindowGainDb(const TLevelMeter& input, const TLevelMeter& output);

// The deepest cut of the output below the input over the windows with signal (a positive dB
// figure; 0 when the output never lies below the input).
double MaxAttenuationDb(const TLevelMeter& input, const TLevelMeter& output);

}  // namespace zul5::render
