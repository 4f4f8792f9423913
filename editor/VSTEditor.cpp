#include "VSTEditor.h"

#include <utility>

#include "editor/EditorWindowClient.h"
#include "editor/PluginGUI.h"
#include "midi/MidiHandler.h"
#include "platform/dialogs/MessageInbox.h"

TVSTEditor::TVSTEditor(vst::AudioEffect* Effect, TEditorPluginInterface* Plugin) : AEffEditor(Effect), FPlugin(Plugin) {
  FPlugin->SetEditorOpen(false);
}

TVSTEditor::~TVSTEditor() {
  if (FPanel != nullptr || FPlugin->EditorOpen()) {
    FPlugin->SetEditorOpen(false);
    CloseWindow();
    CloseDialogs();
    FPanel.reset();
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
  FPanel = std::make_unique<TPluginGUI>(ArtSource());
  FPanel->OwnerWindow = parentWindow;
  FPanel->FPlugin = FPlugin;
  FPanel->CommandRunner = [this](std::function<void()> Command) { FCommands.Run(std::move(Command)); };
  message_inbox::EditorOpened();
  FLastIdle = std::chrono::steady_clock::now();
  RequestRefresh(3);
  OpenWindow(parentWindow);
  return true;
}

void TVSTEditor::OpenWindow(void* ParentWindow) {
  FWindowClient = std::make_unique<TEditorWindowClient>(*FPanel, [this] { Serve(); });
  FWindow = TPanelWindow::Open(ParentWindow, kWidth, kHeight, *FWindowClient, WindowOptions);
  if (FWindow == nullptr) FWindowClient.reset();
}

// Stops the window's own thread and event calls before the panel they feed goes away.
void TVSTEditor::CloseWindow() {
  FWindow.reset();
  FWindowClient.reset();
}

void TVSTEditor::close() {
  if (!FPlugin->EditorOpen()) return;
  CloseWindow();
  if (TMidiHandler* handler = FPlugin->LearnHandler()) {
    handler->SetLearnState(TMidiHandler::LearnOff);
    handler->FlushAssignmentWrites();
  }
  FPlugin->SetEditorOpen(false);
  CloseDialogs();
  FPanel.reset();
}

void TVSTEditor::CloseDialogs() {
  message_inbox::EditorClosed();
  FCommands.Cancel();
}

void TVSTEditor::idle() {
  // Learning happens while the editor is open; what the audio thread learnt is saved here.
  if (TMidiHandler* handler = FPlugin->LearnHandler()) handler->FlushAssignmentWrites();
  if (!FPlugin->EditorOpen() || FPanel == nullptr) return;
  if (FWindow != nullptr)
    FWindow->Idle();
  else
    Serve();
}

void TVSTEditor::Serve() {
  FCommands.Poll();
  if (FUpdateLevel.exchange(0, std::memory_order_acq_rel) != 0) RefreshPanel();
  FPlugin->GetGainMeters(FMeterLeft, FMeterRight);
  FPanel->GainMeterLeft->SetPosition(FMeterLeft);
  FPanel->GainMeterRight->SetPosition(FMeterRight);
  AdvancePanelTime();
}

void TVSTEditor::RefreshPanel() {
  TProgramRecord record;
  FPlugin->GetCurrentProgram(record);
  for (int i = 0; i < kNumParams; ++i) FPanel->FHostValues[i] = record.Values[i];
  FPanel->updateStandardControls();
}

void TVSTEditor::AdvancePanelTime() {
  const auto now = std::chrono::steady_clock::now();
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - FLastIdle);
  if (elapsed.count() <= 0) return;
  FLastIdle += elapsed;
  FPanel->Form().AdvanceTime(static_cast<int>(elapsed.count()));
}

void TVSTEditor::RequestRefresh(int Level) {
  std::int32_t current = FUpdateLevel.load(std::memory_order_relaxed);
  while (current < Level && !FUpdateLevel.compare_exchange_weak(current, Level, std::memory_order_relaxed)) {
  }
}
