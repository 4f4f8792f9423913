// Downward expander gate: control values, the gain curve table and block processing.
//
// Numerics: every stored value is a 32-bit float; each formula is evaluated in double and
// rounded once to float where its result is stored. The block processing below reorders work
// for speed but performs exactly the same roundings in the same per-sample order, so its
// results are bit-identical to a plain per-sample evaluation.
#include "dsp/DownwardExpanderGate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

#include "dsp/CurveCertificate.h"
#include "dsp/GateKernels.h"

namespace {

using gate_kernels::TCurveBounds;
using gate_kernels::TCurveReader;
using gate_kernels::TCurveShape;
using gate_kernels::THoldCascade;
using gate_kernels::TSmootherSettings;

constexpr std::int32_t kLastCurveEntry = TDownwardExpanderGate::kCurveSize - 1;
// Samples per chunk of the block loop; the key levels of one chunk are held on the stack.
constexpr std::int32_t kChunkFrames = 512;
// Frames of a settled channel whose inputs are computed and compared at a time.
constexpr std::int32_t kSettledProbe = 8;

float SmoothingCoef(float Time, float SampleRate) {
  return static_cast<float>(
      1.0 - std::exp(-1.0 / (static_cast<double>(Time) * static_cast<double>(SampleRate))));
}

THoldCascade::TKernel KernelFor(TDownwardExpanderGate::TKernelChoice Choice) {
  switch (Choice) {
    case TDownwardExpanderGate::TKernelChoice::Avx2:
      return THoldCascade::TKernel::Avx2;
    case TDownwardExpanderGate::TKernelChoice::Portable:
      return THoldCascade::TKernel::Portable;
    default:
      return THoldCascade::TKernel::Automatic;
  }
}

float MeterRearmValue(bool Ducking) { return Ducking ? 1.0f : 0.0f; }

// Start value of a block's meter accumulator: one that every gain replaces.
float MeterIdentity(bool Ducking) {
  return Ducking ? std::numeric_limits<float>::infinity()
                 : -std::numeric_limits<float>::infinity();
}

// Merges a block's extreme gain into a meter: larger in normal mode, smaller when ducking.
// Returns true when the meter took the value. The editor thread may re-arm the meter at any
// time; the compare-exchange keeps a re-arm from being overwritten by a stale comparison.
bool MergeMeter(std::atomic<float>& Meter, float Extreme, bool Ducking) {
  float current = Meter.load(std::memory_order_relaxed);
  for (;;) {
    const bool beyond = Ducking ? (Extreme < current) : (Extreme > current);
    if (!beyond) {
      return false;
    }
    if (Meter.compare_exchange_weak(current, Extreme, std::memory_order_relaxed)) {
      return true;
    }
  }
}

// The leading frames a settled channel's state covers, with the settled value in Work for them:
// those whose keys are quiet enough for an input of 1.0 (QuietFrames(Frames) counts them) where
// that is the value, then those whose inputs equal it, looked at kSettledProbe frames at a time
// (Probe(First, Frames) puts their inputs into Work and answers whether they lie in [1, 2]).
// Ready: the inputs the last probe computed beyond the covered frames; ReadyInRange: its answer.
struct TSettledLead {
  std::int32_t Covered;
  std::int32_t Ready;
  bool ReadyInRange;
};

template <typename TProbe, typename TQuietFrames>
TSettledLead SettledLead(const THoldCascade& Channel, float* Work, std::int32_t Count, const TProbe& Probe,
                         const TQuietFrames& QuietFrames) {
  const float value = Channel.SettledValue();
  TSettledLead lead{value == 1.0f ? QuietFrames(Count) : 0, 0, true};
  std::fill(Work, Work + lead.Covered, value);
  while (lead.Covered < Count) {
    const std::int32_t probe = std::min(kSettledProbe, Count - lead.Covered);
    lead.ReadyInRange = Probe(lead.Covered, probe);
    const std::int32_t equal = Channel.SettledFrames(Work + lead.Covered, probe);
    lead.Covered += equal;
    lead.Ready = probe - equal;
    if (equal < probe) break;
  }
  return lead;
}

// Fills Work[0..Count) with a channel's envelope values. Inputs(First, Out, Frames) writes the
// hold-stage inputs of frames First .. First + Frames to Out and answers whether they lie in
// [1, 2]; it runs inside the cascade's loop where that kernel applies, before it otherwise.
// QuietFrames(Frames) counts the leading frames whose keys are quiet enough to give an input of
// 1.0 without a curve lookup. Answers whether the channel stayed settled throughout (all
// envelope values the same).
template <typename TInputs, typename TQuietFrames>
bool RunDetector(THoldCascade& Channel, const TSmootherSettings& Settings, float* Work, std::int32_t Count,
                 const TInputs& Inputs, const TQuietFrames& QuietFrames) {
  std::int32_t first = 0;  // leading frames that the settled state covers
  std::int32_t ready = 0;  // inputs from there on already in Work (from the last probe)
  bool readyInRange = true;
  if (Channel.IsSettled(Settings)) {
    // The leading inputs equal to the settled value are their own envelope values; the cascade
    // takes over at the first that differs. Closed on silence, the inputs of quiet keys are
    // known to be that value without computing them. The rest is looked at a few frames at a
    // time, so that a chunk that leaves the state early still runs the detector inside the
    // cascade's loop.
    const auto probe = [&Inputs, Work](std::int32_t First, std::int32_t Frames) {
      return Inputs(First, Work + First, Frames);
    };
    const TSettledLead lead = SettledLead(Channel, Work, Count, probe, QuietFrames);
    first = lead.Covered;
    ready = lead.Ready;
    readyInRange = lead.ReadyInRange;
    if (first == Count) return true;
  }
  float* rest = Work + first;
  const std::int32_t count = Count - first;
  bool done = false;
  if (ready == 0) {
    const auto produce = [&Inputs, rest, first](std::int32_t First, std::int32_t Frames)
                             __attribute__((always_inline)) { return Inputs(first + First, rest + First, Frames); };
    done = Channel.RunProducing(Settings, rest, count, produce);
  } else if (readyInRange) {
    // The inputs the probe computed are not computed again.
    const auto produce = [&Inputs, rest, first, ready](std::int32_t First, std::int32_t Frames)
                             __attribute__((always_inline)) {
      const std::int32_t from = First > ready ? First : ready;
      const std::int32_t end = First + Frames;
      return from >= end || Inputs(first + from, rest + from, end - from);
    };
    done = Channel.RunProducing(Settings, rest, count, produce);
  }
  if (!done) Channel.Run(Settings, rest, count, Inputs(first, rest, count));
  return false;
}

// The smallest of Count values (at least one), in vector lanes.
float SmallestOf(const float* Values, std::int32_t Count) {
  float smallest = Values[0];
  for (std::int32_t i = 1; i < Count; ++i) smallest = Values[i] < smallest ? Values[i] : smallest;
  return smallest;
}

// Range, ducking and meter for a chunk's envelope values, and the multiplication of the
// buffers (Buffer2 may be null). A settled chunk has one gain throughout, mapped once.
// Deepest (null: not traced) takes the smallest gain of the chunk.
void ApplyChunk(float* Work, bool Settled, std::int32_t Count, const TSmootherSettings& Settings,
                float& Extreme, float* Buffer1, float* Buffer2, float* Deepest) {
  if (Settled) {
    gate_kernels::MapGains(Work, 1, Settings, Extreme);
    if (Deepest != nullptr) *Deepest = std::min(*Deepest, Work[0]);
    gate_kernels::ApplyGain(Buffer1, Work[0], Count);
    if (Buffer2 != nullptr) gate_kernels::ApplyGain(Buffer2, Work[0], Count);
    return;
  }
  gate_kernels::MapGains(Work, Count, Settings, Extreme);
  if (Deepest != nullptr) *Deepest = std::min(*Deepest, SmallestOf(Work, Count));
  gate_kernels::ApplyGains(Buffer1, Work, Count);
  if (Buffer2 != nullptr) gate_kernels::ApplyGains(Buffer2, Work, Count);
}

// The inputs of a channel keyed by Key alone, and how many leading frames of it are quiet.
auto SelfKeyedInputs(const TCurveReader& Curve, const float* Key) {
  return [&Curve, Key](std::int32_t First, float* Out, std::int32_t Frames) __attribute__((always_inline)) {
    return Curve.HoldInputs(Key + First, Out, Frames);
  };
}

auto QuietFramesOf(const TCurveReader& Curve, const float* Key1, const float* Key2) {
  return [&Curve, Key1, Key2](std::int32_t Frames) { return Curve.QuietFrames(Key1, Key2, Frames); };
}

static_assert(std::atomic<float>::is_always_lock_free, "meters must be lock-free");
static_assert(std::atomic<bool>::is_always_lock_free, "switches must be lock-free");

}  // namespace

TDownwardExpanderGate::TDownwardExpanderGate(float SampleRate)
    : TSuperAudioEffect(SampleRate),
      FThreshold(1.0f),
      FAttack(0.0001f),
      FHold(0.25f),
      FDecay(0.001f),
      FDucking(false),
      FRange(0.01f),
      FKnee(3.0f),
      FRatio(4.0f),
      FStereoLink(true),
      FAttackCoef(0.0f),
      FHoldCoef(0.0f),
      FDecayCoef(0.0f),
      FEnvelope{1.0f, 1.0f},
      FHoldStages{},
      FKneeExponent(static_cast<float>(6.02 / 3.0)),
      FThresholdTerm(TCurveShape::ThresholdTerm(1.0f, 4.0f)),
      FLoudFactor(0.0),
      FQuietFactor(0.0),
      FLoudLevel(0.0f),
      FQuietLevel(0.0f),
      FGainMeter{0.0f, 0.0f},
      FCurve{},
      FQuietKey(-1.0f),
      FCurveDirty(false),
      FCurveIndex(-1),
      FCurveComputed(0),
      FKernels(TKernelChoice::Automatic) {
  TDownwardExpanderGate::SetSampleRate(SampleRate);
  UpdateCurveFactors();
  BuildCurve(kCurveSize);
  Reset();
}

void TDownwardExpanderGate::SetSampleRate(float Value) {
  TSuperAudioEffect::SetSampleRate(Value);
  SetAttack(FAttack);
  SetHold(FHold);
  SetDecay(FDecay);
}

void TDownwardExpanderGate::SetThreshold(float Value) {
  FThreshold = Value;
  FThresholdTerm = TCurveShape::ThresholdTerm(FThreshold, FRatio);
  UpdateCurveBounds();
  InvalidateCurve();
}

void TDownwardExpanderGate::UpdateCurveFactors() {
  FLoudFactor = TCurveBounds::LoudFactor(FRatio, FKneeExponent);
  FQuietFactor = TCurveBounds::QuietFactor(FRatio, FKneeExponent);
  UpdateCurveBounds();
}

void TDownwardExpanderGate::UpdateCurveBounds() {
  const TCurveBounds bounds(FThreshold, FLoudFactor, FQuietFactor);
  FLoudLevel = bounds.Loud();
  FQuietLevel = bounds.Quiet();
}

void TDownwardExpanderGate::SetAttack(float Value) {
  FAttack = Value;
  FAttackCoef = SmoothingCoef(FAttack, FSampleRate);
}

void TDownwardExpanderGate::SetHold(float Value) {
  FHold = Value;
  // Each of the ten hold stages gets one eighth of the hold time as its time constant.
  FHoldCoef = SmoothingCoef(FHold * 0.125f, FSampleRate);
}

void TDownwardExpanderGate::SetDecay(float Value) {
  FDecay = Value;
  FDecayCoef = SmoothingCoef(FDecay, FSampleRate);
}

void TDownwardExpanderGate::SetDucking(bool Value) {
  FDucking.store(Value, std::memory_order_relaxed);
}

void TDownwardExpanderGate::SetRange(float Value) { FRange = Value; }

void TDownwardExpanderGate::SetKnee(float Value) {
  FKnee = Value;
  FKneeExponent = static_cast<float>(6.02 / static_cast<double>(FKnee));
  UpdateCurveFactors();
  InvalidateCurve();
}

void TDownwardExpanderGate::SetRatio(float Value) {
  FRatio = Value;
  FThresholdTerm = TCurveShape::ThresholdTerm(FThreshold, FRatio);
  UpdateCurveFactors();
  InvalidateCurve();
}

void TDownwardExpanderGate::SetStereoLink(bool Value) {
  FStereoLink.store(Value, std::memory_order_relaxed);
}

void TDownwardExpanderGate::Reset() {
  for (int channel = 0; channel < 2; ++channel) {
    FEnvelope[channel] = 1.0f;
    std::fill(std::begin(FHoldStages[channel]), std::end(FHoldStages[channel]), 1.0f);
    FGainMeter[channel].store(0.0f, std::memory_order_relaxed);
  }
}

void TDownwardExpanderGate::InvalidateCurve() {
  FCurveIndex = -1;
  FCurveComputed = 0;
  FCurveDirty = true;
}

void TDownwardExpanderGate::BuildCurve(std::int32_t Count) {
  if (Count > 0) {
    FCurveIndex = std::min(kLastCurveEntry, FCurveIndex + std::min(Count, kCurveSize));
  }
  const bool complete = FCurveIndex == kLastCurveEntry;
  // The entries up to FCurveIndex are computed in batches. While a threshold, ratio or knee
  // glides, the rebuild starts again every sample, and entries computed one per sample for
  // a shape that is gone before the table is complete would never be read.
  if (complete || FCurveIndex + 1 - FCurveComputed >= kCurveBatch) {
    ComputeCurveEntries();
  }
  if (complete) {
    FCurveIndex = -1;
    FCurveComputed = 0;
    FCurveDirty = false;
    FQuietKey = TCurveReader::QuietKeyLimit(FCurve);
  }
}

void TDownwardExpanderGate::ComputeCurveEntries() {
  const TCurveShape shape(FThresholdTerm, FRatio, FKneeExponent);
  const double* entryLogs = gate_kernels::CurveEntryLogs();
  for (; FCurveComputed <= FCurveIndex; ++FCurveComputed) {
    FCurve[FCurveComputed] = shape.GainOfLog(entryLogs[FCurveComputed]);
  }
}

gate_kernels::TCurveReader TDownwardExpanderGate::CurveReader() const {
  return TCurveReader(FCurve, !FCurveDirty, TCurveShape(FThresholdTerm, FRatio, FKneeExponent), FQuietKey,
                      gate_kernels::TCurveBounds(FLoudLevel, FQuietLevel));
}

gate_kernels::TCurveReader TDownwardExpanderGate::BlockCurve(std::int32_t SampleFrames) {
  if (FCurveDirty) {
    BuildCurve(SampleFrames);
  }
  return CurveReader();
}

float TDownwardExpanderGate::LookupCurve(float x) const { return CurveReader().Gain(x); }

float TDownwardExpanderGate::CurveFormula(float x) const {
  return TCurveShape(FThresholdTerm, FRatio, FKneeExponent).Gain(x);
}

void TDownwardExpanderGate::Process(float* Buffer1, float* Buffer2, std::int32_t SampleFrames) {
  ProcessStereo(Buffer1, Buffer2, Buffer1, Buffer2, SampleFrames);
}

void TDownwardExpanderGate::ProcessStereo(float* Buffer1, float* Buffer2, const float* Key1,
                                          const float* Key2, std::int32_t SampleFrames) {
  if (SampleFrames <= 0) {
    return;
  }
  const TCurveReader curve = BlockCurve(SampleFrames);
  const bool ducking = FDucking.load(std::memory_order_relaxed);
  const bool linked = FStereoLink.load(std::memory_order_relaxed);
  const TSmootherSettings settings(FHoldCoef, FAttackCoef, FDecayCoef, FRange, ducking);

  THoldCascade channel1(FEnvelope[0], FHoldStages[0], KernelFor(FKernels));
  float extreme1 = MeterIdentity(ducking);
  if (linked) {
    // One detector on the mean of both keys drives both channels; channel 2's state rests.
    float work[kChunkFrames];
    for (std::int32_t offset = 0; offset < SampleFrames; offset += kChunkFrames) {
      const std::int32_t count = std::min(kChunkFrames, SampleFrames - offset);
      const float* key1 = Key1 + offset;
      const float* key2 = Key2 + offset;
      const bool settled = RunDetector(channel1, settings, work, count,
                                       [&curve, key1, key2](std::int32_t First, float* Out, std::int32_t Frames)
                                           __attribute__((always_inline)) {
                                             return curve.LinkedHoldInputs(key1 + First, key2 + First, Out, Frames);
                                           },
                                       QuietFramesOf(curve, key1, key2));
      ApplyChunk(work, settled, count, settings, extreme1, Buffer1 + offset, Buffer2 + offset, DeepestTrace());
    }
  } else {
    THoldCascade channel2(FEnvelope[1], FHoldStages[1], KernelFor(FKernels));
    float extreme2 = MeterIdentity(ducking);
    float work1[kChunkFrames];
    float work2[kChunkFrames];
    for (std::int32_t offset = 0; offset < SampleFrames; offset += kChunkFrames) {
      const std::int32_t count = std::min(kChunkFrames, SampleFrames - offset);
      // Both keys of the chunk are read before either buffer is written, so any buffer may
      // also serve as a key.
      const float* key1 = Key1 + offset;
      const float* key2 = Key2 + offset;
      const bool settled2 =
          RunDetector(channel2, settings, work2, count, SelfKeyedInputs(curve, key2), QuietFramesOf(curve, key2, key2));
      const bool settled1 =
          RunDetector(channel1, settings, work1, count, SelfKeyedInputs(curve, key1), QuietFramesOf(curve, key1, key1));
      ApplyChunk(work2, settled2, count, settings, extreme2, Buffer2 + offset, nullptr, DeepestTrace());
      ApplyChunk(work1, settled1, count, settings, extreme1, Buffer1 + offset, nullptr, DeepestTrace());
    }
    channel2.Store(FEnvelope[1], FHoldStages[1]);
    MergeMeter(FGainMeter[1], extreme2, ducking);
  }
  channel1.Store(FEnvelope[0], FHoldStages[0]);
  MergeMeter(FGainMeter[0], extreme1, ducking);
}

void TDownwardExpanderGate::ProcessMono(float* Buffer, const float* Key,
                                        std::int32_t SampleFrames) {
  if (SampleFrames <= 0) {
    return;
  }
  const TCurveReader curve = BlockCurve(SampleFrames);
  const bool ducking = FDucking.load(std::memory_order_relaxed);
  const TSmootherSettings settings(FHoldCoef, FAttackCoef, FDecayCoef, FRange, ducking);

  THoldCascade channel(FEnvelope[0], FHoldStages[0], KernelFor(FKernels));
  float extreme = MeterIdentity(ducking);
  float work[kChunkFrames];
  for (std::int32_t offset = 0; offset < SampleFrames; offset += kChunkFrames) {
    const std::int32_t count = std::min(kChunkFrames, SampleFrames - offset);
    const float* key = Key + offset;
    const bool settled =
        RunDetector(channel, settings, work, count, SelfKeyedInputs(curve, key), QuietFramesOf(curve, key, key));
    ApplyChunk(work, settled, count, settings, extreme, Buffer + offset, nullptr, DeepestTrace());
  }
  channel.Store(FEnvelope[0], FHoldStages[0]);
  // The single channel drives both meters.
  if (MergeMeter(FGainMeter[0], extreme, ducking)) {
    FGainMeter[1].store(extreme, std::memory_order_relaxed);
  }
}

void TDownwardExpanderGate::TraceDeepestGain(bool On) {
  FTraceDeepest = On;
  FDeepestGain = kNoGainTraced;
}

float TDownwardExpanderGate::TakeDeepestGain() {
  const float deepest = FDeepestGain;
  FDeepestGain = kNoGainTraced;
  return deepest;
}

void TDownwardExpanderGate::TraceGlideGains(int Channel) {
  if (FTraceDeepest && FGlideCount > 0)
    FDeepestGain = std::min(FDeepestGain, SmallestOf(FGlideInputs[Channel], FGlideCount));
}

void TDownwardExpanderGate::ReadGainMeters(float* Gains) {
  const float rearm = MeterRearmValue(FDucking.load(std::memory_order_relaxed));
  const float gain1 = FGainMeter[0].exchange(rearm, std::memory_order_relaxed);
  if (FStereoLink.load(std::memory_order_relaxed)) {
    // Linked channels share channel 1's detector and so its meter.
    FGainMeter[1].store(rearm, std::memory_order_relaxed);
    Gains[0] = gain1;
    Gains[1] = gain1;
  } else {
    Gains[0] = gain1;
    Gains[1] = FGainMeter[1].exchange(rearm, std::memory_order_relaxed);
  }
}

// ---------------------------------------------------------------------------------------------
// Glides
//
// A block of one frame builds one entry of a pending gain table (BlockCurve), reads the curve
// as it then stands for its key, runs the cascade with that frame's coefficients and maps the
// gain with its range. A glide does the first two frame by frame as the setters move (or, with
// the curve complete throughout, for all frames at its end), and the rest over all its frames
// at once where the coefficients or the range stayed the same (the cascade and the mapping give
// the same bits however a stretch is cut into blocks).

// A curve complete at the first frame stays so (only a setter of the curve would change it,
// and one that moves calls it from the first frame on).
bool TDownwardExpanderGate::GlideCurveSettled() {
  if (FGlideCount >= kGlideFrames) FGlideCount = kGlideFrames - 1;  // a caller's overrun stays inside
  if (FGlideCount == 0) FGlideCurveSettled = !FCurveDirty;
  return FGlideCurveSettled;
}

void TDownwardExpanderGate::RecordGlideSettings() {
  FGlideSettings[kGlideHold][FGlideCount] = FHoldCoef;
  FGlideSettings[kGlideAttack][FGlideCount] = FAttackCoef;
  FGlideSettings[kGlideDecay][FGlideCount] = FDecayCoef;
  FGlideSettings[kGlideRange][FGlideCount] = FRange;
  ++FGlideCount;
}

// Frames in which the formula stands for the table keep their levels and the curve's shape;
// the inputs of those frames are computed together at the glide's end, where the formula's
// evaluations of successive frames overlap.
void TDownwardExpanderGate::GlideFrameStereo(float Key1, float Key2) { GlideFrame(Key1, &Key2); }

void TDownwardExpanderGate::GlideFrameMono(float Key) { GlideFrame(Key, nullptr); }

// One frame of a glide; Key2 null for the mono channel.
inline void TDownwardExpanderGate::GlideFrame(float Key1, const float* Key2) {
  if (GlideCurveSettled()) {
    RecordGlideSettings();
    return;
  }
  const TCurveReader curve = BlockCurve(1);
  const bool linked = Key2 != nullptr && FStereoLink.load(std::memory_order_relaxed);
  const float level1 = Key2 == nullptr ? gate_kernels::KeyLevel(Key1)
                       : linked        ? gate_kernels::LinkedKeyLevel(Key1, *Key2)
                                       : gate_kernels::KeyLevel(Key1);
  const bool second = Key2 != nullptr && !linked;
  const float level2 = second ? gate_kernels::KeyLevel(*Key2) : 0.0f;
  if (RecordGlideShape()) {
    FGlideInputs[0][FGlideCount] = level1;
    FGlideInputs[1][FGlideCount] = level2;
  } else {
    FGlideInputs[0][FGlideCount] = curve.Input(level1);
    if (second) FGlideInputs[1][FGlideCount] = curve.Input(level2);
  }
  RecordGlideSettings();
}

// A threshold that moves on every frame is set without its term (1 - R) ln T, which only
// the formula reads: the frames keep the threshold itself (the term is a function of it and
// the ratio), and the term follows at the end.
// The time constants' coefficients are computed for all frames first (SmoothingCoefs), and
// each frame's setter takes its own.
void TDownwardExpanderGate::GlideFrames(const TGlideValues& Values, std::int32_t Count, const float* Key1,
                                        const float* Key2) {
  float* attackCoefs = FGlideCoefs[0];
  float* holdCoefs = FGlideCoefs[1];
  float* decayCoefs = FGlideCoefs[2];
  const std::int32_t count = std::min(Count, kGlideFrames);
  if (Values.Attack != nullptr) SmoothingCoefs(Values.Attack, 1.0f, count, attackCoefs);
  if (Values.Hold != nullptr) SmoothingCoefs(Values.Hold, 0.125f, count, holdCoefs);
  if (Values.Decay != nullptr) SmoothingCoefs(Values.Decay, 1.0f, count, decayCoefs);
  // Without a setter of the curve, whether it is complete is the same at every frame.
  const bool curveMoves = Values.Threshold != nullptr || Values.Knee != nullptr || Values.Ratio != nullptr;
  if (!curveMoves && count > 0 && GlideCurveSettled()) {
    RecordFrameSettings(Values, count);
    return;
  }
  if (Values.Threshold != nullptr && Values.Knee == nullptr && Values.Ratio == nullptr && count > 0 &&
      FGlideCount == 0) {
    RecordThresholdGlide(Values, count, Key1, Key2);
    FThresholdTerm = TCurveShape::ThresholdTerm(FThreshold, FRatio);
    return;
  }
  for (std::int32_t i = 0; i < count; ++i) {
    if (Values.Threshold != nullptr) {
      FThreshold = Values.Threshold[i];
      UpdateCurveBounds();
      InvalidateCurve();
    }
    if (Values.Attack != nullptr) {
      FAttack = Values.Attack[i];
      FAttackCoef = attackCoefs[i];
    }
    if (Values.Hold != nullptr) {
      FHold = Values.Hold[i];
      FHoldCoef = holdCoefs[i];
    }
    if (Values.Decay != nullptr) {
      FDecay = Values.Decay[i];
      FDecayCoef = decayCoefs[i];
    }
    if (Values.Range != nullptr) SetRange(Values.Range[i]);
    if (Values.Knee != nullptr) SetKnee(Values.Knee[i]);
    if (Values.Ratio != nullptr) SetRatio(Values.Ratio[i]);
    GlideFrame(Key1[i], Key2 != nullptr ? Key2 + i : nullptr);
  }
  if (Values.Threshold != nullptr && count > 0) FThresholdTerm = TCurveShape::ThresholdTerm(FThreshold, FRatio);
}

// Every frame's threshold setter leaves the table invalid, and its one-frame block starts the
// rebuild again (its first entry due, none computed): so every frame reads the formula, with
// its own threshold and bounds and the ratio and knee that stay.
void TDownwardExpanderGate::RecordThresholdGlide(const TGlideValues& Values, std::int32_t Count, const float* Key1,
                                                 const float* Key2) {
  const bool linked = Key2 != nullptr && FStereoLink.load(std::memory_order_relaxed);
  const bool second = Key2 != nullptr && !linked;
  for (std::int32_t i = 0; i < Count; ++i) {
    const float threshold = Values.Threshold[i];
    const TCurveBounds bounds(threshold, FLoudFactor, FQuietFactor);
    FGlideShapes[i] = {threshold, FRatio, FKneeExponent, bounds.Loud(), bounds.Quiet(), true};
    FGlideInputs[0][i] = linked ? gate_kernels::LinkedKeyLevel(Key1[i], Key2[i]) : gate_kernels::KeyLevel(Key1[i]);
    FGlideInputs[1][i] = second ? gate_kernels::KeyLevel(Key2[i]) : 0.0f;
  }
  FGlideCurveSettled = false;
  FThreshold = Values.Threshold[Count - 1];
  UpdateCurveBounds();
  InvalidateCurve();
  FCurveIndex = 0;
  RecordFrameSettings(Values, Count);
}

void TDownwardExpanderGate::RecordFrameSettings(const TGlideValues& Values, std::int32_t Count) {
  const float* moving[kGlideSettingCount] = {Values.Hold != nullptr ? FGlideCoefs[1] : nullptr,
                                             Values.Attack != nullptr ? FGlideCoefs[0] : nullptr,
                                             Values.Decay != nullptr ? FGlideCoefs[2] : nullptr, Values.Range};
  const float staying[kGlideSettingCount] = {FHoldCoef, FAttackCoef, FDecayCoef, FRange};
  // Frames beyond the glide's capacity overwrite its last frame, as GlideCurveSettled keeps an
  // overrun inside (which also leaves room for at least one frame here).
  const std::int32_t start = FGlideCount;
  const std::int32_t fit = std::min(Count, kGlideFrames - start);
  float last[kGlideSettingCount];
  for (int setting = 0; setting < kGlideSettingCount; ++setting) {
    float* frames = FGlideSettings[setting] + start;
    if (const float* values = moving[setting]) {
      std::copy_n(values, fit, frames);
      frames[fit - 1] = values[Count - 1];
      last[setting] = values[Count - 1];
    } else {
      std::fill_n(frames, fit, staying[setting]);
      last[setting] = staying[setting];
    }
  }
  FGlideCount = start + fit;
  const std::int32_t lastFrame = Count - 1;
  if (Values.Attack != nullptr) FAttack = Values.Attack[lastFrame];
  if (Values.Hold != nullptr) FHold = Values.Hold[lastFrame];
  if (Values.Decay != nullptr) FDecay = Values.Decay[lastFrame];
  FHoldCoef = last[kGlideHold];
  FAttackCoef = last[kGlideAttack];
  FDecayCoef = last[kGlideDecay];
  if (Values.Range != nullptr) SetRange(last[kGlideRange]);
}

// SmoothingCoef(Value * Scale) for each value (the setters' coefficients), proved a batch at a
// time where the platform can, else computed.
void TDownwardExpanderGate::SmoothingCoefs(const float* Values, float Scale, std::int32_t Count, float* Coefs) const {
  using gate_kernels::TSmoothingCertificate;
  for (std::int32_t first = 0; first < Count; first += TSmoothingCertificate::kBatch) {
    const int count = static_cast<int>(std::min<std::int32_t>(TSmoothingCertificate::kBatch, Count - first));
    float times[TSmoothingCertificate::kBatch];
    bool proved[TSmoothingCertificate::kBatch];
    for (int j = 0; j < count; ++j) times[j] = Values[first + j] * Scale;
    TSmoothingCertificate::Coefs(count, times, FSampleRate, Coefs + first, proved);
    for (int j = 0; j < count; ++j) {
      if (!proved[j]) Coefs[first + j] = SmoothingCoef(times[j], FSampleRate);
    }
  }
}

bool TDownwardExpanderGate::RecordGlideShape() {
  TGlideShape& shape = FGlideShapes[FGlideCount];
  shape.Pending = FCurveDirty;
  if (FCurveDirty) shape = {FThreshold, FRatio, FKneeExponent, FLoudLevel, FQuietLevel, true};
  return shape.Pending;
}

namespace {

// The hold-stage inputs of frames that read the formula, each with its own shape: known from
// the bounds where they give it, else proved by the certificate a batch at a time, else from
// the formula itself.
class TFormulaInputs {
 public:
  using TCertificate = gate_kernels::TCurveCertificate;

  void Add(float* Input, float Threshold, float Ratio, float Exponent, const TCurveBounds& Bounds) {
    const float level = *Input;
    const float known = Bounds.KnownInput(level);
    if (known != 0.0f) {
      *Input = known;
    } else if (!FCertify || !TCertificate::Covers(Threshold, Ratio, Exponent)) {
      *Input = gate_kernels::HoldInput(TCurveShape(Threshold, Ratio, Exponent).Gain(level));
    } else {
      FInputs[FCount] = Input;
      FLevels[FCount] = level;
      FThresholds[FCount] = Threshold;
      FRatios[FCount] = Ratio;
      FExponents[FCount] = Exponent;
      if (++FCount == kBatch) Flush();
    }
  }

  void Flush() {
    if (FCount == 0) return;
    float gains[kBatch];
    bool proved[kBatch];
    TCertificate::Gains(FCount, FLevels, FThresholds, FRatios, FExponents, gains, proved);
    for (int j = 0; j < FCount; ++j) {
      const float gain = proved[j] ? gains[j]
                                   : TCurveShape(static_cast<float>(FThresholds[j]), static_cast<float>(FRatios[j]),
                                                 static_cast<float>(FExponents[j]))
                                         .Gain(FLevels[j]);
      *FInputs[j] = gate_kernels::HoldInput(gain);
    }
    FCount = 0;
  }

 private:
  static constexpr int kBatch = TCertificate::kBatch;
  bool FCertify = TCertificate::Available();
  int FCount = 0;
  float* FInputs[kBatch] = {};
  float FLevels[kBatch] = {};
  double FThresholds[kBatch] = {};
  double FRatios[kBatch] = {};
  double FExponents[kBatch] = {};
};

}  // namespace

void TDownwardExpanderGate::ResolveGlideInputs(int Channels) {
  if (FGlideCurveSettled) return;
  TFormulaInputs inputs;
  for (std::int32_t i = 0; i < FGlideCount; ++i) {
    const TGlideShape& shape = FGlideShapes[i];
    if (!shape.Pending) continue;
    const TCurveBounds bounds(shape.Loud, shape.Quiet);
    for (int channel = 0; channel < Channels; ++channel) {
      inputs.Add(&FGlideInputs[channel][i], shape.Threshold, shape.Ratio, shape.KneeExponent, bounds);
    }
  }
  inputs.Flush();
}

namespace {

bool InUnitRange(float Input) { return Input >= 1.0f && Input <= 2.0f; }

// Whether every one of Count values (at least one) has the bits of the first; without an early
// exit, so that the loop runs in vector lanes.
bool SameThroughout(const float* Values, std::int32_t Count) {
  std::uint32_t first;
  std::memcpy(&first, Values, sizeof first);
  std::uint32_t differs = 0;
  for (std::int32_t i = 1; i < Count; ++i) {
    std::uint32_t value;
    std::memcpy(&value, Values + i, sizeof value);
    differs |= value ^ first;
  }
  return differs == 0;
}

}  // namespace

// The leading frames of a glide that a settled channel covers, with the settled value in Work
// for them. An input equal to the settled value changes no stage and leaves the envelope as it
// is whatever the frame's coefficients, as long as its attack coefficient is finite, so each
// such frame is its own envelope value, as in a block of that frame alone.
template <typename TInputs, typename TQuietFrames>
std::int32_t TDownwardExpanderGate::SettledGlideFrames(const gate_kernels::THoldCascade& Cascade, float* Work,
                                                       std::int32_t Count, const TInputs& Inputs,
                                                       const TQuietFrames& QuietFrames) const {
  const float* attack = FGlideSettings[kGlideAttack];
  if (!Cascade.IsSettled(TSmootherSettings(FGlideSettings[kGlideHold][0], attack[0], FGlideSettings[kGlideDecay][0],
                                           FGlideSettings[kGlideRange][0], false))) {
    return 0;
  }
  bool finite = true;  // without an early exit, so that the loop can run in vector lanes
  for (std::int32_t i = 0; i < Count; ++i) finite &= std::isfinite(attack[i]);
  if (!finite) return 0;
  return SettledLead(Cascade, Work, Count, Inputs, QuietFrames).Covered;
}

// Inputs(First, Frames) puts the hold-stage inputs of those frames into the channel's work and
// answers whether they lie in [1, 2]; the cascade calls it a few frames ahead where its kernel
// can.
// QuietFrames(Frames) counts the leading frames whose inputs are known to be 1.0 without
// computing them. The frames a settled channel covers take no cascade (see RunDetector); the
// cascade takes over at the first frame whose input differs from the settled value.
template <typename TInputs, typename TQuietFrames>
void TDownwardExpanderGate::RunGlideChannel(int Channel, bool Ducking, float& Extreme, const TInputs& Inputs,
                                            const TQuietFrames& QuietFrames) {
  float* work = FGlideInputs[Channel];
  const std::int32_t count = FGlideCount;
  const float* hold = FGlideSettings[kGlideHold];
  const float* attack = FGlideSettings[kGlideAttack];
  const float* decay = FGlideSettings[kGlideDecay];
  const float* range = FGlideSettings[kGlideRange];
  THoldCascade cascade(FEnvelope[Channel], FHoldStages[Channel], KernelFor(FKernels));
  const std::int32_t first = SettledGlideFrames(cascade, work, count, Inputs, QuietFrames);
  if (first < count) {
    const std::int32_t restCount = count - first;
    const auto settingsOf = [hold, attack, decay, range, first, Ducking](std::int32_t i) {
      const std::int32_t frame = first + i;
      return TSmootherSettings(hold[frame], attack[frame], decay[frame], range[frame], Ducking);
    };
    const auto restInputs = [&Inputs, first](std::int32_t First, std::int32_t Frames) __attribute__((always_inline)) {
      return Inputs(first + First, Frames);
    };
    float* restWork = work + first;
    const bool sameHold = SameThroughout(hold + first, restCount);
    const bool sameSmoother = SameThroughout(attack + first, restCount) && SameThroughout(decay + first, restCount);
    if (sameHold && sameSmoother) {
      if (!cascade.RunProducing(settingsOf(0), restWork, restCount, restInputs)) {
        cascade.Run(settingsOf(0), restWork, restCount, restInputs(0, restCount));
      }
    } else if (sameHold) {
      // The hold coefficient stays through these frames, so its first value stands for all.
      const bool coefsValid = gate_kernels::AreUnitCoefs(hold + first, 1) &&
                              gate_kernels::AreUnitCoefs(attack + first, restCount) &&
                              gate_kernels::AreUnitCoefs(decay + first, restCount);
      cascade.RunFramesSmootherChanging(settingsOf, restWork, restCount, coefsValid, restInputs);
    } else {
      restInputs(0, restCount);
      cascade.RunFrames(settingsOf, restWork, restCount);
    }
  }
  cascade.Store(FEnvelope[Channel], FHoldStages[Channel]);
  if (SameThroughout(range, count)) {
    gate_kernels::MapGains(work, count, TSmootherSettings(hold[0], attack[0], decay[0], range[0], Ducking), Extreme);
    return;
  }
  const auto rangeOf = [range](std::int32_t i) { return range[i]; };
  if (Ducking) {
    gate_kernels::MapGainsFrames<true>(work, count, rangeOf, Extreme);
  } else {
    gate_kernels::MapGainsFrames<false>(work, count, rangeOf, Extreme);
  }
}

// The inputs of a channel of a glide: from its keys where the curve stayed complete, else
// those resolved already.
auto TDownwardExpanderGate::GlideInputs(int Channel, const float* Key1, const float* Key2) {
  float* work = FGlideInputs[Channel];
  const bool settled = FGlideCurveSettled;
  const TCurveReader curve = CurveReader();
  return [work, settled, curve, Key1, Key2](std::int32_t First, std::int32_t Frames) __attribute__((always_inline)) {
    if (!settled) return std::all_of(work + First, work + First + Frames, InUnitRange);
    if (Key2 != nullptr) return curve.LinkedHoldInputs(Key1 + First, Key2 + First, work + First, Frames);
    return curve.HoldInputs(Key1 + First, work + First, Frames);
  };
}

// How many leading frames of a glide's channel have keys quiet enough for an input of 1.0. Only
// where the curve stayed complete: otherwise the frames' inputs came from their own shapes (the
// table may have been completed for a later one), and they are already resolved.
auto TDownwardExpanderGate::GlideQuietFrames(const float* Key1, const float* Key2) const {
  const bool settled = FGlideCurveSettled;
  const TCurveReader curve = CurveReader();
  const float* key2 = Key2 != nullptr ? Key2 : Key1;
  return [settled, curve, Key1, key2](std::int32_t Frames) {
    return settled ? curve.QuietFrames(Key1, key2, Frames) : 0;
  };
}

void TDownwardExpanderGate::FinishGlideStereo(float* Buffer1, float* Buffer2, const float* Key1,
                                              const float* Key2) {
  const std::int32_t count = FGlideCount;
  if (count <= 0) return;
  const bool linked = FStereoLink.load(std::memory_order_relaxed);
  ResolveGlideInputs(linked ? 1 : 2);
  const bool ducking = FDucking.load(std::memory_order_relaxed);
  float extreme1 = MeterIdentity(ducking);
  RunGlideChannel(0, ducking, extreme1, GlideInputs(0, Key1, linked ? Key2 : nullptr),
                  GlideQuietFrames(Key1, linked ? Key2 : nullptr));
  TraceGlideGains(0);
  gate_kernels::ApplyGains(Buffer1, FGlideInputs[0], count);
  if (linked) {
    gate_kernels::ApplyGains(Buffer2, FGlideInputs[0], count);
  } else {
    float extreme2 = MeterIdentity(ducking);
    RunGlideChannel(1, ducking, extreme2, GlideInputs(1, Key2, nullptr), GlideQuietFrames(Key2, nullptr));
    TraceGlideGains(1);
    gate_kernels::ApplyGains(Buffer2, FGlideInputs[1], count);
    MergeMeter(FGainMeter[1], extreme2, ducking);
  }
  MergeMeter(FGainMeter[0], extreme1, ducking);
  FGlideCount = 0;
}

void TDownwardExpanderGate::FinishGlideMono(float* Buffer, const float* Key) {
  const std::int32_t count = FGlideCount;
  if (count <= 0) return;
  ResolveGlideInputs(1);
  const bool ducking = FDucking.load(std::memory_order_relaxed);
  float extreme = MeterIdentity(ducking);
  RunGlideChannel(0, ducking, extreme, GlideInputs(0, Key, nullptr), GlideQuietFrames(Key, nullptr));
  TraceGlideGains(0);
  gate_kernels::ApplyGains(Buffer, FGlideInputs[0], count);
  if (MergeMeter(FGainMeter[0], extreme, ducking)) {
    FGainMeter[1].store(extreme, std::memory_order_relaxed);
  }
  FGlideCount = 0;
}
