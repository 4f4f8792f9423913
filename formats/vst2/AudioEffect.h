// Base classes of a VST 2.x effect: they own the AEffect record, turn the host's dispatcher
// opcodes and record entries into virtual calls, and wrap the host callback.
//
// AudioEffect covers the version 1 operations, AudioEffectX the version 2 ones. Defaults are
// the ones hosts rely on: every parameter can be automated, the VST version is 2400, the tail
// size is 0, open and close do nothing. No host call ever lets a C++ exception escape.
#pragma once

#include <atomic>

#include "VstInterface.h"

namespace vst {

class AEffEditor;

class AudioEffect {
 public:
  AudioEffect(HostCallback audioMaster, Int32 numPrograms, Int32 numParams);
  virtual ~AudioEffect();
  AudioEffect(const AudioEffect&) = delete;
  AudioEffect& operator=(const AudioEffect&) = delete;

  AEffect* getAeffect() { return &cEffect; }
  static AudioEffect* FromAeffect(AEffect* effect);

  // Opcode dispatch; answers 0 for anything not handled.
  virtual IntPtr dispatcher(Int32 opcode, Int32 index, IntPtr value, void* ptr, float opt);

  virtual void open() {}
  virtual void close() {}
  virtual void suspend() {}
  virtual void resume() {}
  virtual void setSampleRate(float sampleRate) { FSampleRate.store(sampleRate, std::memory_order_relaxed); }
  virtual void setBlockSize(Int32 blockSize) { FBlockSize.store(blockSize, std::memory_order_relaxed); }

  virtual void process(float** inputs, float** outputs, Int32 sampleFrames);
  virtual void processReplacing(float** inputs, float** outputs, Int32 sampleFrames);

  virtual void setParameter(Int32 index, float value);
  virtual float getParameter(Int32 index);
  virtual void setParameterAutomated(Int32 index, float value);
  // Asks the host to give the editor a new size in pixels; true when the host did.
  bool sizeWindow(Int32 width, Int32 height);

  virtual Int32 getProgram() { return FCurProgram.load(std::memory_order_relaxed); }
  virtual void setProgram(Int32 program) { FCurProgram.store(program, std::memory_order_relaxed); }
  virtual void setProgramName(const char* name);
  virtual void getProgramName(char* name);
  virtual void getParameterLabel(Int32 index, char* label);
  virtual void getParameterDisplay(Int32 index, char* text);
  virtual void getParameterName(Int32 index, char* text);
  virtual Int32 getChunk(void** data, bool isPreset);
  virtual Int32 setChunk(void* data, Int32 byteSize, bool isPreset);

  float getSampleRate() const { return FSampleRate.load(std::memory_order_relaxed); }
  Int32 getBlockSize() const { return FBlockSize.load(std::memory_order_relaxed); }
  Int32 getNumPrograms() const { return cEffect.numPrograms; }
  Int32 getNumParams() const { return cEffect.numParams; }

  // Set-up helpers for the constructor of a derived class.
  void setUniqueID(Int32 id) { cEffect.uniqueID = id; }
  void setNumInputs(Int32 count) { cEffect.numInputs = count; }
  void setNumOutputs(Int32 count) { cEffect.numOutputs = count; }
  void setInitialDelay(Int32 delay) { cEffect.initialDelay = delay; }
  void hasVu(bool state) { SetFlag(effFlagsHasVu, state); }
  void hasClip(bool state) { SetFlag(effFlagsHasClip, state); }
  void canMono(bool state) { SetFlag(effFlagsCanMono, state); }
  void canProcessReplacing(bool state) { SetFlag(effFlagsCanReplacing, state); }
  void programsAreChunks(bool state) { SetFlag(effFlagsProgramChunks, state); }
  void setEditor(AEffEditor* editor);
  AEffEditor* getEditor() const { return FEditor; }

  // Calls the host; 0 when there is no host callback.
  IntPtr CallHost(Int32 opcode, Int32 index = 0, IntPtr value = 0, void* ptr = nullptr, float opt = 0.0f);

 protected:
  void SetFlag(Int32 flag, bool state);

  HostCallback FAudioMaster;
  AEffEditor* FEditor = nullptr;
  std::atomic<float> FSampleRate{44100.0f};
  std::atomic<Int32> FBlockSize{1024};
  std::atomic<Int32> FCurProgram{0};
  AEffect cEffect{};
};

class AudioEffectX : public AudioEffect {
 public:
  AudioEffectX(HostCallback audioMaster, Int32 numPrograms, Int32 numParams)
      : AudioEffect(audioMaster, numPrograms, numParams) {}

  IntPtr dispatcher(Int32 opcode, Int32 index, IntPtr value, void* ptr, float opt) override;

  virtual Int32 processEvents(VstEvents* events);
  virtual bool canParameterBeAutomated(Int32 index);
  virtual bool getProgramNameIndexed(Int32 category, Int32 index, char* text);
  virtual bool getInputProperties(Int32 index, VstPinProperties* properties);
  virtual bool getOutputProperties(Int32 index, VstPinProperties* properties);
  virtual Int32 getPlugCategory() { return kPlugCategUnknown; }
  virtual bool getEffectName(char* name);
  virtual bool getVendorString(char* text);
  virtual bool getProductString(char* text);
  virtual Int32 getVendorVersion() { return 0; }
  virtual Int32 canDo(const char* text);
  virtual Int32 getGetTailSize() { return 0; }
  virtual Int32 getVstVersion() { return kVstVersion; }

  void isSynth(bool state) { SetFlag(effFlagsIsSynth, state); }
  // Asks the host for MIDI events (the filter argument is kept for the host's sake).
  void wantEvents(Int32 filter = 1);
  // Tells the host that program names or parameter values changed.
  bool updateDisplay();
};

}  // namespace vst
