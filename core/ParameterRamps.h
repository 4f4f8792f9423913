// The parameters' glides: per parameter the value the processing uses now, the target the
// stored value maps to, the step per frame and the frames left; and the frames left of the
// longest glide. A change of a gliding parameter reaches its target over the ramp length
// (a tenth of a second); any other change takes effect at the next frame.
//
// Threads: the control thread arms a ramp (Arm) while the audio thread advances them, so every
// field is a relaxed atomic. Advancing only moves the values: the owner applies a parameter
// whose value moved.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "model/ParameterTable.h"
#include "model/ProgramRecord.h"

class ParameterRamps {
 public:
  static constexpr std::uint32_t Bit(int Index) { return std::uint32_t{1} << Index; }

  // Frames of a glide at SampleRate (a tenth of a second, at least one).
  void SetSampleRate(float SampleRate);
  std::int32_t Length() const { return FLength.load(std::memory_order_relaxed); }

  // Starts parameter Index towards the processing value Target: over the ramp length for a
  // gliding parameter, at the next frame for any other.
  void Arm(int Index, float Target);
  // Every parameter takes its target at the next frame.
  void ArmAllAtOnce();

  float Current(int Index) const { return FCurrent[Index].load(std::memory_order_relaxed); }
  // Frames left of the longest ramp armed; nothing moves once it is out.
  std::int32_t Countdown() const { return FCountdown.load(std::memory_order_relaxed); }
  std::int32_t FramesLeft(int Index) const { return FFramesLeft[Index].load(std::memory_order_relaxed); }

  // Moves parameter Index on by Frames frames; false when its ramp had ended (nothing moved).
  // Inline: the block routine asks it of every parameter on every frame of a glide.
  bool Advance(int Index, std::int32_t Frames) {
    const std::int32_t left = FFramesLeft[Index].load(std::memory_order_relaxed);
    if (left <= 0) return false;
    FCurrent[Index].store(ValueAfter(Index, left, FCurrent[Index].load(std::memory_order_relaxed),
                                     FStep[Index].load(std::memory_order_relaxed),
                                     FTarget[Index].load(std::memory_order_relaxed), Frames),
                          std::memory_order_relaxed);
    FFramesLeft[Index].store(left - Frames, std::memory_order_relaxed);
    return true;
  }
  // Counts Frames off the longest ramp.
  void EndFrames(std::int32_t Frames) { FCountdown.fetch_sub(Frames, std::memory_order_relaxed); }
  // Advance(Index, 1) for up to Frames frames, each frame's value into Values; stops after the
  // first value that is not above 0. Answers the frames done.
  std::int32_t AdvanceFrames(int Index, std::int32_t Frames, float* Values);
  // The values Advance(Index, 1) would give on each of the next Frames frames, into Values, and
  // the ramp moved on by them; it must have at least Frames frames left.
  void TakeValues(int Index, std::int32_t Frames, float* Values);

  // The parameters whose ramps have frames left into Active (kNumParams entries); answers how
  // many.
  int Active(int* Active) const;
  // The parameters with frames of their ramps left (bit i for parameter i), leaving out those
  // that have come to rest on their target and are in the mask RestingChangesNothing.
  std::uint32_t Moving(std::uint32_t RestingChangesNothing) const;

  // Replaces a ramp's step: what a control thread re-arming a ramp that the audio thread has
  // moved on since leaves behind (a step computed from an older value).
  void ForceStep(int Index, float Step) { FStep[Index].store(Step, std::memory_order_relaxed); }

 private:
  // A ramp re-armed by the control thread while the audio thread advances it starts from a value
  // read a moment earlier, so it can overshoot. An attack, threshold or knee pushed past its
  // range would leave the gate's state non-finite, so ramping values stay within the
  // parameter's processing range, where every target lies.
  static float KeepWithinRamp(int Index, float Value) {
    const TParameterInfo& info = ParameterInfo[Index];
    return std::clamp(Value, std::min(info.DspMin, info.DspMax), std::max(info.DspMin, info.DspMax));
  }
  // A ramp's value Frames frames on from Current, with Left frames of it left: Frames steps
  // further, or the target once the ramp ends.
  static float ValueAfter(int Index, std::int32_t Left, double Current, double Step, float Target,
                          std::int32_t Frames) {
    return Left - Frames > 1 ? KeepWithinRamp(Index, static_cast<float>(Current + Frames * Step)) : Target;
  }
  // ValueAfter(..., 1) frame by frame for Frames frames, each frame's value into Values.
  static void StepValues(int Index, std::int32_t Left, float Current, float Step, float Target, std::int32_t Frames,
                         float* Values);

  std::atomic<float> FTarget[kNumParams]{};
  std::atomic<float> FCurrent[kNumParams]{};
  std::atomic<float> FStep[kNumParams]{};
  std::atomic<std::int32_t> FFramesLeft[kNumParams]{};
  std::atomic<std::int32_t> FCountdown{0};
  std::atomic<std::int32_t> FLength{4410};
};
