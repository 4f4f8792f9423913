// The block routine: MIDI events split a block where they fall, glides run frame by frame where
// they move what the processing reads, and the frames between run together.
#include <algorithm>
#include <cstring>

#include "core/GatePlugin.h"
#include "dsp/DownwardExpanderGate.h"
#include "dsp/SideChainFilters.h"
#include "midi/CustomMidiHandler.h"
#include "model/ParameterTable.h"

namespace {

// The parameters a glide of the gate takes frame by frame.
constexpr std::uint32_t kGlidingInGate =
    ParameterRamps::Bit(kParamThreshold) | ParameterRamps::Bit(kParamAttack) | ParameterRamps::Bit(kParamHold) |
    ParameterRamps::Bit(kParamDecay) | ParameterRamps::Bit(kParamRange) | ParameterRamps::Bit(kParamKnee) |
    ParameterRamps::Bit(kParamRatio);
constexpr std::uint32_t kGlidingInFilters = ParameterRamps::Bit(kParamLowCut) | ParameterRamps::Bit(kParamHighCut);
// Effect is read by the block routine; the time constants and the range are plain values. The
// curve's setters restart the rebuild of the gain table and the filters' redesign them, so those
// count as changes even with the same value.
constexpr std::uint32_t kRestingChangesNothing =
    ParameterRamps::Bit(kParamEffect) | ParameterRamps::Bit(kParamAttack) | ParameterRamps::Bit(kParamHold) |
    ParameterRamps::Bit(kParamDecay) | ParameterRamps::Bit(kParamRange);

}  // namespace

void GatePlugin::RunBlock(const Channels& channels, std::int32_t sampleFrames, bool accumulate) {
  if (FSeedPending.exchange(false, std::memory_order_acquire)) FNoise.Seed(FPendingSeed.load(std::memory_order_relaxed));
  ApplyPendingProgram();
  const bool traced = FTracer.BeginBlock(FActivity.Wanted() || FKeepActivity);
  if (traced != FGate->TracingDeepestGain()) FGate->TraceDeepestGain(traced);
  const std::int32_t bufferFrames = BufferFrames();
  std::int32_t pos = 0;
  while (pos < sampleFrames) {
    const std::int32_t next = FMidiHandler->DispatchEvents(pos);
    std::int32_t len = next - pos;
    if (len <= 0 || len >= sampleFrames - pos) len = sampleFrames - pos;
    const bool ramping = FRamps.Countdown() > 0;
    const RampRun frames = ramping ? RampFrames() : RampRun::Together;
    FKeyFramesMade = 0;
    if (frames == RampRun::OneByOne) len = 1;
    if (ramping) len = std::min(len, FRamps.Countdown());
    if (len > bufferFrames) len = bufferFrames;
    if (frames == RampRun::EffectGlides) {
      len = RunEffectGlide(channels, pos, len, accumulate);
    } else if (frames == RampRun::GateGlides || frames == RampRun::KeyGlides) {
      len = RunGateGlide(channels, pos, len, accumulate, frames == RampRun::KeyGlides);
    } else {
      AdvanceRamps(len);
      RunSubBlock(channels, pos, len, accumulate, ramping);
    }
    FMeterSamples.fetch_add(static_cast<std::uint32_t>(len), std::memory_order_relaxed);
    if (traced) TraceFrames(channels, pos, len);
    pos += len;
  }
  FMidiHandler->AdvanceEvents(sampleFrames);
  FTracer.EndBlock(sampleFrames, traced ? FGate->TakeDeepestGain() : 1.0f, FActivity);
}

void GatePlugin::TraceFrames(const Channels& channels, std::int32_t pos, std::int32_t len) {
  FTracer.AddKeys(FKeyL.data(), variant::kMono ? nullptr : FKeyR.data(), FKeyFramesMade);
  FTracer.AddOutputs(channels.OutL + pos, variant::kMono ? nullptr : channels.OutR + pos, len);
}

// While a ramp counts down, every frame is a sub-block of its own, so that each frame is
// processed with the parameters of that frame. Where nothing the gate or the key reads moves (the
// ramps have ended, only unramped parameters changed at the stretch's first frame, or only
// Effect glides), frames can run together with the same output: the gate and the filters run
// frame by frame within a block, the noise is drawn frame by frame as one-frame sub-blocks draw
// it, and the gain table is not being rebuilt (that advances by a block's length at a time).
// Where only the gate's curve, time constants or range move, or the gain table is being rebuilt,
// the gate takes the frames as a glide (see TDownwardExpanderGate) while the key, which none
// of them changes, is made for all frames at once; where the filters' corners move too, the
// key is made frame by frame.
GatePlugin::RampRun GatePlugin::RampFrames() const {
  if (FPlainRampFrames) return RampRun::OneByOne;
  const std::uint32_t moving = FRamps.Moving(kRestingChangesNothing);
  if (moving == 0 && !FGate->CurveDirty()) return RampRun::Together;
  if (moving == ParameterRamps::Bit(kParamEffect)) return RampRun::EffectGlides;
  // At Effect 0 the gate is not run at all.
  if ((moving & ~(kGlidingInGate | kGlidingInFilters)) == 0 && CurrentValue(kParamEffect) > 0.0f) {
    return (moving & kGlidingInFilters) != 0 ? RampRun::KeyGlides : RampRun::GateGlides;
  }
  return RampRun::OneByOne;
}

// Effect glides and nothing else moves: frame by frame the Effect ramp advances and the frame's
// output mixes with its own value, as in one-frame sub-blocks, while the gate runs the frames
// it processes (those whose Effect value is above 0) together, as a glide while the gain table
// is being rebuilt. Answers the frames done: a frame at Effect 0 ends the stretch, since the
// gate skips it.
std::int32_t GatePlugin::RunEffectGlide(const Channels& channels, std::int32_t pos, std::int32_t len, bool accumulate) {
  constexpr std::int32_t kChunk = 512;
  float mixes[kChunk];
  const std::int32_t count = FRamps.AdvanceFrames(kParamEffect, std::min(len, kChunk), mixes);
  ApplyParameter(kParamEffect);
  const std::int32_t gated = mixes[count - 1] > 0.0f ? count : count - 1;
  AdvanceRampsExcept(kParamEffect, count);
  if (gated > 0) {
    if (FGate->CurveDirty()) {
      // The gain table's rebuild advances frame by frame, as in blocks of one frame.
      RunFrameGlide(channels, pos, gated, FKeySource.load(std::memory_order_relaxed), false, nullptr, 0);
    } else {
      ProcessGate(channels, pos, gated, true);
    }
  }
  WriteGlideOutputs(channels, pos, count, mixes, accumulate);
  return count;
}

// Only the gate's and the filters' parameters move (or the gain table is rebuilt) and Effect
// stays above 0: frame by frame the ramps advance and the gate takes the frame's keys, either
// with all ramp values taken at once (RunValueGlide) or ramp by ramp and frame by frame
// (RunFrameGlide). The keys of up to a glide's length of frames are made at once where the
// filters stay, else each after its frame's ramps. Answers the frames done.
std::int32_t GatePlugin::RunGateGlide(const Channels& channels, std::int32_t pos, std::int32_t len, bool accumulate,
                                         bool FiltersMove) {
  std::int32_t count = std::min(len, TDownwardExpanderGate::kGlideFrames);
  const int keySource = FKeySource.load(std::memory_order_relaxed);
  const bool keysPerFrame = FiltersMove && keySource != 2;
  int active[kNumParams];
  const int activeCount = FRamps.Active(active);
  if (!FiltersMove && ValueGlide(active, activeCount, count)) {
    RunValueGlide(channels, pos, count, keySource);
  } else {
    RunFrameGlide(channels, pos, count, keySource, keysPerFrame, active, activeCount);
  }
  FRamps.EndFrames(count);
  WriteOutputs(channels, pos, count, CurrentValue(kParamEffect), accumulate);
  return count;
}

void GatePlugin::RunValueGlide(const Channels& channels, std::int32_t pos, std::int32_t count, int keySource) {
  FKeyFramesMade = count;
  if constexpr (variant::kMono) {
    FillKeysMono(channels, pos, count, keySource, true);
    FGate->GlideFrames(FGlideValues, count, FKeyL.data(), nullptr);
    FGate->FinishGlideMono(FWorkL.data(), FKeyL.data());
  } else {
    FillKeysStereo(channels, pos, count, keySource, true);
    FGate->GlideFrames(FGlideValues, count, FKeyL.data(), FKeyR.data());
    FGate->FinishGlideStereo(FWorkL.data(), FWorkR.data(), FKeyL.data(), FKeyR.data());
  }
}

void GatePlugin::RunFrameGlide(const Channels& channels, std::int32_t pos, std::int32_t count, int keySource,
                                         bool keysPerFrame, const int* active, int activeCount) {
  FKeyFramesMade = count;
  if constexpr (variant::kMono) {
    if (keysPerFrame) {
      std::copy_n(channels.MainL + pos, count, FWorkL.data());
    } else {
      FillKeysMono(channels, pos, count, keySource, true);
    }
    float* key = FKeyL.data();
    const float* source = keySource == 1 ? channels.SideL + pos : channels.MainL + pos;
    for (std::int32_t i = 0; i < count; ++i) {
      AdvanceActiveRamps(active, activeCount);
      if (keysPerFrame) {
        key[i] = source[i] + FNoise.DrawFrame();
        FFilters->ProcessMono(key + i, 1);
      }
      FGate->GlideFrameMono(key[i]);
    }
    FGate->FinishGlideMono(FWorkL.data(), key);
  } else {
    if (keysPerFrame) {
      std::copy_n(channels.MainL + pos, count, FWorkL.data());
      std::copy_n(channels.MainR + pos, count, FWorkR.data());
    } else {
      FillKeysStereo(channels, pos, count, keySource, true);
    }
    float* keyL = FKeyL.data();
    float* keyR = FKeyR.data();
    const bool external = keySource == 1 && variant::kHasSideChain;
    const float* sourceL = (external ? channels.SideL : channels.MainL) + pos;
    const float* sourceR = (external ? channels.SideR : channels.MainR) + pos;
    for (std::int32_t i = 0; i < count; ++i) {
      AdvanceActiveRamps(active, activeCount);
      if (keysPerFrame) {
        const float noise = FNoise.DrawFrame();
        keyL[i] = sourceL[i] + noise;
        keyR[i] = sourceR[i] + noise;
        FFilters->Process(keyL + i, keyR + i, 1);
      }
      FGate->GlideFrameStereo(keyL[i], keyR[i]);
    }
    FGate->FinishGlideStereo(FWorkL.data(), FWorkR.data(), keyL, keyR);
  }
}

// Where every parameter with ramp frames left is one of the gate's (or one that drives nothing
// by itself: Effect, whose value the frames keep, and the reserved ones), their values for the
// glide's frames are taken at once and handed to the gate (FGlideValues), so that the ramps and
// the setters run as plain loops instead of a call per parameter and frame. The glide then
// ends before the first ramp does. Answers false, with nothing advanced, where that does not
// hold.
bool GatePlugin::ValueGlide(const int* active, int activeCount, std::int32_t& count) {
  std::int32_t frames = count;
  for (int i = 0; i < activeCount; ++i) {
    const int index = active[i];
    if (GlideValueOf(index) == nullptr && index != kParamEffect && !IsReservedParameter(index)) {
      return false;
    }
    frames = std::min(frames, FRamps.FramesLeft(index));
  }
  count = frames;
  FGlideValues = {};
  for (int i = 0; i < activeCount; ++i) {
    const int index = active[i];
    float* values = FRampValues.data() + static_cast<std::size_t>(index) * TDownwardExpanderGate::kGlideFrames;
    FRamps.TakeValues(index, count, values);
    if (const float** member = GlideValueOf(index)) *member = values;
  }
  return true;
}

const float** GatePlugin::GlideValueOf(int index) {
  switch (index) {
    case kParamThreshold: return &FGlideValues.Threshold;
    case kParamAttack: return &FGlideValues.Attack;
    case kParamHold: return &FGlideValues.Hold;
    case kParamDecay: return &FGlideValues.Decay;
    case kParamRange: return &FGlideValues.Range;
    case kParamKnee: return &FGlideValues.Knee;
    case kParamRatio: return &FGlideValues.Ratio;
    default: return nullptr;
  }
}

void GatePlugin::RunSubBlock(const Channels& channels, std::int32_t pos, std::int32_t len, bool accumulate,
                                       bool FrameNoise) {
  const float mix = CurrentValue(kParamEffect);
  if (mix > 0.0f) ProcessGate(channels, pos, len, FrameNoise);
  WriteOutputs(channels, pos, len, mix, accumulate);
}

void GatePlugin::ProcessGate(const Channels& channels, std::int32_t pos, std::int32_t len, bool FrameNoise) {
  FKeyFramesMade = len;
  const int keySource = FKeySource.load(std::memory_order_relaxed);
  if constexpr (variant::kMono) {
    FillKeysMono(channels, pos, len, keySource, FrameNoise);
    FGate->ProcessMono(FWorkL.data(), FKeyL.data(), len);
  } else {
    FillKeysStereo(channels, pos, len, keySource, FrameNoise);
    FGate->ProcessStereo(FWorkL.data(), FWorkR.data(), FKeyL.data(), FKeyR.data(), len);
  }
}

namespace {

// key := source + noise. The key and noise buffers are the plug-in's own, never the host's.
void AddNoise(const float* __restrict source, const float* __restrict noise, float* __restrict key, std::int32_t len) {
  for (std::int32_t i = 0; i < len; ++i) key[i] = source[i] + noise[i];
}

}  // namespace

void GatePlugin::FillNoisyKeys(const float* source1, float* key1, const float* source2, float* key2,
                                         std::int32_t len, bool FrameNoise) {
  // One noise value per frame, shared by both keys, drawn a group of frames at a time (or a
  // group per frame, its first lane used, as in sub-blocks of one frame).
  if (FrameNoise) {
    float noise[TKeyNoise::kMaxFrames];
    for (std::int32_t base = 0; base < len; base += TKeyNoise::kMaxFrames) {
      const std::int32_t count = std::min(TKeyNoise::kMaxFrames, len - base);
      FNoise.DrawFrames(noise, count);
      AddNoise(source1 + base, noise, key1 + base, count);
      if (key2 != nullptr) AddNoise(source2 + base, noise, key2 + base, count);
    }
    return;
  }
  float noise[TKeyNoise::kLanes];
  for (std::int32_t base = 0; base < len; base += TKeyNoise::kLanes) {
    FNoise.Draw(noise);
    const std::int32_t count = std::min<std::int32_t>(TKeyNoise::kLanes, len - base);
    AddNoise(source1 + base, noise, key1 + base, count);
    if (key2 != nullptr) AddNoise(source2 + base, noise, key2 + base, count);
  }
}

void GatePlugin::FillKeysStereo(const Channels& channels, std::int32_t pos, std::int32_t len, int keySource,
                                          bool FrameNoise) {
  const float* mainL = channels.MainL + pos;
  const float* mainR = channels.MainR + pos;
  float* workL = FWorkL.data();
  float* workR = FWorkR.data();
  float* keyL = FKeyL.data();
  float* keyR = FKeyR.data();
  if (keySource == 2) {
    for (std::int32_t i = 0; i < len; ++i) {
      workL[i] = mainL[i];
      keyL[i] = FMidiKeyLeft;
      workR[i] = mainR[i];
      keyR[i] = FMidiKeyRight;
    }
    return;
  }
  const bool external = keySource == 1 && variant::kHasSideChain;
  const float* sourceL = external ? channels.SideL + pos : mainL;
  const float* sourceR = external ? channels.SideR + pos : mainR;
  std::copy_n(mainL, len, workL);
  std::copy_n(mainR, len, workR);
  FillNoisyKeys(sourceL, keyL, sourceR, keyR, len, FrameNoise);
  FFilters->Process(keyL, keyR, len);
}

void GatePlugin::FillKeysMono(const Channels& channels, std::int32_t pos, std::int32_t len, int keySource,
                                        bool FrameNoise) {
  const float* main = channels.MainL + pos;
  float* work = FWorkL.data();
  float* key = FKeyL.data();
  if (keySource == 2) {
    for (std::int32_t i = 0; i < len; ++i) {
      work[i] = main[i];
      key[i] = FMidiKeyLeft;
    }
    return;
  }
  const float* source = keySource == 1 ? channels.SideL + pos : main;
  std::copy_n(main, len, work);
  FillNoisyKeys(source, key, nullptr, nullptr, len, FrameNoise);
  FFilters->ProcessMono(key, len);
}

namespace {

// out := (1 - mix) * dry + mix * wet, in double, stored as float; accumulate adds onto out.
// With mix 0 the wet buffer is not valid and the output is the dry input exactly. With mix 1,
// the steady state, the same sum in float is exact: 0 * dry is a zero (or NaN for a non-finite
// input, as in double) and adding it to wet rounds nothing.
float FullyWet(float dry, float wet) { return wet + 0.0f * dry; }
float Blended(double wetGain, float dry, float wet) {
  return static_cast<float>((1.0 - wetGain) * static_cast<double>(dry) + wetGain * static_cast<double>(wet));
}

void MixChannel(const float* dry, const float* wet, float* out, std::int32_t len, float mix, bool accumulate) {
  if (mix == 1.0f) {
    if (accumulate) {
      for (std::int32_t i = 0; i < len; ++i) out[i] += FullyWet(dry[i], wet[i]);
    } else {
      for (std::int32_t i = 0; i < len; ++i) out[i] = FullyWet(dry[i], wet[i]);
    }
  } else if (mix > 0.0f) {
    const double wetGain = mix;
    if (accumulate) {
      for (std::int32_t i = 0; i < len; ++i) out[i] += Blended(wetGain, dry[i], wet[i]);
    } else {
      for (std::int32_t i = 0; i < len; ++i) out[i] = Blended(wetGain, dry[i], wet[i]);
    }
  } else if (accumulate) {
    for (std::int32_t i = 0; i < len; ++i) out[i] += dry[i];
  } else {
    for (std::int32_t i = 0; i < len; ++i) out[i] = dry[i];
  }
}

// MixChannel frame by frame, each frame with its own mix, as sub-blocks of one frame give it.
// Four frames at a time: every frame's candidates are computed and the frame's own is selected
// (a candidate from a wet value that is not valid is never selected); each lane rounds as the
// single frame does.
typedef float TFloat4 __attribute__((vector_size(16)));
typedef double TDouble4 __attribute__((vector_size(32)));

template <bool Accumulate>
void MixFrames(const float* dry, const float* wet, float* out, std::int32_t len, const float* mixes) {
  std::int32_t i = 0;
  for (; i + 4 <= len; i += 4) {
    TFloat4 mix, dryValues, wetValues, value;
    std::memcpy(&mix, mixes + i, sizeof mix);
    std::memcpy(&dryValues, dry + i, sizeof dryValues);
    std::memcpy(&wetValues, wet + i, sizeof wetValues);
    const TFloat4 fullyWet = wetValues + 0.0f * dryValues;
    const TDouble4 wetGain = __builtin_convertvector(mix, TDouble4);
    const TFloat4 blended = __builtin_convertvector((1.0 - wetGain) * __builtin_convertvector(dryValues, TDouble4) +
                                                        wetGain * __builtin_convertvector(wetValues, TDouble4),
                                                    TFloat4);
    value = mix > 0.0f ? blended : dryValues;
    value = mix == 1.0f ? fullyWet : value;
    if constexpr (Accumulate) {
      TFloat4 previous;
      std::memcpy(&previous, out + i, sizeof previous);
      value = previous + value;
    }
    std::memcpy(out + i, &value, sizeof value);
  }
  for (; i < len; ++i) {
    const float mix = mixes[i];
    const float value = mix == 1.0f ? FullyWet(dry[i], wet[i]) : mix > 0.0f ? Blended(mix, dry[i], wet[i]) : dry[i];
    out[i] = Accumulate ? out[i] + value : value;
  }
}

void MixChannelFrames(const float* dry, const float* wet, float* out, std::int32_t len, const float* mixes,
                      bool accumulate) {
  if (accumulate) {
    MixFrames<true>(dry, wet, out, len, mixes);
  } else {
    MixFrames<false>(dry, wet, out, len, mixes);
  }
}

}  // namespace

const float* GatePlugin::WetSignal(int Channel) const {
  const bool listen = FListenActive.load(std::memory_order_relaxed);
  if (Channel == 0) return listen ? FKeyL.data() : FWorkL.data();
  return listen ? FKeyR.data() : FWorkR.data();
}

void GatePlugin::WriteGlideOutputs(const Channels& channels, std::int32_t pos, std::int32_t len, const float* mixes,
                                             bool accumulate) {
  MixChannelFrames(channels.MainL + pos, WetSignal(0), channels.OutL + pos, len, mixes, accumulate);
  if constexpr (!variant::kMono)
    MixChannelFrames(channels.MainR + pos, WetSignal(1), channels.OutR + pos, len, mixes, accumulate);
}

void GatePlugin::WriteOutputs(const Channels& channels, std::int32_t pos, std::int32_t len, float mix,
                                        bool accumulate) {
  MixChannel(channels.MainL + pos, WetSignal(0), channels.OutL + pos, len, mix, accumulate);
  if constexpr (!variant::kMono) MixChannel(channels.MainR + pos, WetSignal(1), channels.OutR + pos, len, mix, accumulate);
}

