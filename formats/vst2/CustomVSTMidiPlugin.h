// The plug-in as a VST 2.x effect: the host's opcodes translated to the plug-in's calls and the
// plug-in's reports to the host's callbacks; the identity the host reads (names, pins, vendor,
// product); the editor behind the host's editor opcodes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/GatePlugin.h"
#include "editor/PluginEditor.h"
#include "formats/vst2/AudioEffect.h"

class VstEditorAdapter;

class TCustomVSTMidiPlugin final : public vst::AudioEffectX, private EditablePlugin, private PluginListener {
 public:
  using Int32 = vst::Int32;
  // effVendorSpecific index that loads a program (.qvp) or bank (.qvb) file named by ptr.
  static constexpr Int32 kVendorLoadPresetFile = vst::FourCC('Q', 'v', 'L', 'd');
  // effVendorSpecific index that seeds the key noise with value, for renders that repeat bit
  // for bit. The seed is taken over at the start of the next audio block.
  static constexpr Int32 kVendorSeedKeyNoise = vst::FourCC('Q', 'v', 'S', 'd');

  explicit TCustomVSTMidiPlugin(vst::HostCallback audioMaster);
  ~TCustomVSTMidiPlugin() override;

  // Host operations.
  vst::IntPtr dispatcher(Int32 opcode, Int32 index, vst::IntPtr value, void* ptr, float opt) override;
  void setSampleRate(float sampleRate) override;
  void setBlockSize(Int32 blockSize) override;
  void suspend() override;
  void resume() override;
  void process(float** inputs, float** outputs, Int32 sampleFrames) override;
  void processReplacing(float** inputs, float** outputs, Int32 sampleFrames) override;
  void setParameter(Int32 index, float value) override;
  float getParameter(Int32 index) override;
  Int32 getProgram() override;
  void setProgram(Int32 program) override;
  void setProgramName(const char* name) override;
  void getProgramName(char* name) override;
  void getParameterLabel(Int32 index, char* label) override;
  void getParameterDisplay(Int32 index, char* text) override;
  void getParameterName(Int32 index, char* text) override;
  Int32 getChunk(void** data, bool isPreset) override;
  Int32 setChunk(void* data, Int32 byteSize, bool isPreset) override;
  Int32 processEvents(vst::VstEvents* events) override;
  bool getProgramNameIndexed(Int32 category, Int32 index, char* text) override;
  // The two reserved parameters are no automation lanes.
  bool canParameterBeAutomated(Int32 index) override;
  bool getInputProperties(Int32 index, vst::VstPinProperties* properties) override;
  bool getOutputProperties(Int32 index, vst::VstPinProperties* properties) override;
  bool getEffectName(char* name) override;
  bool getVendorString(char* text) override;
  bool getProductString(char* text) override;
  Int32 getVendorVersion() override { return 1020; }
  Int32 canDo(const char* text) override;
  Int32 getPlugCategory() override { return vst::kPlugCategEffect; }

  // The plug-in itself, and its editor.
  GatePlugin& Core() { return FCore; }
  const GatePlugin& Core() const { return FCore; }
  PluginEditor* Editor() { return FEditor.get(); }
  // Whether the host has the editor open.
  bool EditorOpen() const;
  // Restores the factory values of the current program and tells the host.
  void ResetProgram();
  // Loads a bank file and tells the host.
  bool LoadBankFile(const std::string& fileName);

 private:
  // What the plug-in reports of itself.
  void ParameterChangedByPlugin(int Index, float Value) override;
  void ProgramsChanged() override { updateDisplay(); }
  void EditorOutOfDate(int Level) override;

  // The editor's view of the plug-in.
  void StoreParameter(std::int32_t Index, float Value) override { setParameter(Index, Value); }
  void NotifyHost(THostNotice Notice, std::int32_t Index, float Value) override;
  void BeginHostCallBatch() override;
  bool RequestWindowSize(int Width, int Height) override;
  void GetCurrentProgram(TProgramRecord& Record) const override;
  void GetGainMeters(float& Left, float& Right) override { FCore.GainMeters(Left, Right); }
  void ResetCurrentProgram() override { FCore.ResetCurrentProgram(); }
  bool LoadProgramFile(const std::string& FileName) override { return FCore.LoadProgramFile(FileName); }
  bool SaveProgramFile(const std::string& FileName) override { return FCore.SaveProgramFile(FileName); }
  bool ReadBankFile(const std::string& FileName) override { return FCore.ReadBankFile(FileName); }
  bool SaveBankFile(const std::string& FileName) override { return FCore.SaveBankFile(FileName); }
  TMidiHandler* LearnHandler() override { return FCore.LearnHandler(); }
  ActivityRing* Activity() override { return &FCore.Activity(); }
  std::string AboutTitle() const override { return variant::kAboutTitle; }
  bool SingleChannel() const override { return variant::kMono; }
  bool HasSideChain() const override { return variant::kHasSideChain; }

  void SetupIdentity();
  // The host's vendor string; empty when it gives none.
  std::string AskHostVendor();

  GatePlugin FCore;
  std::unique_ptr<PluginEditor> FEditor;
  std::unique_ptr<VstEditorAdapter> FEditorAdapter;
  // Ardour (and the hosts built on it) crash when a thread of theirs without the session's tempo
  // map records automation in beat time; asking for the time gives the asking thread that map.
  bool FHostNeedsTimeFirst = false;
};
