/*
 * Builds the C-side AEffect record that the host holds and routes each of its calls to virtual
 * methods of AudioEffect and AudioEffectX. The constructor fills the record with the entry
 * functions below and stores the object pointer. Each entry function recovers the object through
 * FromAeffect and runs the call under GuardedEntry. dispatcher turns opcodes into virtual calls
 * whose defaults do nothing and return 0 or false. AudioEffectX handles the extended opcodes and
 * hands the rest to the base class. The editor set with setEditor gets the editor opcodes, and
 * calls back to the host go through CallHost.
 */
#include "AudioEffect.h"

#include <cstring>

#include "AEffEditor.h"
#include "platform/entry/EntryGuard.h"

namespace vst {

namespace {

// Every entry the host calls runs under the entry guard: floating-point exceptions masked for
// the call, and no C++ exception through the C interface.

IntPtr ZUL5_VSTCALL DispatchEntry(AEffect* e, Int32 opcode, Int32 index, IntPtr value, void* ptr, float opt) {
  AudioEffect* effect = AudioEffect::FromAeffect(e);
  // A record with the wrong magic or no object is answered with 0 and never reaches a method.
  if (effect == nullptr) return 0;
  return GuardedEntry(
      [&]() -> IntPtr {
        // Close is handled here rather than in dispatcher because the object deletes itself;
        // nothing touches effect after the delete, and the host gets 1.
        if (opcode == effClose) {
          effect->close();
          delete effect;
          return 1;
        }
        return effect->dispatcher(opcode, index, value, ptr, opt);
      },
      IntPtr{0});
}

void ZUL5_VSTCALL ProcessEntry(AEffect* e, float** inputs, float** outputs, Int32 sampleFrames) {
  AudioEffect* effect = AudioEffect::FromAeffect(e);
  // Calls that return nothing have no fallback value; an exception inside them is absorbed by the
  // guard.
  if (effect != nullptr) GuardedEntry([&] { effect->process(inputs, outputs, sampleFrames); });
}

void ZUL5_VSTCALL ProcessReplacingEntry(AEffect* e, float** inputs, float** outputs, Int32 sampleFrames) {
  AudioEffect* effect = AudioEffect::FromAeffect(e);
  if (effect != nullptr) GuardedEntry([&] { effect->processReplacing(inputs, outputs, sampleFrames); });
}

void ZUL5_VSTCALL SetParameterEntry(AEffect* e, Int32 index, float value) {
  AudioEffect* effect = AudioEffect::FromAeffect(e);
  if (effect != nullptr) GuardedEntry([&] { effect->setParameter(index, value); });
}

float ZUL5_VSTCALL GetParameterEntry(AEffect* e, Int32 index) {
  AudioEffect* effect = AudioEffect::FromAeffect(e);
  if (effect == nullptr) return 0.0f;
  // If getParameter throws, the host reads 0.0.
  return GuardedEntry([&] { return effect->getParameter(index); }, 0.0f);
}

}  // namespace

AudioEffect::AudioEffect(HostCallback audioMaster, Int32 numPrograms, Int32 numParams)
    : FAudioMaster(audioMaster) {
  // FromAeffect checks this magic before it trusts object.
  cEffect.magic = kEffectMagic;
  cEffect.dispatcher = DispatchEntry;
  cEffect.process = ProcessEntry;
  cEffect.setParameter = SetParameterEntry;
  cEffect.getParameter = GetParameterEntry;
  cEffect.numPrograms = numPrograms;
  cEffect.numParams = numParams;
  // One input and two outputs are the defaults; a subclass can change these counts after
  // construction.
  cEffect.numInputs = 1;
  cEffect.numOutputs = 2;
  cEffect.flags = 0;
  cEffect.ioRatio = 1.0f;
  // object is how the entry functions find this instance again from the bare record.
  cEffect.object = this;
  cEffect.uniqueID = FourCC('N', 'o', 'E', 'f');
  cEffect.version = 1;
  cEffect.processReplacing = ProcessReplacingEntry;
  // No double-precision processing is offered.
  cEffect.processDoubleReplacing = nullptr;
}

// With object cleared, FromAeffect returns nullptr for this record from now on.
AudioEffect::~AudioEffect() { cEffect.object = nullptr; }

AudioEffect* AudioEffect::FromAeffect(AEffect* effect) {
  if (effect == nullptr || effect->magic != kEffectMagic) return nullptr;
  return static_cast<AudioEffect*>(effect->object);
}

void AudioEffect::SetFlag(Int32 flag, bool state) {
  if (state) {
    // Sets or clears only the given bits and leaves the other flags as they are.
    cEffect.flags |= flag;
  } else {
    cEffect.flags &= ~flag;
  }
}

void AudioEffect::setEditor(AEffEditor* editor) {
  FEditor = editor;
  // The editor flag follows the pointer, so passing nullptr also tells the host there is no
  // editor. The editor's lifetime is not managed here.
  SetFlag(effFlagsHasEditor, editor != nullptr);
}

IntPtr AudioEffect::CallHost(Int32 opcode, Int32 index, IntPtr value, void* ptr, float opt) {
  // Without a host callback, every call to the host returns 0, which reads as a refusal.
  if (FAudioMaster == nullptr) return 0;
  return FAudioMaster(&cEffect, opcode, index, value, ptr, opt);
}

void AudioEffect::process(float**, float**, Int32) {}
void AudioEffect::processReplacing(float**, float**, Int32) {}
void AudioEffect::setParameter(Int32, float) {}
float AudioEffect::getParameter(Int32) { return 0.0f; }

// The effect takes the value first, and the host then hears the index with the value passed as
// opt.
void AudioEffect::setParameterAutomated(Int32 index, float value) {
  setParameter(index, value);
  CallHost(audioMasterAutomate, index, 0, nullptr, value);
}

void AudioEffect::setProgramName(const char*) {}
// These defaults write an empty string into the buffer the host passed in.
void AudioEffect::getProgramName(char* name) { name[0] = '\0'; }
void AudioEffect::getParameterLabel(Int32, char* label) { label[0] = '\0'; }
void AudioEffect::getParameterDisplay(Int32, char* text) { text[0] = '\0'; }
void AudioEffect::getParameterName(Int32, char* text) { text[0] = '\0'; }
Int32 AudioEffect::getChunk(void**, bool) { return 0; }
Int32 AudioEffect::setChunk(void*, Int32, bool) { return 0; }

IntPtr AudioEffect::dispatcher(Int32 opcode, Int32 index, IntPtr value, void* ptr, float opt) {
  switch (opcode) {
    case effOpen:
      open();
      return 0;
    case effSetProgram:
      // A program number at or above the count is ignored.
      if (value < getNumPrograms()) setProgram(static_cast<Int32>(value));
      return 0;
    case effGetProgram:
      return getProgram();
    case effSetProgramName:
      if (ptr != nullptr) setProgramName(static_cast<const char*>(ptr));
      return 0;
    case effGetProgramName:
      if (ptr != nullptr) getProgramName(static_cast<char*>(ptr));
      return 0;
    case effGetParamLabel:
      if (ptr != nullptr) getParameterLabel(index, static_cast<char*>(ptr));
      return 0;
    case effGetParamDisplay:
      if (ptr != nullptr) getParameterDisplay(index, static_cast<char*>(ptr));
      return 0;
    case effGetParamName:
      if (ptr != nullptr) getParameterName(index, static_cast<char*>(ptr));
      return 0;
    case effSetSampleRate:
      setSampleRate(opt);
      return 0;
    case effSetBlockSize:
      setBlockSize(static_cast<Int32>(value));
      return 0;
    case effMainsChanged:
      // A nonzero value resumes the effect and zero suspends it.
      if (value != 0) {
        resume();
      } else {
        suspend();
      }
      return 0;
    case effEditGetRect:
      if (FEditor == nullptr || ptr == nullptr) return 0;
      return FEditor->getRect(static_cast<ERect**>(ptr)) ? 1 : 0;
    case effEditOpen:
      // The host gets 1 only when the editor says it opened; the base editor records the window
      // but answers false.
      return FEditor != nullptr && FEditor->open(ptr) ? 1 : 0;
    case effEditClose:
      if (FEditor != nullptr) FEditor->close();
      return 0;
    case effEditIdle:
      if (FEditor != nullptr) FEditor->idle();
      return 0;
    case effGetChunk:
      if (ptr == nullptr) return 0;
      // A nonzero index is passed on as the boolean argument.
      return getChunk(static_cast<void**>(ptr), index != 0);
    case effSetChunk:
      // The size must be 1..0x7FFFFFFF so that the cast to Int32 keeps it; for example, 0 or
      // 0x80000000 is rejected with 0.
      if (ptr == nullptr || value <= 0 || value > 0x7FFFFFFF) return 0;
      return setChunk(ptr, static_cast<Int32>(value), index != 0);
    // Opcodes not listed here are answered with 0.
    default:
      return 0;
  }
}

IntPtr AudioEffectX::dispatcher(Int32 opcode, Int32 index, IntPtr value, void* ptr, float opt) {
  switch (opcode) {
    case effProcessEvents:
      // A null event list returns 0 without calling processEvents.
      return ptr != nullptr ? processEvents(static_cast<VstEvents*>(ptr)) : 0;
    case effCanBeAutomated:
      return canParameterBeAutomated(index) ? 1 : 0;
    case effGetProgramNameIndexed:
      if (ptr == nullptr) return 0;
      return getProgramNameIndexed(static_cast<Int32>(value), index, static_cast<char*>(ptr)) ? 1 : 0;
    case effGetInputProperties:
      if (ptr == nullptr) return 0;
      return getInputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
    case effGetOutputProperties:
      if (ptr == nullptr) return 0;
      return getOutputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
    case effGetPlugCategory:
      return getPlugCategory();
    case effGetEffectName:
      return ptr != nullptr && getEffectName(static_cast<char*>(ptr)) ? 1 : 0;
    case effGetVendorString:
      return ptr != nullptr && getVendorString(static_cast<char*>(ptr)) ? 1 : 0;
    case effGetProductString:
      return ptr != nullptr && getProductString(static_cast<char*>(ptr)) ? 1 : 0;
    case effGetVendorVersion:
      return getVendorVersion();
    case effCanDo:
      return ptr != nullptr ? canDo(static_cast<const char*>(ptr)) : 0;
    case effGetTailSize:
      return getGetTailSize();
    case effGetVstVersion:
      return getVstVersion();
    case effEditKeyDown:
    case effEditKeyUp:
    case effSetEditKnobMode:
      if (FEditor == nullptr) return 0;
      // The three editor opcodes share one null check; key events pass index, value and opt
      // through, and the knob mode takes value.
      if (opcode == effEditKeyDown) return FEditor->onKeyDown(index, value, opt) ? 1 : 0;
      if (opcode == effEditKeyUp) return FEditor->onKeyUp(index, value, opt) ? 1 : 0;
      return FEditor->setKnobMode(static_cast<Int32>(value)) ? 1 : 0;
    default:
      // Anything not handled here falls back to the base opcodes, which answer 0 for the rest.
      return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
  }
}

Int32 AudioEffectX::processEvents(VstEvents*) { return 0; }
// Every parameter counts as automatable unless a subclass says otherwise.
bool AudioEffectX::canParameterBeAutomated(Int32) { return true; }
bool AudioEffectX::getProgramNameIndexed(Int32, Int32, char*) { return false; }
bool AudioEffectX::getInputProperties(Int32, VstPinProperties*) { return false; }
bool AudioEffectX::getOutputProperties(Int32, VstPinProperties*) { return false; }
bool AudioEffectX::getEffectName(char*) { return false; }
bool AudioEffectX::getVendorString(char*) { return false; }
bool AudioEffectX::getProductString(char*) { return false; }
Int32 AudioEffectX::canDo(const char*) { return 0; }

// The filter goes to the host in the index slot.
void AudioEffectX::wantEvents(Int32 filter) { CallHost(audioMasterWantMidi, 0, filter); }

bool AudioEffect::sizeWindow(Int32 width, Int32 height) {
  // The width goes in the index slot and the height in the value slot; a nonzero reply means the
  // host took the size.
  return CallHost(audioMasterSizeWindow, width, height) != 0;
}

bool AudioEffectX::updateDisplay() { return CallHost(audioMasterUpdateDisplay) != 0; }

}  // namespace vst
