#include "editor/PanelEditor.h"

#include <utility>

#include "editor/EditorWindowClient.h"
#include "editor/PluginGUI.h"
#include "midi/MidiHandler.h"
#include "platform/dialogs/DialogService.h"
#include "platform/dialogs/MessageInbox.h"
#include "platform/settings/Settings.h"

std::unique_ptr<PluginEditor> CreatePluginEditor(EditablePlugin* Plugin) {
  return std::make_unique<PanelEditor>(Plugin);
}

PanelEditor::PanelEditor(EditablePlugin* Plugin)
    : FPlugin(Plugin), FHostCalls(std::make_shared<THostCallQueue>(*Plugin)) {}

PanelEditor::~PanelEditor() {
  // The plug-in goes away: what a window thread still holds of the queue tells the host nothing.
  FHostCalls->Detach();
  if (IsOpen()) {
    FOpen.store(false, std::memory_order_relaxed);
    CloseWindow();
    CloseDialogs();
    FPanel.reset();
    FParentWindow = nullptr;
  }
}

int PanelEditor::Zoom() {
  if (FZoom != 0) return FZoom;
  std::string stored;
  const int preferred = ReadUserSetting(kZoomSetting, stored) ? std::atoi(stored.c_str()) : 0;
  const int scale = FHostScale != 0 ? FHostScale : DesktopScalePercent(FParentWindow);
  FZoom = panel::ZoomStepIndex(preferred) >= 0 ? preferred : panel::NearestZoomStep(scale);
  return FZoom;
}

void PanelEditor::Size(int& Width, int& Height) {
  const int step = FShownZoom != 0 ? FShownZoom : Zoom();
  Width = panel::Scaled(kWidth, step);
  Height = panel::Scaled(kHeight, step);
}

bool PanelEditor::Open(void* ParentWindow) {
  FParentWindow = ParentWindow;
  if (IsOpen()) return true;
  CreatePanel(Zoom());
  FOpen.store(true, std::memory_order_relaxed);
  message_inbox::EditorOpened();
  FLastIdle = std::chrono::steady_clock::now();
  RequestRefresh(3);
  OpenWindow(ParentWindow);
  return true;
}

void PanelEditor::CreatePanel(int Step) {
  FPanel = std::make_unique<TPluginGUI>(ArtSource(Step));
  FShownZoom = FPanel->Step();
  FPanel->OwnerWindow = FParentWindow;
  FPanel->FPlugin = this;
  FPanel->OnZoomChosen = [this](int Chosen) { ZoomChosen(Chosen); };
  if (FPlugin->SingleChannel()) FPanel->SetSingleChannel();
  if (FPlugin->LearnHandler() == nullptr) FPanel->SetLearnUnavailable();
  FPanel->CommandRunner = [this](std::function<void()> Command) { FCommands.Run(std::move(Command)); };
  FCommands.PanelBox = [this](const TDialogRequest& Request) { return FPanel->StartBox(Request); };
}

void PanelEditor::OpenWindow(void* ParentWindow) {
  FWindowClient = std::make_unique<TEditorWindowClient>(*FPanel, [this] { Serve(); });
  FWindow = TPanelWindow::Open(ParentWindow, FPanel->Width(), FPanel->Height(), *FWindowClient, WindowOptions,
                               FHostCalls);
  if (FWindow == nullptr) FWindowClient.reset();
}

void PanelEditor::ZoomChosen(int Step) { FChosenZoom.store(Step, std::memory_order_relaxed); }

// On the host's thread, with none of our locks held: the host may ask for the editor's size
// while it answers. A step chosen again is remembered even where the panel already shows it (it
// may show an older step that the host's window kept).
void PanelEditor::ApplyZoom(int Step) {
  if (panel::ZoomStepIndex(Step) < 0) return;
  if (Step != FZoom) {
    FZoom = Step;
    WriteUserSetting(kZoomSetting, std::to_string(Step));
  }
  if (Step == FShownZoom) return;
  const int shown = FShownZoom;
  FShownZoom = Step;  // what Size answers while the host resizes
  FPlugin->BeginHostCallBatch();
  const bool resized = FPlugin->RequestWindowSize(panel::Scaled(kWidth, Step), panel::Scaled(kHeight, Step));
  if (!resized) {
    FShownZoom = shown;
    FStepBeforeResize = 0;
    HostKeptSize();
    return;
  }
  FStepBeforeResize = shown;
  RebuildPanel(Step);
}

void PanelEditor::RebuildPanel(int Step) {
  // The new panel takes over the old one's A/B slots; the plug-in holds everything else.
  CloseWindow();
  FPanel->EndAllGestures();
  const TPluginGUI::TSlots slots = FPanel->Slots();
  FPanel.reset();
  CreatePanel(Step);
  FPanel->RestoreSlots(slots);
  RequestRefresh(3);
  OpenWindow(FParentWindow);
}

// A host that agreed to the new size but kept its window gets the panel back at the step its
// window still has, never a cropped one; the message says to reopen the editor, which then opens
// at the chosen step.
void PanelEditor::HostKeptSize() {
  if (!IsOpen()) return;
  if (FStepBeforeResize != 0 && FStepBeforeResize != FShownZoom) {
    RebuildPanel(FStepBeforeResize);
    FHostCalls->Deliver();  // the ends of gestures the replaced panel had open
  }
  FStepBeforeResize = 0;
  FCommands.Run([] { Dialogs().ShowMessage(kReopenText); });
}

// Stops the window's event calls and own thread before the panel they feed goes away. Closing
// waits for nobody inside a host call: such a thread finishes on its own.
void PanelEditor::CloseWindow() {
  FWindow.reset();
  FWindowClient.reset();
}

void PanelEditor::Close() {
  if (!IsOpen()) return;
  CloseWindow();
  if (TMidiHandler* handler = FPlugin->LearnHandler()) {
    handler->SetLearnState(TMidiHandler::LearnOff);
    handler->FlushAssignmentWrites();
  }
  FOpen.store(false, std::memory_order_relaxed);
  FParentWindow = nullptr;
  CloseDialogs();
  FPanel->EndAllGestures();  // a begin always gets its end, even in the middle of a drag
  FPanel.reset();
  FShownZoom = 0;
  // The host's close call is a host thread with none of our locks held: nothing queued is lost.
  FHostCalls->Deliver();
}

void PanelEditor::CloseDialogs() {
  message_inbox::EditorClosed();
  FCommands.Cancel();
}

void PanelEditor::Idle() {
  // Learning happens while the editor is open; what the audio thread learnt is saved here.
  if (TMidiHandler* handler = FPlugin->LearnHandler()) handler->FlushAssignmentWrites();
  if (!IsOpen()) return;
  if (FWindow != nullptr)
    FWindow->Idle();
  else
    Serve();
  FHostCalls->Deliver();
  // A dialog in the middle of its command keeps the panel it belongs to.
  if (FChosenZoom.load(std::memory_order_relaxed) != 0 && !FCommands.DialogUp()) {
    ApplyZoom(FChosenZoom.exchange(0, std::memory_order_relaxed));
    FHostCalls->Deliver();  // the ends of gestures the old panel had open
  }
}

bool PanelEditor::KeyDown(TEntryKey Key, char Character) {
  if (!IsOpen()) return false;
  bool taken = false;
  WithPanel([&] { taken = FPanel->KeyDown(Key, Character); });
  FHostCalls->Deliver();  // a typed value reaches the host with this call
  return taken;
}

bool PanelEditor::KeyUp() {
  bool typing = false;
  if (!IsOpen()) return false;
  WithPanel([&] { typing = FPanel->WantsKeyboard(); });
  return typing;
}

void PanelEditor::WithPanel(const std::function<void()>& Work) {
  if (FWindow != nullptr)
    FWindow->WithClient(Work);  // under the window's lock, which its own thread may hold
  else
    Work();
}

void PanelEditor::Serve() {
  FCommands.Poll();
  // Sequentially consistent, paired with the fence in RequestRefresh (see there).
  if (FUpdateLevel.exchange(0, std::memory_order_seq_cst) != 0) RefreshPanel();
  float left = 0.0f, right = 0.0f;
  FPlugin->GetGainMeters(left, right);
  FPanel->ShowGainMeters(left, right);
  FPanel->FeedActivity();
  AdvancePanelTime();
}

void PanelEditor::RefreshPanel() {
  TProgramRecord record;
  FPlugin->GetCurrentProgram(record);
  FPanel->ShowProgram(record);
}

void PanelEditor::AdvancePanelTime() {
  const auto now = std::chrono::steady_clock::now();
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - FLastIdle);
  if (elapsed.count() <= 0) return;
  FLastIdle += elapsed;
  FPanel->AdvanceTime(static_cast<int>(elapsed.count()));
}

void PanelEditor::RequestRefresh(int Level) {
  // The caller has just stored the changed value. Without this fence that store could still sit
  // in its processor's store buffer while the load below sees a level an idle call is about to
  // clear; the idle call would then copy the old value and nothing would raise the level again.
  // With it, either this load sees the cleared level and raises it, or the idle call's copy, made
  // after its clearing exchange, sees the stored value.
  std::atomic_thread_fence(std::memory_order_seq_cst);
  std::int32_t current = FUpdateLevel.load(std::memory_order_relaxed);
  while (current < Level && !FUpdateLevel.compare_exchange_weak(current, Level, std::memory_order_relaxed)) {
  }
}

// ---------------------------------------------------------------------------------------------
// The panel's view of the plug-in: the plug-in hears at once, the host later

void PanelEditor::NotifyHost(THostNotice Notice, std::int32_t Index, float Value) { TellHost(Notice, Index, Value); }
