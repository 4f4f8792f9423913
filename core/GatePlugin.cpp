/*
 * Connects a format's host calls to the program bank, the parameter glides, the gate, its
 * side-chain filters and the MIDI handler. Parameter writes are clamped, stored in the current
 * program and turned into glide targets through ArmRamp, and ApplyParameter later hands each
 * glide's current value to whatever it drives. Program, file and state calls go to the program
 * bank and then tell the listener that the editor is out of date. Process checks every channel
 * pointer and maps the build's channels onto the block routine.
 */
#include "core/GatePlugin.h"

#include <chrono>
#include <cmath>
#include <new>

#include "dsp/SideChainFilters.h"
#include "midi/CustomMidiHandler.h"
#include "midi/MidiLearnFileManager.h"
#include "model/ParameterTable.h"
#include "platform/fpu/FloatingPointGuard.h"

namespace {

constexpr float kDefaultSampleRate = 44100.0f;
// Buffers exist from construction on with the hosts' usual default block size, so a block that
// comes before any block size is announced still has somewhere to work.
constexpr std::int32_t kDefaultBufferFrames = 1024;
// Larger announced block sizes are processed in slices of this many frames.
constexpr std::int32_t kMaxBufferFrames = 1 << 16;

bool ValidParameter(int Index) { return Index >= 0 && Index < kNumParams; }

std::uint64_t ClockSeed() {
  return static_cast<std::uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
}

}  // namespace

// The MIDI handler gets this object through its TMidiPluginInterface base, so its parameter,
// program and key callbacks land in the private overrides below. FRampValues holds kGlideFrames
// values for each parameter.
GatePlugin::GatePlugin(PluginListener* Listener)
    : FListener(Listener),
      FMidiHandler(std::make_unique<TCustomMidiHandler>(static_cast<TMidiPluginInterface*>(this),
                                                        std::make_unique<TMidiLearnFileManager>())),
      FGate(std::make_unique<TDownwardExpanderGate>(kDefaultSampleRate)),
      FFilters(std::make_unique<TSideChainFilters>(kDefaultSampleRate)),
      FWorkL(kDefaultBufferFrames, 0.0f),
      FWorkR(kDefaultBufferFrames, 0.0f),
      FKeyL(kDefaultBufferFrames, 0.0f),
      FKeyR(kDefaultBufferFrames, 0.0f),
      FRampValues(static_cast<std::size_t>(kNumParams) * TDownwardExpanderGate::kGlideFrames, 0.0f) {
  // The processing relies on IEEE results, never on traps.
  fpu::MaskFloatingPointExceptions();
  // Seeding from the clock gives each instance its own key noise until SeedKeyNoise sets a fixed
  // seed.
  FNoise.Seed(ClockSeed());
}

GatePlugin::~GatePlugin() = default;

// ---------------------------------------------------------------------------------------------
// Set-up

void GatePlugin::SetSampleRate(float SampleRate) {
  // Because the first test is negated, NaN, zero and negative rates are all rejected, and isfinite
  // also rejects +infinity.
  if (!(SampleRate > 0.0f) || !std::isfinite(SampleRate)) return;
  FSampleRate.store(SampleRate, std::memory_order_relaxed);
  FActivity.SetSampleRate(SampleRate);
  // The glides get the new rate before ApplyAllNow arms and applies every parameter.
  FRamps.SetSampleRate(SampleRate);
  ApplyAllNow();
  FGate->SetSampleRate(SampleRate);
  FFilters->SetSampleRate(SampleRate);
}

void GatePlugin::SetMaxBlockFrames(std::int32_t Frames) {
  if (Frames <= 0) return;
  // Announced sizes above the cap are clamped, so 100000 frames gives buffers of 65536.
  const auto frames = static_cast<std::size_t>(Frames < kMaxBufferFrames ? Frames : kMaxBufferFrames);
  try {
    // All four vectors are allocated before any swap, so a failed allocation leaves every buffer
    // as it was and the four stay the same size. BufferFrames reads only FWorkL.
    std::vector<float> workL(frames, 0.0f), workR(frames, 0.0f), keyL(frames, 0.0f), keyR(frames, 0.0f);
    FWorkL.swap(workL);
    FWorkR.swap(workR);
    FKeyL.swap(keyL);
    FKeyR.swap(keyR);
  } catch (const std::bad_alloc&) {
    // Keep the buffers we have; long blocks are then processed in slices of them.
  }
}

void GatePlugin::Reset() {
  FGate->Reset();
  FFilters->Reset();
  FTracer.Restart();
}

// ---------------------------------------------------------------------------------------------
// Parameters and glides

void GatePlugin::SetParameter(int Index, float Value) {
  if (!ValidParameter(Index)) return;
  if (Value > 1.0f) Value = 1.0f;
  if (!(Value >= 0.0f)) Value = 0.0f;  // negative values and NaN
  StoreValue(FPrograms.Current(), Index, Value);
  ArmRamp(Index);
  EditorOutOfDate(1);
}

// An invalid index reads as 0.
float GatePlugin::Parameter(int Index) const {
  return ValidParameter(Index) ? LoadValue(FPrograms.Current(), Index) : 0.0f;
}

void GatePlugin::ParameterDisplay(int Index, char* Text) const {
  // An invalid index leaves Text untouched.
  if (ValidParameter(Index)) FormatParameterDisplay(Index, Parameter(Index), Text);
}

// Index is not checked here. Callers pass either an index already validated or the loop bounds of
// ApplyAllNow.
void GatePlugin::ArmRamp(int Index) {
  const TParameterInfo& info = ParameterInfo[Index];
  // Every stored value reaches the processing through here, and only as a usable one.
  const float usable = UsableValue(Index, LoadValue(FPrograms.Current(), Index));
  FRamps.Arm(Index, MapValue(info.DspCurve, info.DspMin, info.DspMax, usable));
}

void GatePlugin::ApplyAllNow() {
  for (int i = 0; i < kNumParams; ++i) ArmRamp(i);
  // After every target is armed, one frame of countdown runs, which calls ApplyParameter for each
  // glide whose Advance reports true.
  FRamps.ArmAllAtOnce();
  AdvanceRamps(1);
}

void GatePlugin::AdvanceRampsExcept(int Except, std::int32_t Frames) {
  // With no countdown running, nothing is advanced and EndFrames is not called.
  if (FRamps.Countdown() <= 0) return;
  for (int i = 0; i < kNumParams; ++i) {
    // Except is -1 when called through AdvanceRamps, so no parameter is skipped.
    if (i != Except && FRamps.Advance(i, Frames)) ApplyParameter(i);
  }
  FRamps.EndFrames(Frames);
}

// Only the listed parameters move, one frame each, and EndFrames is not called here.
void GatePlugin::AdvanceActiveRamps(const int* Active, int Count) {
  for (int i = 0; i < Count; ++i) {
    if (FRamps.Advance(Active[i], 1)) ApplyParameter(Active[i]);
  }
}

// Audio thread, from the glides.
void GatePlugin::ApplyParameter(int Index) {
  const float value = FRamps.Current(Index);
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
      // Listen is recomputed whenever either the source or Listen changes, so FListenActive stays
      // off while source 2 is selected, whatever Listen's value.
      FListenActive.store(FRamps.Current(kParamListen) >= 0.5f && source != 2, std::memory_order_relaxed);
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

// ---------------------------------------------------------------------------------------------
// Programs, files and state

void GatePlugin::SelectProgram(int Index) {
  // The editor shows the new program at its next idle, also while no audio runs to apply it.
  if (FPrograms.Select(Index)) EditorOutOfDate(2);
}

void GatePlugin::RenameCurrentProgram(const char* Name) {
  FPrograms.Rename(Name);
  EditorOutOfDate(3);
}

void GatePlugin::ApplyPendingProgram() {
  // Without a pending mark the block proceeds with its current values. Otherwise every value is
  // applied at once and then the gate and filters are reset.
  if (!FPrograms.TakePending()) return;
  ApplyAllNow();
  Reset();
  EditorOutOfDate(2);
}

void GatePlugin::ResetCurrentProgram() {
  FPrograms.ResetCurrent();
  EditorOutOfDate(3);
}

bool GatePlugin::LoadProgramFile(const std::string& FileName) {
  // The editor is told it is out of date even when the load fails.
  const bool loaded = FPrograms.LoadProgramFile(FileName);
  EditorOutOfDate(3);
  return loaded;
}

bool GatePlugin::SaveProgramFile(const std::string& FileName) { return FPrograms.SaveProgramFile(FileName); }

bool GatePlugin::LoadBankFile(const std::string& FileName) {
  const bool loaded = ReadBankFile(FileName);
  // ProgramsChanged is reported only on success. ReadBankFile never reports it.
  if (loaded) updateDisplay();
  return loaded;
}

bool GatePlugin::ReadBankFile(const std::string& FileName) {
  const bool loaded = FPrograms.LoadBankFile(FileName);
  EditorOutOfDate(3);
  return loaded;
}

bool GatePlugin::SaveBankFile(const std::string& FileName) { return FPrograms.SaveBankFile(FileName); }

bool GatePlugin::LoadPresetFile(const std::string& FileName) {
  const auto ends = [&](const char* Extension) {
    // A name must be longer than its four-character extension, so ".qvp" alone is rejected. The
    // comparison is case-sensitive, so "a.QVP" returns false.
    return FileName.size() > 4 && FileName.compare(FileName.size() - 4, 4, Extension) == 0;
  };
  if (ends(".qvp")) return LoadProgramFile(FileName);
  if (ends(".qvb")) return LoadBankFile(FileName);
  return false;
}

bool GatePlugin::LoadState(const std::uint8_t* Data, std::int32_t Size, bool Preset) {
  // A failed load returns false without notifying the editor.
  if (!FPrograms.LoadState(Data, Size, Preset)) return false;
  EditorOutOfDate(3);
  return true;
}

// ---------------------------------------------------------------------------------------------
// MIDI

TMidiHandler* GatePlugin::LearnHandler() { return FMidiHandler.get(); }

void GatePlugin::BeginMidiDelivery() { FMidiHandler->BeginDelivery(); }

void GatePlugin::QueueMidi(const MidiEvent& Event) {
  FMidiHandler->QueueEvent(Event.Frame, Event.Bytes[0], Event.Bytes[1], Event.Bytes[2], Event.Bytes[3], 0);
}

// The value goes through SetParameter's clamping, but the listener receives Value as passed,
// before clamping.
void GatePlugin::setParameterAutomated(std::int32_t Index, float Value) {
  SetParameter(Index, Value);
  if (FListener != nullptr) FListener->ParameterChangedByPlugin(Index, Value);
}

bool GatePlugin::updateDisplay() {
  if (FListener != nullptr) FListener->ProgramsChanged();
  return true;
}

// ---------------------------------------------------------------------------------------------
// Audio entry, key noise and meters

void GatePlugin::Process(const float* const* Inputs, float* const* Outputs, std::int32_t Frames, bool Accumulate) {
  // Any null pointer or a non-positive length skips the whole block without writing the outputs.
  if (Inputs == nullptr || Outputs == nullptr || Frames <= 0) return;
  for (int i = 0; i < kInputs; ++i)
    if (Inputs[i] == nullptr) return;
  for (int o = 0; o < kOutputs; ++o)
    if (Outputs[o] == nullptr) return;
  if constexpr (variant::kMono) {
    // In the mono build, Inputs[1] is the side-chain input and goes to SideL.
    RunBlock({Inputs[0], nullptr, Inputs[1], nullptr, Outputs[0], nullptr}, Frames, Accumulate);
  } else if constexpr (variant::kHasSideChain) {
    RunBlock({Inputs[0], Inputs[1], Inputs[2], Inputs[3], Outputs[0], Outputs[1]}, Frames, Accumulate);
  } else {
    RunBlock({Inputs[0], Inputs[1], nullptr, nullptr, Outputs[0], Outputs[1]}, Frames, Accumulate);
  }
}

// The noise state belongs to the audio thread: the seed waits in an atomic until the next block
// starts, so this call never races a block that is drawing noise.
void GatePlugin::SeedKeyNoise(std::uint64_t Seed) {
  // The seed is stored first and the flag is stored with release, so a reader that loads the flag
  // with acquire and sees true also sees this seed.
  FPendingSeed.store(Seed, std::memory_order_relaxed);
  FSeedPending.store(true, std::memory_order_release);
}

void GatePlugin::GainMeters(float& Left, float& Right) {
  // Exchanging with 0 makes each reading cover only the samples counted since the previous one.
  const std::uint32_t samples = FMeterSamples.exchange(0, std::memory_order_relaxed);
  // Elapsed is in seconds: 22050 samples at 44100 Hz gives 0.5.
  const auto elapsed = static_cast<float>(samples / (static_cast<double>(SampleRate()) * 1.0));
  float gains[2];
  FGate->ReadGainMeters(gains);
  // While ducking, a meter rises by elapsed each reading but drops at once to a lower gain.
  // Otherwise it falls by elapsed and jumps up to a higher gain. For example, a meter at 0.9 with
  // gain 0.2 and elapsed 0.5 falls to 0.4.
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
