#include "CustomVSTMidiPlugin.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "model/ParameterTable.h"
#include "dsp/DownwardExpanderGate.h"
#include "dsp/SideChainFilters.h"
#include "midi/CustomMidiHandler.h"
#include "platform/vst/HostText.h"
#include "shell/KeyNoise.h"

using vst::Int32;

namespace {

constexpr float kDefaultSampleRate = 44100.0f;
// The parameters a glide of the gate takes frame by frame.
constexpr std::uint32_t kGlidingInGate =
    TCustomVSTMidiPlugin::ParameterBit(kParamThreshold) | TCustomVSTMidiPlugin::ParameterBit(kParamAttack) |
    TCustomVSTMidiPlugin::ParameterBit(kParamHold) | TCustomVSTMidiPlugin::ParameterBit(kParamDecay) |
    TCustomVSTMidiPlugin::ParameterBit(kParamRange) | TCustomVSTMidiPlugin::ParameterBit(kParamKnee) |
    TCustomVSTMidiPlugin::ParameterBit(kParamRatio);
constexpr std::uint32_t kGlidingInFilters =
    TCustomVSTMidiPlugin::ParameterBit(kParamLowCut) | TCustomVSTMidiPlugin::ParameterBit(kParamHighCut);
// Buffers exist from construction on with the host's default block size, so a call that comes
// before any block size is announced still has somewhere to work.
constexpr Int32 kDefaultBufferFrames = 1024;
// Larger announced block sizes are processed in slices of this many frames.
constexpr Int32 kMaxBufferFrames = 1 << 16;

std::uint64_t ClockSeed() {
  return static_cast<std::uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
}

}  // namespace

TCustomVSTMidiPlugin::TCustomVSTMidiPlugin(vst::HostCallback audioMaster)
    : TVSTMidiPlugin(audioMaster),
      FGate(std::make_unique<TDownwardExpanderGate>(kDefaultSampleRate)),
      FFilters(std::make_unique<TSideChainFilters>(kDefaultSampleRate)),
      FWorkL(kDefaultBufferFrames, 0.0f),
      FWorkR(kDefaultBufferFrames, 0.0f),
      FKeyL(kDefaultBufferFrames, 0.0f),
      FKeyR(kDefaultBufferFrames, 0.0f),
      FRampValues(static_cast<std::size_t>(kNumParams) * TDownwardExpanderGate::kGlideFrames, 0.0f) {
  SeedNoise(ClockSeed());
  setUniqueID(variant::kUniqueID);
  setNumInputs(variant::kNumInputs);
  setNumOutputs(variant::kNumOutputs);
}

TCustomVSTMidiPlugin::~TCustomVSTMidiPlugin() = default;

void TCustomVSTMidiPlugin::SeedNoise(std::uint64_t seed) { FNoise.Seed(seed); }

// ---------------------------------------------------------------------------------------------
// Host operations

vst::IntPtr TCustomVSTMidiPlugin::dispatcher(Int32 opcode, Int32 index, vst::IntPtr value, void* ptr, float opt) {
  // The noise state belongs to the audio thread: the seed waits in an atomic until the next
  // block starts, so this call never races a block that is drawing noise.
  if (opcode == vst::effVendorSpecific && index == kVendorSeedKeyNoise) {
    FPendingSeed.store(static_cast<std::uint64_t>(value), std::memory_order_relaxed);
    FSeedPending.store(true, std::memory_order_release);
    return 1;
  }
  return TVSTMidiPlugin::dispatcher(opcode, index, value, ptr, opt);
}

void TCustomVSTMidiPlugin::setSampleRate(float sampleRate) {
  if (!(sampleRate > 0.0f) || !std::isfinite(sampleRate)) return;
  TVSTMidiPlugin::setSampleRate(sampleRate);
  FGate->SetSampleRate(sampleRate);
  FFilters->SetSampleRate(sampleRate);
}

void TCustomVSTMidiPlugin::setBlockSize(Int32 blockSize) {
  TVSTMidiPlugin::setBlockSize(blockSize);
  if (blockSize <= 0) return;
  const auto frames = static_cast<std::size_t>(blockSize < kMaxBufferFrames ? blockSize : kMaxBufferFrames);
  try {
    std::vector<float> workL(frames, 0.0f), workR(frames, 0.0f), keyL(frames, 0.0f), keyR(frames, 0.0f);
    FWorkL.swap(workL);
    FWorkR.swap(workR);
    FKeyL.swap(keyL);
    FKeyR.swap(keyR);
  } catch (const std::bad_alloc&) {
    // Keep the buffers we have; long blocks are then processed in slices of them.
  }
}

void TCustomVSTMidiPlugin::suspend() {
  FGate->Reset();
  FFilters->Reset();
}

void TCustomVSTMidiPlugin::getParameterDisplay(Int32 index, char* text) {
  if (index < 0 || index >= kNumParams) return;
  FormatParameterDisplay(index, getParameter(index), text);
}

namespace {

bool DescribePin(Int32 index, Int32 count, vst::VstPinProperties* properties) {
  if (index < 0 || index >= count) return false;
  char label[16];
  std::snprintf(label, sizeof label, "ZUL-5 %d", static_cast<int>(index) + 1);
  vst::CopyHostText(properties->label, label, vst::kVstMaxLabelLen - 1);
  properties->flags = vst::kVstPinIsActive | vst::kVstPinIsStereo;
  return true;
}

}  // namespace

bool TCustomVSTMidiPlugin::getEffectName(char* name) {
  vst::CopyHostText(name, variant::kEffectName, vst::kVstMaxEffectNameLen);
  return true;
}

bool TCustomVSTMidiPlugin::getInputProperties(Int32 index, vst::VstPinProperties* properties) {
  return DescribePin(index, variant::kNumInputs, properties);
}

bool TCustomVSTMidiPlugin::getOutputProperties(Int32 index, vst::VstPinProperties* properties) {
  return DescribePin(index, variant::kNumOutputs, properties);
}

// ---------------------------------------------------------------------------------------------
// Parameter destinations (audio thread, from AdvanceRamps)

void TCustomVSTMidiPlugin::ApplyParameter(int Index) {
  const float value = CurrentValue(Index);
  switch (Index) {
    case kParamThreshold: FGate->SetThreshold(value); break;
    case kParamAttack: FGate->SetAttack(value); break;
    case kParamHold: FGate->SetHold(value); break;
    case kParamDecay: FGate->SetDecay(value); break;
    case kParamDucking: FGate->SetDucking(value >= 0.5f); break;
    case kParamRange: FGate->SetRange(value); break;
    case kParamKnee: FGate->SetKnee(value); break;
    case kParamRatio: FGate->SetRatio(value); break;
    case kParamStereoLink: FGate->SetStereoLink(value >= 0.5f); break;
    case kParamSideChain: {
      // The mapped value lies in 0..2; rounding picks one of the three sources.
      const int source = RoundClamped(value, 0, 2);
      FKeySource.store(source, std::memory_order_relaxed);
      FListenActive.store(CurrentValue(kParamListen) >= 0.5f && source != 2, std::memory_order_relaxed);
      break;
    }
    case kParamListen:
      FListenActive.store(value >= 0.5f && FKeySource.load(std::memory_order_relaxed) != 2,
                          std::memory_order_relaxed);
      break;
    case kParamLowCut: FFilters->SetLowCut(value); break;
    case kParamHighCut: FFilters->SetHighCut(value); break;
    case kParamMidiChannel: FMidiHandler->SetMidiChannel(RoundClamped(value, 0, 16)); break;
    case kParamLowKey: FMidiHandler->SetKeyNoteLeft(static_cast<std::uint8_t>(RoundClamped(value, 0, 127))); break;
    case kParamHighKey: FMidiHandler->SetKeyNoteRight(static_cast<std::uint8_t>(RoundClamped(value, 0, 127))); break;
    default: break;  // Effect is read by the block routine; Res 1 and Res 2 drive nothing.
  }
}

// Effect is read by the block routine; the time constants and the range are plain values. The
// curve's setters restart the rebuild of the gain table and the filters' redesign them, so those
// count as changes even with the same value.
bool TCustomVSTMidiPlugin::ReapplyChangesNothing(int Index) const {
  switch (Index) {
    case kParamEffect:
    case kParamAttack:
    case kParamHold:
    case kParamDecay:
    case kParamRange: return true;
    default: return false;
  }
}

// ---------------------------------------------------------------------------------------------
// Audio entries: one routine for all three builds

#if defined(ZUL5_VARIANT_STEREO)

void TCustomVSTMidiPlugin::ProcessBlock(float* InL, float* InR, float* OutL, float* OutR, Int32 SampleFrames,
                                        bool Accumulate) {
  if (InL == nullptr || InR == nullptr || OutL == nullptr || OutR == nullptr) return;
  RunBlock({InL, InR, nullptr, nullptr, OutL, OutR}, SampleFrames, Accumulate);
}

#else

namespace {

// The host's pointer arrays mapped onto the build's pins; false when one is missing.
bool MapChannels(float** inputs, float** outputs, const float* (&in)[4], float* (&out)[2]) {
  if (inputs == nullptr || outputs == nullptr) return false;
  for (Int32 i = 0; i < variant::kNumInputs; ++i) {
    in[i] = inputs[i];
    if (in[i] == nullptr) return false;
  }
  for (Int32 i = 0; i < variant::kNumOutputs; ++i) {
    out[i] = outputs[i];
    if (out[i] == nullptr) return false;
  }
  return true;
}

}  // namespace

void TCustomVSTMidiPlugin::process(float** inputs, float** outputs, Int32 sampleFrames) {
  RunHostBlock(inputs, outputs, sampleFrames, true);
}

void TCustomVSTMidiPlugin::processReplacing(float** inputs, float** outputs, Int32 sampleFrames) {
  RunHostBlock(inputs, outputs, sampleFrames, false);
}

void TCustomVSTMidiPlugin::RunHostBlock(float** inputs, float** outputs, Int32 sampleFrames, bool accumulate) {
  const float* in[4] = {};
  float* out[2] = {};
  if (sampleFrames <= 0 || !MapChannels(inputs, outputs, in, out)) return;
  if constexpr (variant::kMono) {
    RunBlock({in[0], nullptr, in[1], nullptr, out[0], nullptr}, sampleFrames, accumulate);
  } else {
    RunBlock({in[0], in[1], in[2], in[3], out[0], out[1]}, sampleFrames, accumulate);
  }
}

#endif

void TCustomVSTMidiPlugin::RunBlock(const TChannels& channels, Int32 sampleFrames, bool accumulate) {
  if (FSeedPending.exchange(false, std::memory_order_acquire)) SeedNoise(FPendingSeed.load(std::memory_order_relaxed));
  ApplyPendingProgram();
  const Int32 bufferFrames = BufferFrames();
  Int32 pos = 0;
  while (pos < sampleFrames) {
    const Int32 next = FMidiHandler->DispatchEvents(pos);
    Int32 len = next - pos;
    if (len <= 0 || len >= sampleFrames - pos) len = sampleFrames - pos;
    const bool ramping = RampCountdown() > 0;
    const TRampFrames frames = ramping ? RampFrames() : TRampFrames::Together;
    if (frames == TRampFrames::OneByOne) len = 1;
    if (ramping) len = std::min(len, RampCountdown());
    if (len > bufferFrames) len = bufferFrames;
    if (frames == TRampFrames::EffectGlides) {
      len = RunEffectGlide(channels, pos, len, accumulate);
    } else if (frames == TRampFrames::GateGlides || frames == TRampFrames::KeyGlides) {
      len = RunGateGlide(channels, pos, len, accumulate, frames == TRampFrames::KeyGlides);
    } else {
      AdvanceRamps(len);
      RunSubBlock(channels, pos, len, accumulate, ramping);
    }
    FMeterSamples.fetch_add(static_cast<std::uint32_t>(len), std::memory_order_relaxed);
    pos += len;
  }
  FMidiHandler->AdvanceEvents(sampleFrames);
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
TCustomVSTMidiPlugin::TRampFrames TCustomVSTMidiPlugin::RampFrames() const {
  if (FPlainRampFrames) return TRampFrames::OneByOne;
  const std::uint32_t moving = MovingParameters();
  if (moving == 0 && !FGate->CurveDirty()) return TRampFrames::Together;
  if (moving == ParameterBit(kParamEffect)) return TRampFrames::EffectGlides;
  // At Effect 0 the gate is not run at all.
  if ((moving & ~(kGlidingInGate | kGlidingInFilters)) == 0 && CurrentValue(kParamEffect) > 0.0f) {
    return (moving & kGlidingInFilters) != 0 ? TRampFrames::KeyGlides : TRampFrames::GateGlides;
  }
  return TRampFrames::OneByOne;
}

// Effect glides and nothing else moves: frame by frame the Effect ramp advances and the frame's
// output mixes with its own value, as in one-frame sub-blocks, while the gate runs the frames
// it processes (those whose Effect value is above 0) together, as a glide while the gain table
// is being rebuilt. Answers the frames done: a frame at Effect 0 ends the stretch, since the
// gate skips it.
Int32 TCustomVSTMidiPlugin::RunEffectGlide(const TChannels& channels, Int32 pos, Int32 len, bool accumulate) {
  constexpr Int32 kChunk = 512;
  float mixes[kChunk];
  const Int32 count = AdvanceRampFrames(kParamEffect, std::min(len, kChunk), mixes);
  const Int32 gated = mixes[count - 1] > 0.0f ? count : count - 1;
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
Int32 TCustomVSTMidiPlugin::RunGateGlide(const TChannels& channels, Int32 pos, Int32 len, bool accumulate,
                                         bool FiltersMove) {
  Int32 count = std::min(len, TDownwardExpanderGate::kGlideFrames);
  const int keySource = FKeySource.load(std::memory_order_relaxed);
  const bool keysPerFrame = FiltersMove && keySource != 2;
  int active[kNumParams];
  const int activeCount = ActiveRamps(active);
  if (!FiltersMove && ValueGlide(active, activeCount, count)) {
    RunValueGlide(channels, pos, count, keySource);
  } else {
    RunFrameGlide(channels, pos, count, keySource, keysPerFrame, active, activeCount);
  }
  EndActiveRamps(count);
  WriteOutputs(channels, pos, count, CurrentValue(kParamEffect), accumulate);
  return count;
}

void TCustomVSTMidiPlugin::RunValueGlide(const TChannels& channels, Int32 pos, Int32 count, int keySource) {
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

void TCustomVSTMidiPlugin::RunFrameGlide(const TChannels& channels, Int32 pos, Int32 count, int keySource,
                                         bool keysPerFrame, const int* active, int activeCount) {
  if constexpr (variant::kMono) {
    if (keysPerFrame) {
      std::copy_n(channels.MainL + pos, count, FWorkL.data());
    } else {
      FillKeysMono(channels, pos, count, keySource, true);
    }
    float* key = FKeyL.data();
    const float* source = keySource == 1 ? channels.SideL + pos : channels.MainL + pos;
    for (Int32 i = 0; i < count; ++i) {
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
    for (Int32 i = 0; i < count; ++i) {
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
bool TCustomVSTMidiPlugin::ValueGlide(const int* active, int activeCount, Int32& count) {
  Int32 frames = count;
  for (int i = 0; i < activeCount; ++i) {
    const int index = active[i];
    if (GlideValueOf(index) == nullptr && index != kParamEffect && index != kParamReserved1 && index != kParamReserved2) {
      return false;
    }
    frames = std::min(frames, RampFramesLeft(index));
  }
  count = frames;
  FGlideValues = {};
  for (int i = 0; i < activeCount; ++i) {
    const int index = active[i];
    float* values = FRampValues.data() + static_cast<std::size_t>(index) * TDownwardExpanderGate::kGlideFrames;
    RampValues(index, count, values);
    if (const float** member = GlideValueOf(index)) *member = values;
  }
  return true;
}

const float** TCustomVSTMidiPlugin::GlideValueOf(int index) {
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

void TCustomVSTMidiPlugin::RunSubBlock(const TChannels& channels, Int32 pos, Int32 len, bool accumulate,
                                       bool FrameNoise) {
  const float mix = CurrentValue(kParamEffect);
  if (mix > 0.0f) ProcessGate(channels, pos, len, FrameNoise);
  WriteOutputs(channels, pos, len, mix, accumulate);
}

void TCustomVSTMidiPlugin::ProcessGate(const TChannels& channels, Int32 pos, Int32 len, bool FrameNoise) {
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
void AddNoise(const float* __restrict source, const float* __restrict noise, float* __restrict key, Int32 len) {
  for (Int32 i = 0; i < len; ++i) key[i] = source[i] + noise[i];
}

}  // namespace

void TCustomVSTMidiPlugin::FillNoisyKeys(const float* source1, float* key1, const float* source2, float* key2,
                                         Int32 len, bool FrameNoise) {
  // One noise value per frame, shared by both keys, drawn a group of frames at a time (or a
  // group per frame, its first lane used, as in sub-blocks of one frame).
  if (FrameNoise) {
    float noise[TKeyNoise::kMaxFrames];
    for (Int32 base = 0; base < len; base += TKeyNoise::kMaxFrames) {
      const Int32 count = std::min(TKeyNoise::kMaxFrames, len - base);
      FNoise.DrawFrames(noise, count);
      AddNoise(source1 + base, noise, key1 + base, count);
      if (key2 != nullptr) AddNoise(source2 + base, noise, key2 + base, count);
    }
    return;
  }
  float noise[TKeyNoise::kLanes];
  for (Int32 base = 0; base < len; base += TKeyNoise::kLanes) {
    FNoise.Draw(noise);
    const Int32 count = std::min<Int32>(TKeyNoise::kLanes, len - base);
    AddNoise(source1 + base, noise, key1 + base, count);
    if (key2 != nullptr) AddNoise(source2 + base, noise, key2 + base, count);
  }
}

void TCustomVSTMidiPlugin::FillKeysStereo(const TChannels& channels, Int32 pos, Int32 len, int keySource,
                                          bool FrameNoise) {
  const float* mainL = channels.MainL + pos;
  const float* mainR = channels.MainR + pos;
  float* workL = FWorkL.data();
  float* workR = FWorkR.data();
  float* keyL = FKeyL.data();
  float* keyR = FKeyR.data();
  if (keySource == 2) {
    for (Int32 i = 0; i < len; ++i) {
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

void TCustomVSTMidiPlugin::FillKeysMono(const TChannels& channels, Int32 pos, Int32 len, int keySource,
                                        bool FrameNoise) {
  const float* main = channels.MainL + pos;
  float* work = FWorkL.data();
  float* key = FKeyL.data();
  if (keySource == 2) {
    for (Int32 i = 0; i < len; ++i) {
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

void MixChannel(const float* dry, const float* wet, float* out, Int32 len, float mix, bool accumulate) {
  if (mix == 1.0f) {
    if (accumulate) {
      for (Int32 i = 0; i < len; ++i) out[i] += FullyWet(dry[i], wet[i]);
    } else {
      for (Int32 i = 0; i < len; ++i) out[i] = FullyWet(dry[i], wet[i]);
    }
  } else if (mix > 0.0f) {
    const double wetGain = mix;
    if (accumulate) {
      for (Int32 i = 0; i < len; ++i) out[i] += Blended(wetGain, dry[i], wet[i]);
    } else {
      for (Int32 i = 0; i < len; ++i) out[i] = Blended(wetGain, dry[i], wet[i]);
    }
  } else if (accumulate) {
    for (Int32 i = 0; i < len; ++i) out[i] += dry[i];
  } else {
    for (Int32 i = 0; i < len; ++i) out[i] = dry[i];
  }
}

// MixChannel frame by frame, each frame with its own mix, as sub-blocks of one frame give it.
// Four frames at a time: every frame's candidates are computed and the frame's own is selected
// (a candidate from a wet value that is not valid is never selected); each lane rounds as the
// single frame does.
typedef float TFloat4 __attribute__((vector_size(16)));
typedef double TDouble4 __attribute__((vector_size(32)));

template <bool Accumulate>
void MixFrames(const float* dry, const float* wet, float* out, Int32 len, const float* mixes) {
  Int32 i = 0;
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

void MixChannelFrames(const float* dry, const float* wet, float* out, Int32 len, const float* mixes,
                      bool accumulate) {
  if (accumulate) {
    MixFrames<true>(dry, wet, out, len, mixes);
  } else {
    MixFrames<false>(dry, wet, out, len, mixes);
  }
}

}  // namespace

const float* TCustomVSTMidiPlugin::WetSignal(int Channel) const {
  const bool listen = FListenActive.load(std::memory_order_relaxed);
  if (Channel == 0) return listen ? FKeyL.data() : FWorkL.data();
  return listen ? FKeyR.data() : FWorkR.data();
}

void TCustomVSTMidiPlugin::WriteGlideOutputs(const TChannels& channels, Int32 pos, Int32 len, const float* mixes,
                                             bool accumulate) {
  MixChannelFrames(channels.MainL + pos, WetSignal(0), channels.OutL + pos, len, mixes, accumulate);
  if constexpr (!variant::kMono)
    MixChannelFrames(channels.MainR + pos, WetSignal(1), channels.OutR + pos, len, mixes, accumulate);
}

void TCustomVSTMidiPlugin::WriteOutputs(const TChannels& channels, Int32 pos, Int32 len, float mix,
                                        bool accumulate) {
  MixChannel(channels.MainL + pos, WetSignal(0), channels.OutL + pos, len, mix, accumulate);
  if constexpr (!variant::kMono) MixChannel(channels.MainR + pos, WetSignal(1), channels.OutR + pos, len, mix, accumulate);
}

// ---------------------------------------------------------------------------------------------
// Gain meters (editor thread)

void TCustomVSTMidiPlugin::GetGainMeters(float& Left, float& Right) {
  const std::uint32_t samples = FMeterSamples.exchange(0, std::memory_order_relaxed);
  const auto elapsed = static_cast<float>(samples / (static_cast<double>(getSampleRate()) * 1.0));
  float gains[2];
  FGate->ReadGainMeters(gains);
  if (FGate->Ducking()) {
    FMeterLeft += elapsed;
    if (gains[0] < FMeterLeft) FMeterLeft = gains[0];
    FMeterRight += elapsed;
    if (gains[1] < FMeterRight) FMeterRight = gains[1];
  } else {
    FMeterLeft -= elapsed;
    if (gains[0] > FMeterLeft) FMeterLeft = gains[0];
    FMeterRight -= elapsed;
    if (gains[1] > FMeterRight) FMeterRight = gains[1];
  }
  Left = FMeterLeft;
  Right = FMeterRight;
}
