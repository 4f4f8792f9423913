// The editor behind the host's editor opcodes: the window's rectangle, open, close, idle and
// the keys the host hands in, passed on to the plug-in's editor.
#pragma once

#include "editor/PluginEditor.h"
#include "formats/vst2/AEffEditor.h"

class VstEditorAdapter final : public vst::AEffEditor {
 public:
  // Editor is not owned and outlives the adapter.
  VstEditorAdapter(vst::AudioEffect* Effect, PluginEditor& Editor) : AEffEditor(Effect), FEditor(Editor) {}

  bool getRect(vst::ERect** rect) override;
  bool open(void* parentWindow) override;
  void close() override;
  bool isOpen() override { return FEditor.IsOpen(); }
  void idle() override { FEditor.Idle(); }
  // Keys are taken only while a value is being typed; every other key is the host's (the
  // answer is false, so that the space bar still starts the transport).
  bool onKeyDown(vst::Int32 key, vst::IntPtr virtualKey, float modifiers) override;
  bool onKeyUp(vst::Int32 key, vst::IntPtr virtualKey, float modifiers) override;

 private:
  PluginEditor& FEditor;
  vst::ERect FRect{};
};
