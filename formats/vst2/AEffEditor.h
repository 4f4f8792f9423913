// Base class of an effect's editor as the host sees it through the editor opcodes.
#pragma once

#include "VstInterface.h"

namespace vst {

class AudioEffect;

class AEffEditor {
 public:
  explicit AEffEditor(AudioEffect* effect) : FEffect(effect) {}
  virtual ~AEffEditor() = default;
  AEffEditor(const AEffEditor&) = delete;
  AEffEditor& operator=(const AEffEditor&) = delete;

  virtual bool getRect(ERect** rect) {
    *rect = nullptr;
    return false;
  }
  virtual bool open(void* parentWindow) {
    FSystemWindow = parentWindow;
    return false;
  }
  virtual void close() {}
  virtual bool isOpen() { return FSystemWindow != nullptr; }
  virtual void idle() {}
  virtual bool onKeyDown(Int32, IntPtr, float) { return false; }
  virtual bool onKeyUp(Int32, IntPtr, float) { return false; }
  virtual bool setKnobMode(Int32) { return false; }

 protected:
  AudioEffect* FEffect;
  void* FSystemWindow = nullptr;
};

}  // namespace vst
