// Downward expander and noise gate: soft-knee gain curve held as a table that is rebuilt in
// slices, peak detector, ten-stage hold cascade, attack/decay smoother, range, ducking,
// stereo link and gain meters.
//
// All state lives inside the object; nothing is allocated after construction. Processing and
// the setters run on one thread (the audio thread). The meters and the two switches they depend
// on are also read by the editor's thread, so those are relaxed atomics.
#pragma once

#include <atomic>
#include <cstdint>

#include "SuperAudioEffect.h"

namespace gate_kernels {
class TCurveReader;
class THoldCascade;
}

class TDownwardExpanderGate : public TSuperAudioEffect {
 public:
  static constexpr std::int32_t kCurveSize = 40002;
  static constexpr int kHoldStageCount = 10;

  explicit TDownwardExpanderGate(float SampleRate);

  void SetSampleRate(float Value) override;
  void SetThreshold(float Value);
  void SetAttack(float Value);
  void SetHold(float Value);
  void SetDecay(float Value);
  void SetDucking(bool Value);
  void SetRange(float Value);
  void SetKnee(float Value);
  void SetRatio(float Value);
  void SetStereoLink(bool Value);
  void Reset();

  void InvalidateCurve();
  void BuildCurve(std::int32_t Count);
  // The curve gain for key level x (x >= 1e-20): table or formula, as the curve state says.
  float LookupCurve(float x) const;
  // The curve formula itself, for any key level.
  float CurveFormula(float x) const;

  // Self-keyed stereo processing.
  void Process(float* Buffer1, float* Buffer2, std::int32_t SampleFrames) override;
  void ProcessStereo(float* Buffer1, float* Buffer2, const float* Key1, const float* Key2,
                     std::int32_t SampleFrames);
  void ProcessMono(float* Buffer, const float* Key, std::int32_t SampleFrames);
  // A glide: frames whose curve, time constants or range change from one frame to the next,
  // processed with the same results as blocks of one frame each. Per frame, the setters of that
  // frame are called, then GlideFrameStereo (or GlideFrameMono) with its keys; FinishGlideStereo
  // (or FinishGlideMono) then multiplies the buffers by the gains of all those frames, given the
  // same keys again. A glide holds up to kGlideFrames frames; the switches (ducking, stereo
  // link) must not change in it.
  static constexpr std::int32_t kGlideFrames = 512;
  void GlideFrameStereo(float Key1, float Key2);
  void GlideFrameMono(float Key);
  // Count frames of a glide at once, given each frame's values of the parameters that move
  // (null for the others): the same as, frame by frame, the setters of the moving ones in the
  // order below and then GlideFrameStereo (Key2 null: GlideFrameMono).
  struct TGlideValues {
    const float* Threshold;
    const float* Attack;
    const float* Hold;
    const float* Decay;
    const float* Range;
    const float* Knee;
    const float* Ratio;
  };
  void GlideFrames(const TGlideValues& Values, std::int32_t Count, const float* Key1, const float* Key2);
  void FinishGlideStereo(float* Buffer1, float* Buffer2, const float* Key1, const float* Key2);
  void FinishGlideMono(float* Buffer, const float* Key);
  // Fills Gains[0..1] with the extreme gains since the last read and re-arms the meters.
  void ReadGainMeters(float* Gains);
  // The deepest gain applied since the last take (kNoGainTraced: none), kept only while traced
  // (audio thread; the trace costs a pass over each chunk's gains).
  static constexpr float kNoGainTraced = 2.0f;
  void TraceDeepestGain(bool On);
  bool TracingDeepestGain() const { return FTraceDeepest; }
  float TakeDeepestGain();
  // For tests: which of the hold cascade's kernels to use on a processor that has faster ones,
  // so that each can be checked through the whole block routine: the fastest (Automatic), AVX2
  // without AVX-512, or the portable one (the baseline instruction set). Set while no block is
  // being processed.
  enum class TKernelChoice { Automatic, Avx2, Portable };
  void UseKernels(TKernelChoice Choice) { FKernels = Choice; }

  // Read access for the plug-in and for tests.
  float Threshold() const { return FThreshold; }
  float Attack() const { return FAttack; }
  float Hold() const { return FHold; }
  float Decay() const { return FDecay; }
  bool Ducking() const { return FDucking.load(std::memory_order_relaxed); }
  float Range() const { return FRange; }
  float Knee() const { return FKnee; }
  float Ratio() const { return FRatio; }
  bool StereoLink() const { return FStereoLink.load(std::memory_order_relaxed); }
  float AttackCoef() const { return FAttackCoef; }
  float HoldCoef() const { return FHoldCoef; }
  float DecayCoef() const { return FDecayCoef; }
  float KneeExponent() const { return FKneeExponent; }
  float Envelope(int Channel) const { return FEnvelope[Channel]; }
  float HoldStage(int Channel, int Stage) const { return FHoldStages[Channel][Stage]; }
  float GainMeter(int Channel) const { return FGainMeter[Channel].load(std::memory_order_relaxed); }
  float CurveEntry(std::int32_t Index) const { return FCurve[Index]; }
  bool CurveDirty() const { return FCurveDirty; }
  std::int32_t CurveIndex() const { return FCurveIndex; }

 private:
  // The curve as it stands: the table when complete, else the formula.
  gate_kernels::TCurveReader CurveReader() const;
  // Computes the entries a block of SampleFrames brings to a rebuild under way; then the curve.
  gate_kernels::TCurveReader BlockCurve(std::int32_t SampleFrames);

  // Entries of a rebuild are computed once this many are due, and all at its end.
  static constexpr std::int32_t kCurveBatch = 64;

  void ComputeCurveEntries();
  // The bounds' factors after a change of ratio or knee, and then the bounds; the bounds alone
  // after a change of threshold.
  void UpdateCurveFactors();
  void UpdateCurveBounds();
  // Starts a glide at its first frame; answers whether its curve stays complete throughout.
  bool GlideCurveSettled();
  void SmoothingCoefs(const float* Values, float Scale, std::int32_t Count, float* Coefs) const;
  void GlideFrame(float Key1, const float* Key2);
  void RecordGlideSettings();
  // Count frames of a glide in which only the time constants and the range move: each frame's
  // settings recorded, as GlideFrame does, in one loop, and the members left at the last
  // frame's values.
  void RecordFrameSettings(const TGlideValues& Values, std::int32_t Count);
  // Count frames at the start of a glide in which the threshold moves and the ratio and knee
  // stay (the time constants and the range may move): each frame's levels, curve shape and
  // settings recorded, as GlideFrame does, in one loop.
  void RecordThresholdGlide(const TGlideValues& Values, std::int32_t Count, const float* Key1, const float* Key2);
  // Keeps the curve's shape for a frame that reads the formula; answers whether it does.
  bool RecordGlideShape();
  // The inputs of the frames that read the formula, from their levels and shapes.
  void ResolveGlideInputs(int Channels);
  // Turns a glide's hold-stage inputs of one channel into the gains to apply; folds them into
  // Extreme.
  template <typename TInputs, typename TQuietFrames>
  void RunGlideChannel(int Channel, bool Ducking, float& Extreme, const TInputs& Inputs,
                       const TQuietFrames& QuietFrames);
  template <typename TInputs, typename TQuietFrames>
  std::int32_t SettledGlideFrames(const gate_kernels::THoldCascade& Cascade, float* Work, std::int32_t Count,
                                  const TInputs& Inputs, const TQuietFrames& QuietFrames) const;
  auto GlideInputs(int Channel, const float* Key1, const float* Key2);
  auto GlideQuietFrames(const float* Key1, const float* Key2) const;
  float* DeepestTrace() { return FTraceDeepest ? &FDeepestGain : nullptr; }
  void TraceGlideGains(int Channel);

  float FThreshold;
  float FAttack;
  float FHold;
  float FDecay;
  std::atomic<bool> FDucking;
  float FRange;
  float FKnee;
  float FRatio;
  std::atomic<bool> FStereoLink;
  float FAttackCoef;
  float FHoldCoef;
  float FDecayCoef;
  // Per channel: the envelope and the hold stages, stored as gain + 1.
  float FEnvelope[2];
  float FHoldStages[2][kHoldStageCount];
  float FKneeExponent;
  // (1 - FRatio) ln FThreshold in double, updated by the setters of either.
  double FThresholdTerm;
  // The levels where the formula's result is known without it (see TCurveBounds), and the
  // factors of the threshold that give them, updated by the curve's setters.
  double FLoudFactor;
  double FQuietFactor;
  float FLoudLevel;
  float FQuietLevel;
  std::atomic<float> FGainMeter[2];
  bool FTraceDeepest = false;
  float FDeepestGain = kNoGainTraced;
  float FCurve[kCurveSize];
  // Keys no larger in magnitude than this give a hold-stage input of 1.0 (see the curve reader).
  float FQuietKey;
  bool FCurveDirty;
  // Last entry of the rebuild under way (-1: none), and how many entries are computed.
  std::int32_t FCurveIndex;
  std::int32_t FCurveComputed;
  TKernelChoice FKernels;
  // A glide under way: the hold-stage inputs of its frames per channel and each frame's
  // coefficients and range.
  // A glide's settings frame by frame, one array per setting: the coefficients of hold, attack
  // and decay, and the range.
  enum TGlideSetting { kGlideHold, kGlideAttack, kGlideDecay, kGlideRange, kGlideSettingCount };
  struct TGlideShape {
    float Threshold, Ratio, KneeExponent, Loud, Quiet;
    bool Pending;
  };
  std::int32_t FGlideCount = 0;
  // The curve was complete at the glide's first frame: no setter of it moves in this glide, so
  // the hold-stage inputs are computed from the keys at its end, as in a block.
  bool FGlideCurveSettled = false;
  float FGlideInputs[2][kGlideFrames];
  float FGlideSettings[kGlideSettingCount][kGlideFrames];
  TGlideShape FGlideShapes[kGlideFrames];
  // A glide's coefficients of attack, hold and decay, frame by frame.
  float FGlideCoefs[3][kGlideFrames];
};
