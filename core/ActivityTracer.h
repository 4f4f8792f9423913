// The audio thread's side of the activity trace: it gathers the key and output peaks and the
// deepest gain of the frames it is shown, and publishes one entry per stretch of at least
// kStretchFrames frames, at a block's end (so never more than one per block). While nobody
// reads, it only counts the frames, so that the entries after a pause sit at their true time.
#pragma once

#include <cstdint>

#include "core/ActivityRing.h"

class ActivityTracer {
 public:
  static constexpr std::int32_t kStretchFrames = 256;

  // A block begins; Wanted: somebody reads. Answers whether the block is traced.
  bool BeginBlock(bool Wanted) {
    if (!Wanted) {
      FOpen = false;
      return false;
    }
    if (!FOpen) StartStretch();
    FOpen = true;
    return true;
  }
  // The keys the gate took for Frames frames (Right null: one channel).
  void AddKeys(const float* Left, const float* Right, std::int32_t Frames) {
    FEntry.KeyPeak = Peak(Left, Frames, FEntry.KeyPeak);
    if (Right != nullptr) FEntry.KeyPeak = Peak(Right, Frames, FEntry.KeyPeak);
  }
  void AddOutputs(const float* Left, const float* Right, std::int32_t Frames) {
    FEntry.OutputPeak = Peak(Left, Frames, FEntry.OutputPeak);
    if (Right != nullptr) FEntry.OutputPeak = Peak(Right, Frames, FEntry.OutputPeak);
  }
  // The block's end: its Frames and the deepest gain the gate applied in it (above 1: the gate
  // did not run, which leaves the signal as it is). A full stretch goes to Ring.
  void EndBlock(std::int32_t Frames, float DeepestGain, ActivityRing& Ring) {
    FPosition += static_cast<std::uint64_t>(Frames);
    if (!FOpen) return;
    FEntry.Frames += Frames;
    if (DeepestGain < FEntry.DeepestGain) FEntry.DeepestGain = DeepestGain;
    if (FEntry.Frames < kStretchFrames) return;
    Ring.Publish(FEntry);
    StartStretch();
  }
  // Processing restarts: the stretch under way is dropped.
  void Restart() { FOpen = false; }

 private:
  // The largest magnitude of Frames values and Start; NaNs are passed over.
  static float Peak(const float* Values, std::int32_t Frames, float Start) {
    float peak = Start;
    for (std::int32_t i = 0; i < Frames; ++i) {
      const float magnitude = Values[i] < 0.0f ? -Values[i] : Values[i];
      peak = magnitude > peak ? magnitude : peak;
    }
    return peak;
  }
  void StartStretch() {
    FEntry = GateActivity{};
    FEntry.StartFrame = FPosition;
  }

  GateActivity FEntry;
  std::uint64_t FPosition = 0;
  bool FOpen = false;
};
