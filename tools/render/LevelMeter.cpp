#include "tools/render/LevelMeter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zul5::render {

TLevelMeter::TLevelMeter(int channels, int windowFrames) : FChannels(channels), FWindowFrames(std::max(1, windowFrames)) {}

void TLevelMeter::Add(const float* const* channels, int frames) {
  int done = 0;
  while (done < frames) {
    const int length = std::min(frames - done, FWindowFrames - FWindowFill);
    double sum = 0;
    float peak = FPeak;
    for (int c = 0; c < FChannels; ++c) {
      const float* samples = channels[c] + done;
      for (int i = 0; i < length; ++i) {
        const float sample = samples[i];
        sum += static_cast<double>(sample * sample);
        peak = std::max(peak, std::fabs(sample));
      }
    }
    FPeak = peak;
    FWindowSum += sum;
    FTotalSum += sum;
    FWindowFill += length;
    done += length;
    if (FWindowFill == FWindowFrames) {
      FWindows.push_back(static_cast<float>(FWindowSum / (static_cast<double>(FWindowFrames) * FChannels)));
      FWindowSum = 0;
      FWindowFill = 0;
    }
  }
  FFrames += frames;
}

void TLevelMeter::Finish() {
  if (FWindowFill == 0) return;
  FWindows.push_back(static_cast<float>(FWindowSum / (static_cast<double>(FWindowFill) * FChannels)));
  FWindowSum = 0;
  FWindowFill = 0;
}

double PowerToDb(double power) {
  return power > 0 ? 10.0 * std::log10(power) : -std::numeric_limits<double>::infinity();
}

double TLevelMeter::PeakDb() const { return PowerToDb(static_cast<double>(FPeak) * static_cast<double>(FPeak)); }

double TLevelMeter::RmsDb() const {
  if (FFrames == 0) return PowerToDb(0);
  return PowerToDb(FTotalSum / (static_cast<double>(FFrames) * FChannels));
}

double AttenuatedShare(const TLevelMeter& input, const TLevelMeter& output, double attenuationDb) {
  const auto& in = input.WindowPower();
  const auto& out = output.WindowPower();
  const std::size_t count = std::min(in.size(), out.size());
  if (count == 0) return 0;
  const double ratio = std::pow(10.0, -attenuationDb / 10.0);
  std::size_t attenuated = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (in[i] > 0 && static_cast<double>(out[i]) < static_cast<double>(in[i]) * ratio) ++attenuated;
  }
  return static_cast<double>(attenuated) / static_cast<double>(count);
}

}  // namespace zul5::render
