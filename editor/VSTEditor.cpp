#include "VSTEditor.h"

#include "midi/MidiHandler.h"

TVSTEditor::TVSTEditor(vst::AudioEffect* Effect, TEditorPluginInterface* Plugin)
    : AEffEditor(Effect), FPlugin(Plugin) {
  FPlugin->SetEditorOpen(false);
}

TVSTEditor::~TVSTEditor() {
  if (FPlugin->EditorOpen()) {
    FPlugin->SetEditorOpen(false);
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
  if (FPlugin->EditorOpen()) return true;
  FPlugin->SetEditorOpen(true);
  RequestRefresh(3);
  return true;
}

void TVSTEditor::close() {
  if (!FPlugin->EditorOpen()) return;
  if (FPlugin->LearnHandler() != nullptr) {
    FPlugin->LearnHandler()->SetLearnState(0);
    FPlugin->LearnHandler()->FlushAssignmentWrites();
  }
  FPlugin->SetEditorOpen(false);
}

void TVSTEditor::idle() {
  // Learning happens while the editor is open; what the audio thread learnt is saved here.
  if (FPlugin->LearnHandler() != nullptr) FPlugin->LearnHandler()->FlushAssignmentWrites();
  if (!FPlugin->EditorOpen()) return;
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
