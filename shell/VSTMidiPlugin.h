// The generic plug-in shell: program memory, parameter ramps, state chunks, MIDI intake, the
// program and bank file operations, the editor object and the identity the host reads.
//
// Threads: the host's control thread (and the editor) call the parameter, program, chunk and
// name operations while the audio thread runs the block routine. Nothing here takes a lock.
// Every field both sides touch is a relaxed atomic; a program change or a loaded chunk is
// handed to the audio thread through FProgramPending, which the next block applies.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/ProgramRecord.h"
#include "model/EditorLink.h"
#include "midi/MidiPluginInterface.h"
#include "platform/vst/AudioEffect.h"

class TCustomMidiHandler;
class TPresetsFileManager;

class TVSTMidiPlugin : public vst::AudioEffectX, public TMidiPluginInterface, public TEditorPluginInterface {
 public:
  using Int32 = vst::Int32;
  // effVendorSpecific index that loads a program (.qvp) or bank (.qvb) file named by ptr.
  static constexpr Int32 kVendorLoadPresetFile = vst::FourCC('Q', 'v', 'L', 'd');

  explicit TVSTMidiPlugin(vst::HostCallback audioMaster);
  ~TVSTMidiPlugin() override;

  // Host operations.
  vst::IntPtr dispatcher(Int32 opcode, Int32 index, vst::IntPtr value, void* ptr, float opt) override;
  void setSampleRate(float sampleRate) override;
  void resume() override;
  void process(float** inputs, float** outputs, Int32 sampleFrames) override;
  void processReplacing(float** inputs, float** outputs, Int32 sampleFrames) override;
  void setParameter(Int32 index, float value) override;
  float getParameter(Int32 index) override;
  void setParameterAutomated(Int32 index, float value) override;
  void setProgram(Int32 program) override;
  void setProgramName(const char* name) override;
  void getProgramName(char* name) override;
  void getParameterLabel(Int32 index, char* label) override;
  void getParameterName(Int32 index, char* text) override;
  Int32 getChunk(void** data, bool isPreset) override;
  Int32 setChunk(void* data, Int32 byteSize, bool isPreset) override;
  Int32 processEvents(vst::VstEvents* events) override;
  bool getProgramNameIndexed(Int32 category, Int32 index, char* text) override;
  bool getEffectName(char* name) override;
  // The two reserved parameters are no automation lanes.
  bool canParameterBeAutomated(Int32 index) override;
  bool getVendorString(char* text) override;
  bool getProductString(char* text) override;
  Int32 getVendorVersion() override { return 1020; }
  Int32 canDo(const char* text) override;
  Int32 getPlugCategory() override { return vst::kPlugCategEffect; }
  bool updateDisplay() override { return AudioEffectX::updateDisplay(); }

  // Parameter ramps.
  static constexpr std::uint32_t ParameterBit(int Index) { return std::uint32_t{1} << Index; }
  virtual void ComputeTarget(int Index);
  virtual void AdvanceRamps(Int32 SampleFrames);
  // The block hook of the generic process calls; Accumulate adds onto the outputs.
  virtual void ProcessBlock(float* InL, float* InR, float* OutL, float* OutR, Int32 SampleFrames,
                            bool Accumulate);
  virtual void ApplyParameter(int Index);
  virtual void LoadProgram(int Index);
  void ApplyAllNow();
  float CurrentValue(int Index) const { return FCurrent[Index].load(std::memory_order_relaxed); }
  Int32 RampLength() const { return FRampLength.load(std::memory_order_relaxed); }

  // Program memory.
  void InitProgram(TProgramRecord& record, int i);
  // Restores the factory values of the current program and tells the host (update display).
  void ResetProgram();
  void ResetCurrentProgram() override;
  void GetCurrentProgram(TProgramRecord& record) const override;
  void StampProgram(int i);
  bool LoadProgramFile(const std::string& fileName) override;
  bool SaveProgramFile(const std::string& fileName) override;
  // Loads a bank file; a loaded bank is announced to the host (update display).
  bool LoadBankFile(const std::string& fileName);
  bool ReadBankFile(const std::string& fileName) override;
  bool SaveBankFile(const std::string& fileName) override;

  // The editor's gain meters; the product class supplies them.
  void GetGainMeters(float& Left, float& Right) override;
  // Raises the editor's pending refresh level (1 parameter, 2 program applied, 3 data replaced).
  void RequestRefresh(int Level);

  TCustomMidiHandler* MidiHandler() { return FMidiHandler.get(); }
  // Whether the host has the editor open (the editor object keeps it).
  bool EditorOpen() const;

  // The editor's view of the plug-in.
  void StoreParameter(Int32 index, float value) override { setParameter(index, value); }
  void NotifyHost(THostNotice notice, Int32 index, float value) override;
  void BeginHostCallBatch() override;
  TMidiHandler* LearnHandler() override;

 protected:
  int CurrentProgramIndex() const;
  TProgramRecord& CurrentRecord() { return FPrograms[CurrentProgramIndex()]; }
  const TProgramRecord& CurrentRecord() const { return FPrograms[CurrentProgramIndex()]; }
  // Applies a pending program change; called first in every audio block.
  void ApplyPendingProgram();
  Int32 RampCountdown() const { return FRampCountdown.load(std::memory_order_relaxed); }
  // The parameters that still have frames of their ramps to apply (an unramped one, its first
  // frame) that change what the processing does, as a mask with bit i for parameter i.
  std::uint32_t MovingParameters() const;
  // The parameters whose ramps have frames left, into Active (kNumParams entries); answers how
  // many. Frame by frame, AdvanceActiveRamps then does what AdvanceRamps(1) does for those, and
  // EndActiveRamps(Frames) counts the frames off the countdown of all ramps.
  int ActiveRamps(int* Active) const;
  void AdvanceActiveRamps(const int* Active, int Count);
  void EndActiveRamps(Int32 Frames) { FRampCountdown.fetch_sub(Frames, std::memory_order_relaxed); }
  // AdvanceRamps for parameter Index alone (the countdown of all ramps is left alone).
  void AdvanceRamp(int Index, Int32 SampleFrames);
  // AdvanceRamp(Index, 1) for up to Frames frames, each frame's value into Values; stops after
  // the first value that is not above 0. Answers the frames done.
  Int32 AdvanceRampFrames(int Index, Int32 Frames, float* Values);
  // The values AdvanceRamp(Index, 1) would apply on each of the next Frames frames, into
  // Values, without applying them; the ramp must have at least Frames frames left.
  void RampValues(int Index, Int32 Frames, float* Values);
  Int32 RampFramesLeft(int Index) const { return FCountdown[Index].load(std::memory_order_relaxed); }
  // AdvanceRamps for every parameter but Except, and the countdown of all ramps.
  void AdvanceRampsExcept(int Except, Int32 SampleFrames);
  // Applying parameter Index again with the value it has changes nothing in the processing.
  virtual bool ReapplyChangesNothing(int /*Index*/) const { return false; }

  TProgramRecord FPrograms[kNumPrograms]{};
  float FBankVersion = kProgramVersion;
  Int32 FBankCurrent = 0;

  std::atomic<float> FTarget[kNumParams]{};
  std::atomic<float> FCurrent[kNumParams]{};
  std::atomic<float> FStep[kNumParams]{};
  std::atomic<Int32> FCountdown[kNumParams]{};
  std::atomic<Int32> FRampCountdown{0};
  std::atomic<Int32> FRampLength{4410};
  std::atomic<bool> FProgramPending{true};

  std::unique_ptr<TCustomMidiHandler> FMidiHandler;
  std::unique_ptr<TPresetsFileManager> FPresetFiles;
  std::unique_ptr<TPluginEditor> FEditorObject;

 private:
  void SetupIdentity();
  // The host's vendor string; empty when it gives none.
  std::string AskHostVendor();
  // Ardour (and the hosts built on it) crash when a thread of theirs without the session's tempo
  // map records automation in beat time; asking for the time gives the asking thread that map.
  bool FHostNeedsTimeFirst = false;
  std::vector<std::uint8_t> FChunk;  // the last chunk handed to the host
};
