/*
 * Accumulates block-fed multichannel float audio into a running peak, a total sum of squares and a
 * list of per-window mean-square powers, then compares two meters window by window. Add splits
 * each block at window boundaries, so every pushed window covers exactly WindowFrames frames.
 * Finish must follow the last Add, or a trailing partial window is never recorded. The comparison
 * functions pair windows by index and use only as many windows as the shorter meter holds.
 */
#include "tools/render/LevelMeter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zul5::render {

namespace {

// Sum of squares and running peak of a stretch of at most one window. Eight independent float
// lanes let the compiler vectorise; a window is short enough for float sums.
double SumSquares(const float* samples, int count, float& peak) {
  // Partial sums stay in float per lane. The count % 8 leftover samples skip the lanes and go
  // straight into double in the tail loop; for example, count 20 sends 16 samples through the
  // lanes and 4 through the tail.
  constexpr int kLanes = 8;
  float sums[kLanes] = {};
  float peaks[kLanes] = {};
  int i = 0;
  for (; i + kLanes <= count; i += kLanes) {
    for (int lane = 0; lane < kLanes; ++lane) {
      const float sample = samples[i + lane];
      sums[lane] += sample * sample;
      peaks[lane] = std::max(peaks[lane], std::fabs(sample));
    }
  }
  // The lanes are merged in double, and their peaks fold into the caller's peak, which carries
  // across calls and blocks.
  double sum = 0;
  for (int lane = 0; lane < kLanes; ++lane) {
    sum += static_cast<double>(sums[lane]);
    peak = std::max(peak, peaks[lane]);
  }
  for (; i < count; ++i) {
    sum += static_cast<double>(samples[i]) * static_cast<double>(samples[i]);
    peak = std::max(peak, std::fabs(samples[i]));
  }
  return sum;
}

}  // namespace

// A window length below 1 becomes 1, so each pass in Add consumes at least one frame.
TLevelMeter::TLevelMeter(int channels, int windowFrames) : FChannels(channels), FWindowFrames(std::max(1, windowFrames)) {}

void TLevelMeter::Add(const float* const* channels, int frames) {
  int done = 0;
  while (done < frames) {
    // Stops the stretch at the current window's end. With a window of 1024, a fill of 1000 and a
    // 100-frame block, a 24-frame pass closes the window and a 76-frame pass starts the next one.
    const int length = std::min(frames - done, FWindowFrames - FWindowFill);
    double sum = 0;
    for (int c = 0; c < FChannels; ++c) sum += SumSquares(channels[c] + done, length, FPeak);
    FWindowSum += sum;
    FTotalSum += sum;
    FWindowFill += length;
    done += length;
    if (FWindowFill == FWindowFrames) {
      // Dividing by frames times channels gives the mean square per sample across all channels.
      FWindows.push_back(static_cast<float>(FWindowSum / (static_cast<double>(FWindowFrames) * FChannels)));
      FWindowSum = 0;
      FWindowFill = 0;
    }
  }
  // Counts every frame, including those still sitting in an unfinished window.
  FFrames += frames;
}

void TLevelMeter::Finish() {
  // An empty partial window adds nothing, so a second Finish does nothing.
  if (FWindowFill == 0) return;
  // Divides by the actual fill rather than the window length, so a short last window is not
  // diluted toward silence.
  FWindows.push_back(static_cast<float>(FWindowSum / (static_cast<double>(FWindowFill) * FChannels)));
  FWindowSum = 0;
  FWindowFill = 0;
}

double PowerToDb(double power) {
  // For example, a power of 0.01 gives -20 dB.
  return power > 0 ? 10.0 * std::log10(power) : -std::numeric_limits<double>::infinity();
}

double TLevelMeter::PeakDb() const { return PowerToDb(static_cast<double>(FPeak) * static_cast<double>(FPeak)); }

double TLevelMeter::RmsDb() const {
  // With no frames, this returns -infinity instead of dividing by zero.
  if (FFrames == 0) return PowerToDb(0);
  return PowerToDb(FTotalSum / (static_cast<double>(FFrames) * FChannels));
}

double AttenuatedShare(const TLevelMeter& input, const TLevelMeter& output, double attenuationDb) {
  const auto& in = input.WindowPower();
  const auto& out = output.WindowPower();
  const std::size_t count = std::min(in.size(), out.size());
  if (count == 0) return 0;
  // Converts dB into a power fraction: 6 dB gives about 0.251. A window counts when the output
  // power is below that fraction of the input power.
  const double ratio = std::pow(10.0, -attenuationDb / 10.0);
  std::size_t attenuated = 0;
  for (std::size_t i = 0; i < count; ++i) {
    // Silent input windows are never counted as attenuated, but they still count in the
    // denominator.
    if (in[i] > 0 && static_cast<double>(out[i]) < static_cast<double>(in[i]) * ratio) ++attenuated;
  }
  return static_cast<double>(attenuated) / static_cast<double>(count);
}

std::vector<double> WindowGainDb(const TLevelMeter& input, const TLevelMeter& output) {
  constexpr double kSignalFloor = 1e-12;  // -120 dBFS
  const auto& in = input.WindowPower();
  const auto& out = output.WindowPower();
  // NaN is the default for windows whose input lies at or below the floor.
  std::vector<double> gain(std::min(in.size(), out.size()), std::numeric_limits<double>::quiet_NaN());
  for (std::size_t i = 0; i < gain.size(); ++i) {
    // An output window of zero power yields a gain of -infinity.
    if (static_cast<double>(in[i]) > kSignalFloor) gain[i] = PowerToDb(static_cast<double>(out[i]) / static_cast<double>(in[i]));
  }
  return gain;
}

double MaxAttenuationDb(const TLevelMeter& input, const TLevelMeter& output) {
  double deepest = 0;
  for (const double gain : WindowGainDb(input, output)) {
    // A -infinity gain from a silent output window makes the result +infinity.
    if (!std::isnan(gain)) deepest = std::max(deepest, -gain);
  }
  return deepest;
}

}  // namespace zul5::render
