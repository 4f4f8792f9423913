#include "VSTEditor.h"

#include "midi/CustomMidiHandler.h"
#include "shell/VSTMidiPlugin.h"

TVSTEditor::TVSTEditor(TVSTMidiPlugin* Plugin) : AEffEditor(Plugin), FPlugin(Plugin) {
  FPlugin->FEditorOpen.store(false, std::memory_order_relaxed);
}

TVSTEditor::~TVSTEditor() {
  if (FPlugin->FEditorOpen.load(std::memory_order_relaxed)) {
    FPlugin->FEditorOpen.store(false, std::memory_order_relaxed);
    FSystemWindow = nullptr;
  }
}

bool TVSTEditor::getRect(vst::ERect** rect) {
  FRect = {0, 0, kHeight, kWidth};
  *rect = &FRect;
  return true;
}

bool TVSTEditor::open(void* parentWindow) {
  FSystemWindow = parentWindow;
  if (FPlugin->FEditorOpen.load(std::memory_order_relaxed)) return true;
  FPlugin->FEditorOpen.store(true, std::memory_order_relaxed);
  RequestRefresh(3);
  return true;
}

void TVSTEditor::close() {
  if (!FPlugin->FEditorOpen.load(std::memory_order_relaxed)) return;
  if (FPlugin->MidiHandler() != nullptr) {
    FPlugin->MidiHandler()->SetLearnState(0);
    FPlugin->MidiHandler()->FlushAssignmentWrites();
  }
  FPlugin->FEditorOpen.store(false, std::memory_order_relaxed);
}

void TVSTEditor::idle() {
  // Learning happens while the editor is open; what the audio thread learnt is saved here.
  if (FPlugin->MidiHandler() != nullptr) FPlugin->MidiHandler()->FlushAssignmentWrites();
  if (!FPlugin->FEditorOpen.load(std::memory_order_relaxed)) return;
  if (FUpdateLevel.exchange(0, std::memory_order_acq_rel) != 0) {
    // The panel is refreshed from the current program here once it exists.
  }
  FPlugin->GetGainMeters(FMeterLeft, FMeterRight);
}

void TVSTEditor::RequestRefresh(int Level) {
  std::int32_t current = FUpdateLevel.load(std::memory_order_relaxed);
  while (current < Level && !FUpdateLevel.compare_exchange_weak(current, Level, std::memory_order_relaxed)) {
  }
}
