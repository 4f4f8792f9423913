// Loads a VST 2.x effect library and drives one instance of it the way a host does.
#pragma once

#include <string>

#include "formats/vst2/VstInterface.h"

namespace zul5::render {

// A loaded effect library and its entry point ("VSTPluginMain", else "main").
class TPluginLibrary {
 public:
  using EntryProc = vst::AEffect*(ZUL5_VSTCALL*)(vst::HostCallback);

  // Throws TRenderError when the file cannot be loaded or exports no entry point.
  explicit TPluginLibrary(const std::string& path);
  ~TPluginLibrary();
  TPluginLibrary(const TPluginLibrary&) = delete;
  TPluginLibrary& operator=(const TPluginLibrary&) = delete;

  EntryProc Entry() const { return FEntry; }
  const std::string& Path() const { return FPath; }

 private:
  void* FHandle = nullptr;
  EntryProc FEntry = nullptr;
  std::string FPath;
};

// One effect instance. The constructor calls the entry point and checks the record; Start runs
// effOpen, the sample rate, the block size and effMainsChanged(1); the destructor switches the
// instance off and closes it.
class TPluginInstance {
 public:
  // Throws TRenderError when the entry point answers null or not an effect record.
  TPluginInstance(const TPluginLibrary& library, double sampleRate, int blockSize);
  ~TPluginInstance();
  TPluginInstance(const TPluginInstance&) = delete;
  TPluginInstance& operator=(const TPluginInstance&) = delete;

  int NumInputs() const { return FEffect->numInputs; }
  int NumOutputs() const { return FEffect->numOutputs; }
  int NumParams() const { return FEffect->numParams; }
  int NumPrograms() const { return FEffect->numPrograms; }
  vst::Int32 UniqueID() const { return FEffect->uniqueID; }
  double SampleRate() const { return FSampleRate; }
  int BlockSize() const { return FBlockSize; }

  std::string EffectName();
  std::string ProductString();
  std::string VendorString();

  std::string ParamName(int index);
  std::string ParamLabel(int index);
  std::string ParamDisplay(int index);
  float GetParameter(int index);
  void SetParameter(int index, float value);

  int CurrentProgram();
  void SetProgram(int index);
  // The name of program index; empty when the plug-in cannot tell it.
  std::string ProgramName(int index);

  // effOpen, effSetSampleRate, effSetBlockSize: the calls a host makes right after creation.
  void Open();
  // effMainsChanged(1) / effMainsChanged(0).
  void Resume();
  void Suspend();

  // effVendorSpecific with index, value and ptr; answers the plug-in's answer.
  vst::IntPtr VendorCall(vst::Int32 index, vst::IntPtr value, void* ptr);

  void ProcessEvents(vst::VstEvents* events);
  // frames must not exceed the block size. Uses processReplacing, or the accumulating process on
  // zeroed outputs for an old plug-in without it.
  void Process(float** inputs, float** outputs, int frames);

 private:
  static vst::IntPtr ZUL5_VSTCALL HostCallback(vst::AEffect* effect, vst::Int32 opcode, vst::Int32 index,
                                               vst::IntPtr value, void* ptr, float opt);
  vst::IntPtr Dispatch(vst::Int32 opcode, vst::Int32 index = 0, vst::IntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f);
  std::string DispatchText(vst::Int32 opcode, vst::Int32 index);

  vst::AEffect* FEffect = nullptr;
  double FSampleRate;
  int FBlockSize;
  bool FOpened = false;
  bool FRunning = false;
};

}  // namespace zul5::render
