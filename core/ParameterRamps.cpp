#include "core/ParameterRamps.h"

#include <algorithm>
#include <cmath>

#include "model/ParameterTable.h"

namespace {

// The frames left after Frames more.
std::int32_t LeftAfter(std::int32_t Left, std::int32_t Frames) {
  return Left > 0 ? std::max<std::int32_t>(Left - Frames, 0) : Left;
}

}  // namespace

// The value stays once the countdown is out. The range limit seldom binds: the values are first
// computed without it, which keeps it out of the chain from one frame to the next, and again
// with it only where one of them left the range. The step is a float (it is stored as one), and
// a sum of two floats rounded to double and then to float is their float sum (double holds more
// than twice float's precision), so the first pass adds in float.
void ParameterRamps::StepValues(int Index, std::int32_t Countdown, float Current, float Step, float Target,
                                std::int32_t Frames, float* Values) {
  const TParameterInfo& info = ParameterInfo[Index];
  const float low = std::min(info.DspMin, info.DspMax);
  const float high = std::max(info.DspMin, info.DspMax);
  bool inRange = true;
  std::int32_t countdown = Countdown;
  float current = Current;
  for (std::int32_t i = 0; i < Frames; ++i) {
    if (countdown > 0) {
      if (countdown-- - 1 > 1) {
        current += Step;
        inRange = inRange && current >= low && current <= high;
      } else {
        current = Target;
      }
    }
    Values[i] = current;
  }
  if (inRange) return;
  countdown = Countdown;
  current = Current;
  for (std::int32_t i = 0; i < Frames; ++i) {
    if (countdown > 0) current = ValueAfter(Index, countdown--, current, Step, Target, 1);
    Values[i] = current;
  }
}

void ParameterRamps::SetSampleRate(float SampleRate) {
  const double length = std::nearbyint(static_cast<double>(SampleRate) * 0.1);
  FLength.store(length < 1.0 ? 1 : static_cast<std::int32_t>(length), std::memory_order_relaxed);
}

void ParameterRamps::Arm(int Index, float Target) {
  const std::int32_t length = FLength.load(std::memory_order_relaxed);
  FTarget[Index].store(Target, std::memory_order_relaxed);
  FFramesLeft[Index].store(ParameterInfo[Index].Ramped != 0.0f ? length : 1, std::memory_order_relaxed);
  FCountdown.store(length, std::memory_order_relaxed);
  const double current = FCurrent[Index].load(std::memory_order_relaxed);
  FStep[Index].store(static_cast<float>((static_cast<double>(Target) - current) / length), std::memory_order_relaxed);
}

void ParameterRamps::ArmAllAtOnce() {
  for (int i = 0; i < kNumParams; ++i) FFramesLeft[i].store(1, std::memory_order_relaxed);
  FCountdown.store(1, std::memory_order_relaxed);
}

std::int32_t ParameterRamps::AdvanceFrames(int Index, std::int32_t Frames, float* Values) {
  if (Frames <= 0) return 0;
  const std::int32_t left = FFramesLeft[Index].load(std::memory_order_relaxed);
  StepValues(Index, left, FCurrent[Index].load(std::memory_order_relaxed), FStep[Index].load(std::memory_order_relaxed),
             FTarget[Index].load(std::memory_order_relaxed), Frames, Values);
  std::int32_t done = 0;
  while (done < Frames && Values[done] > 0.0f) ++done;
  if (done < Frames) ++done;  // the first value not above 0 ends the frames
  FCurrent[Index].store(Values[done - 1], std::memory_order_relaxed);
  FFramesLeft[Index].store(LeftAfter(left, done), std::memory_order_relaxed);
  return done;
}

void ParameterRamps::TakeValues(int Index, std::int32_t Frames, float* Values) {
  if (Frames <= 0) return;
  const std::int32_t left = FFramesLeft[Index].load(std::memory_order_relaxed);
  StepValues(Index, left, FCurrent[Index].load(std::memory_order_relaxed), FStep[Index].load(std::memory_order_relaxed),
             FTarget[Index].load(std::memory_order_relaxed), Frames, Values);
  FCurrent[Index].store(Values[Frames - 1], std::memory_order_relaxed);
  FFramesLeft[Index].store(LeftAfter(left, Frames), std::memory_order_relaxed);
}

int ParameterRamps::Active(int* Active) const {
  int count = 0;
  for (int i = 0; i < kNumParams; ++i) {
    if (FFramesLeft[i].load(std::memory_order_relaxed) > 0) Active[count++] = i;
  }
  return count;
}

std::uint32_t ParameterRamps::Moving(std::uint32_t RestingChangesNothing) const {
  static_assert(kNumParams <= 32, "one bit per parameter");
  std::uint32_t moving = 0;
  for (int i = 0; i < kNumParams; ++i) {
    if (FFramesLeft[i].load(std::memory_order_relaxed) <= 0) continue;
    // A ramp with a zero step that has reached its target re-applies one value, frame by frame.
    const bool still = FStep[i].load(std::memory_order_relaxed) == 0.0f &&
                       FCurrent[i].load(std::memory_order_relaxed) == FTarget[i].load(std::memory_order_relaxed);
    if (!(still && (RestingChangesNothing & Bit(i)) != 0)) moving |= Bit(i);
  }
  return moving;
}
