// The plug-in, whatever format hosts it: the 19 parameters with their glides, the 16 programs,
// the state and preset files, MIDI keying and MIDI learn, the gate and its side-chain filters
// behind the build's channels, the gain meters and the key noise. A format's adapter holds one
// and translates its host's calls to these; what the plug-in changes by itself it reports to
// the adapter's PluginListener.
//
// Threads: the host's control thread (and the editor) set parameters, change programs, load and
// save state and files while the audio thread runs Process and takes MIDI. Nothing here takes
// a lock: parameter values, glides and the program index are relaxed atomics, and a program
// change or a loaded state is handed to the audio thread as a pending mark that its next block
// takes up.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/ActivityRing.h"
#include "core/ActivityTracer.h"
#include "core/BuildVariant.h"
#include "core/KeyNoise.h"
#include "core/MidiEvent.h"
#include "core/ParameterRamps.h"
#include "core/PluginListener.h"
#include "core/ProgramBank.h"
#include "dsp/DownwardExpanderGate.h"
#include "midi/MidiPluginInterface.h"

class TCustomMidiHandler;
class TMidiHandler;
class TSideChainFilters;

inline namespace ZUL5_VARIANT_SPACE {

class GatePlugin final : private TMidiPluginInterface {
 public:
  // The build's channels: main inputs, then side-chain inputs; outputs.
  static constexpr int kInputs = variant::kNumInputs;
  static constexpr int kOutputs = variant::kNumOutputs;

  // Listener (not owned, may be null) hears of the changes the plug-in makes by itself.
  explicit GatePlugin(PluginListener* Listener = nullptr);
  ~GatePlugin() override;
  GatePlugin(const GatePlugin&) = delete;
  GatePlugin& operator=(const GatePlugin&) = delete;

  // --- Set-up (control thread, audio stopped) ---
  // A rate that is not positive and finite is not taken over.
  void SetSampleRate(float SampleRate);
  float SampleRate() const { return FSampleRate.load(std::memory_order_relaxed); }
  // The longest block the host announces; longer ones are processed in slices.
  void SetMaxBlockFrames(std::int32_t Frames);
  // Processing stops: the gate and the filters forget the signal.
  void Reset();

  // --- Parameters (normalised 0..1) ---
  // Stores Value (taken into 0..1, NaN as 0) in the current program and starts its glide.
  void SetParameter(int Index, float Value);
  float Parameter(int Index) const;
  // The display text of the current value (at most 8 characters and a zero).
  void ParameterDisplay(int Index, char* Text) const;

  // --- Programs ---
  int CurrentProgram() const { return FPrograms.CurrentIndex(); }
  // A program change: the next block applies its values at once.
  void SelectProgram(int Index);
  const char* ProgramName(int Index) const { return FPrograms.Program(Index).Name; }
  void RenameCurrentProgram(const char* Name);
  void GetCurrentProgram(TProgramRecord& Record) const { CopyRecord(Record, FPrograms.Current()); }
  // The current program back at its factory values; ProgramsChanged is not reported.
  void ResetCurrentProgram();
  // Program (.qvp) and bank (.qvb) files; a failed load changes nothing. LoadBankFile reports
  // ProgramsChanged, ReadBankFile does not.
  bool LoadProgramFile(const std::string& FileName);
  bool SaveProgramFile(const std::string& FileName);
  bool LoadBankFile(const std::string& FileName);
  bool ReadBankFile(const std::string& FileName);
  bool SaveBankFile(const std::string& FileName);
  // A program or bank file by its extension; false for any other name.
  bool LoadPresetFile(const std::string& FileName);

  // --- State (see ProgramBank) ---
  std::int32_t SaveState(bool Preset, const std::uint8_t** Data) { return FPrograms.SaveState(Preset, Data); }
  bool LoadState(const std::uint8_t* Data, std::int32_t Size, bool Preset);

  // --- MIDI (audio thread) ---
  // One delivery of Count events; the frames are relative to the next block's start.
  void ReceiveMidi(const MidiEvent* Events, int Count) {
    ReceiveMidi(Count, [Events](int I, MidiEvent& Event) {
      Event = Events[I];
      return true;
    });
  }
  // The same for events a format keeps in its own form: EventAt(i, Event) fills event i of the
  // delivery and answers whether it is one to take.
  template <class EventAt>
  void ReceiveMidi(int Count, EventAt&& At) {
    BeginMidiDelivery();
    // The queue takes a delivery from its last event back, so that of the events due at one
    // frame the delivery's first is handled first.
    for (int i = Count - 1; i >= 0; --i) {
      MidiEvent event;
      if (At(i, event)) QueueMidi(event);
    }
  }
  // The handler whose learn state, target and assignments the editor sets.
  TMidiHandler* LearnHandler();
  TCustomMidiHandler* MidiHandler() { return FMidiHandler.get(); }

  // --- Audio (audio thread) ---
  // One block: Inputs[kInputs] (main, then side-chain) and Outputs[kOutputs]; Accumulate adds
  // onto the outputs. A missing channel skips the block.
  void Process(const float* const* Inputs, float* const* Outputs, std::int32_t Frames, bool Accumulate = false);
  // Seeds the key noise, taken over at the start of the next block (renders that repeat bit for
  // bit). Any thread.
  void SeedKeyNoise(std::uint64_t Seed);

  // --- Meters (editor thread) ---
  // The two gain meters' linear gains 0..1, with their fall (or rise, ducking) since the last
  // reading.
  void GainMeters(float& Left, float& Right);

  // --- Activity (what the gate does, for the editor's view and a host's inline display) ---
  // Readers take the entries of this ring; the audio thread fills it only while one is there.
  ActivityRing& Activity() { return FActivity; }
  // Keeps the trace running without a registered reader (audio thread, before Process).
  void KeepActivity(bool Keep) { FKeepActivity = Keep; }

  // --- Inspection for tests ---
  const TDownwardExpanderGate& Gate() const { return *FGate; }
  const TSideChainFilters& Filters() const { return *FFilters; }
  float CurrentValue(int Index) const { return FRamps.Current(Index); }
  std::int32_t RampLength() const { return FRamps.Length(); }
  int KeySource() const { return FKeySource.load(std::memory_order_relaxed); }
  bool ListenActive() const { return FListenActive.load(std::memory_order_relaxed); }
  ParameterRamps& Ramps() { return FRamps; }
  // Every stored value taken up at once, as a program change does at the next block.
  void ApplyAllNow();
  // While a glide counts down, every frame runs as a sub-block of its own even where nothing
  // moves (the plain routine the faster one is compared with).
  void UsePlainRampFrames(bool Plain) { FPlainRampFrames = Plain; }
  void UseGateKernels(TDownwardExpanderGate::TKernelChoice Choice) { FGate->UseKernels(Choice); }

 private:
  // The build's channels as the block routine sees them; unused ones are null.
  struct Channels {
    const float* MainL;
    const float* MainR;
    const float* SideL;
    const float* SideR;
    float* OutL;
    float* OutR;
  };
  // How the frames of a glide's countdown can run (see RampFrames in the source).
  enum class RampRun { OneByOne, Together, EffectGlides, GateGlides, KeyGlides };

  // What the MIDI handler asks of the plug-in.
  void setParameterAutomated(std::int32_t Index, float Value) override;
  void setProgram(std::int32_t Program) override { SelectProgram(Program); }
  bool updateDisplay() override;
  void SetMidiKeyLeft(float Level) override { FMidiKeyLeft = Level; }
  void SetMidiKeyRight(float Level) override { FMidiKeyRight = Level; }

  void BeginMidiDelivery();
  void QueueMidi(const MidiEvent& Event);
  void EditorOutOfDate(int Level) {
    if (FListener != nullptr) FListener->EditorOutOfDate(Level);
  }

  // Glides: the stored value's target armed, all of them applied at once, advanced.
  void ArmRamp(int Index);
  void AdvanceRamps(std::int32_t Frames) { AdvanceRampsExcept(-1, Frames); }
  void AdvanceRampsExcept(int Except, std::int32_t Frames);
  void AdvanceActiveRamps(const int* Active, int Count);
  // Hands parameter Index's current value to what it drives.
  void ApplyParameter(int Index);
  // The program marked pending, applied at once (first thing in a block).
  void ApplyPendingProgram();

  // The block routine (audio thread).
  void RunBlock(const Channels& C, std::int32_t Frames, bool Accumulate);
  RampRun RampFrames() const;
  std::int32_t RunEffectGlide(const Channels& C, std::int32_t Pos, std::int32_t Len, bool Accumulate);
  std::int32_t RunGateGlide(const Channels& C, std::int32_t Pos, std::int32_t Len, bool Accumulate, bool FiltersMove);
  bool ValueGlide(const int* Active, int ActiveCount, std::int32_t& Count);
  void RunValueGlide(const Channels& C, std::int32_t Pos, std::int32_t Count, int KeySource);
  void RunFrameGlide(const Channels& C, std::int32_t Pos, std::int32_t Count, int KeySource, bool KeysPerFrame,
                     const int* Active, int ActiveCount);
  // Where a glide of values keeps parameter Index's values (null: not one of the gate's).
  const float** GlideValueOf(int Index);
  // FrameNoise: the key noise is drawn as sub-blocks of one frame each draw it.
  void RunSubBlock(const Channels& C, std::int32_t Pos, std::int32_t Len, bool Accumulate, bool FrameNoise);
  // Keys, filters and gate for the frames Pos .. Pos + Len, into the work buffers from index 0.
  void ProcessGate(const Channels& C, std::int32_t Pos, std::int32_t Len, bool FrameNoise);
  void FillKeysStereo(const Channels& C, std::int32_t Pos, std::int32_t Len, int KeySource, bool FrameNoise);
  void FillKeysMono(const Channels& C, std::int32_t Pos, std::int32_t Len, int KeySource, bool FrameNoise);
  // What the outputs mix in for Channel (0 left, 1 right): the gate's output, or the key while
  // Listen is on.
  const float* WetSignal(int Channel) const;
  void WriteOutputs(const Channels& C, std::int32_t Pos, std::int32_t Len, float Mix, bool Accumulate);
  // The same with each frame's own mix (an Effect glide).
  void WriteGlideOutputs(const Channels& C, std::int32_t Pos, std::int32_t Len, const float* Mixes, bool Accumulate);
  // key := source + noise, frame by frame, for one key or (Key2 not null) two sharing the noise.
  // FrameNoise: one draw per frame, of which only the first lane is used.
  void FillNoisyKeys(const float* Source1, float* Key1, const float* Source2, float* Key2, std::int32_t Len,
                     bool FrameNoise);
  std::int32_t BufferFrames() const { return static_cast<std::int32_t>(FWorkL.size()); }
  // The keys and outputs of the frames just run, to the activity trace.
  void TraceFrames(const Channels& C, std::int32_t Pos, std::int32_t Len);

  PluginListener* FListener;
  std::atomic<float> FSampleRate{44100.0f};
  ProgramBank FPrograms;
  ParameterRamps FRamps;
  std::unique_ptr<TCustomMidiHandler> FMidiHandler;
  std::unique_ptr<TDownwardExpanderGate> FGate;
  std::unique_ptr<TSideChainFilters> FFilters;
  // Work and key buffers; the mono build uses only the left pair.
  std::vector<float> FWorkL, FWorkR, FKeyL, FKeyR;
  // A glide's ramp values, a glide's length per parameter, and what the gate is handed of them.
  std::vector<float> FRampValues;
  TDownwardExpanderGate::TGlideValues FGlideValues{};
  std::atomic<int> FKeySource{0};
  std::atomic<bool> FListenActive{false};
  float FMidiKeyLeft = 0.0f;
  float FMidiKeyRight = 0.0f;
  std::atomic<std::uint32_t> FMeterSamples{0};
  float FMeterLeft = 0.0f;
  float FMeterRight = 0.0f;
  TKeyNoise FNoise;
  // A seed handed over by the control thread; the audio thread applies it at its next block.
  std::atomic<std::uint64_t> FPendingSeed{0};
  std::atomic<bool> FSeedPending{false};
  bool FPlainRampFrames = false;
  ActivityRing FActivity;
  ActivityTracer FTracer;
  bool FKeepActivity = false;
  // How many frames of keys (from index 0 of the key buffers) the last stretch made.
  std::int32_t FKeyFramesMade = 0;
};

}  // namespace ZUL5_VARIANT_SPACE
