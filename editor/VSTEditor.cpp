#include "VSTEditor.h"

#include <utility>

#include "editor/EditorWindowClient.h"
#include "editor/PluginGUI.h"
#include "midi/MidiHandler.h"
#include "platform/dialogs/DialogService.h"
#include "platform/dialogs/MessageInbox.h"
#include "platform/settings/Settings.h"
#include "platform/vst/AudioEffect.h"

std::unique_ptr<TPluginEditor> CreatePluginEditor(vst::AudioEffect* Effect, TEditorPluginInterface* Plugin) {
  return std::make_unique<TVSTEditor>(Effect, Plugin);
}

TVSTEditor::TVSTEditor(vst::AudioEffect* Effect, TEditorPluginInterface* Plugin)
    : TPluginEditor(Effect), FPlugin(Plugin), FHostCalls(std::make_shared<THostCallQueue>(*Plugin)) {}

TVSTEditor::~TVSTEditor() {
  // The plug-in goes away: what a window thread still holds of the queue tells the host nothing.
  FHostCalls->Detach();
  if (isOpen()) {
    FOpen.store(false, std::memory_order_relaxed);
    CloseWindow();
    CloseDialogs();
    FPanel.reset();
    FSystemWindow = nullptr;
  }
}

int TVSTEditor::Zoom() {
  if (FZoom != 0) return FZoom;
  std::string stored;
  const int preferred = ReadUserSetting(kZoomSetting, stored) ? std::atoi(stored.c_str()) : 0;
  const int scale = FHostScale != 0 ? FHostScale : DesktopScalePercent(FSystemWindow);
  FZoom = panel::ZoomStepIndex(preferred) >= 0 ? preferred : panel::NearestZoomStep(scale);
  return FZoom;
}

bool TVSTEditor::getRect(vst::ERect** rect) {
  const int step = FShownZoom != 0 ? FShownZoom : Zoom();
  FRect = {0, 0, static_cast<std::int16_t>(panel::Scaled(kHeight, step)),
           static_cast<std::int16_t>(panel::Scaled(kWidth, step))};
  *rect = &FRect;
  return true;
}

bool TVSTEditor::open(void* parentWindow) {
  FSystemWindow = parentWindow;
  if (isOpen()) return true;
  CreatePanel(Zoom());
  FOpen.store(true, std::memory_order_relaxed);
  message_inbox::EditorOpened();
  FLastIdle = std::chrono::steady_clock::now();
  RequestRefresh(3);
  OpenWindow(parentWindow);
  return true;
}

void TVSTEditor::CreatePanel(int Step) {
  FPanel = std::make_unique<TPluginGUI>(ArtSource(Step));
  FShownZoom = FPanel->Step();
  FPanel->OwnerWindow = FSystemWindow;
  FPanel->FPlugin = this;
  if (FPlugin->SingleChannel()) FPanel->SetSingleChannel();
  if (FPlugin->LearnHandler() == nullptr) FPanel->SetLearnUnavailable();
  FPanel->CommandRunner = [this](std::function<void()> Command) { FCommands.Run(std::move(Command)); };
  FCommands.PanelBox = [this](const TDialogRequest& Request) { return FPanel->StartBox(Request); };
}

void TVSTEditor::OpenWindow(void* ParentWindow) {
  FWindowClient = std::make_unique<TEditorWindowClient>(*FPanel, [this] { Serve(); });
  FWindow = TPanelWindow::Open(ParentWindow, FPanel->Width(), FPanel->Height(), *FWindowClient, WindowOptions,
                               FHostCalls);
  if (FWindow == nullptr) FWindowClient.reset();
}

void TVSTEditor::ZoomChosen(int Step) { FChosenZoom.store(Step, std::memory_order_relaxed); }

// On the host's thread, with none of our locks held: the host may ask for the editor's size
// while it answers. A step chosen again is remembered even where the panel already shows it (it
// may show an older step that the host's window kept).
void TVSTEditor::ApplyZoom(int Step) {
  if (panel::ZoomStepIndex(Step) < 0) return;
  if (Step != FZoom) {
    FZoom = Step;
    WriteUserSetting(kZoomSetting, std::to_string(Step));
  }
  if (Step == FShownZoom) return;
  const int shown = FShownZoom;
  FShownZoom = Step;  // what getRect answers while the host resizes
  FPlugin->BeginHostCallBatch();
  const bool resized = FEffect != nullptr && FEffect->sizeWindow(panel::Scaled(kWidth, Step), panel::Scaled(kHeight, Step));
  if (!resized) {
    FShownZoom = shown;
    FStepBeforeResize = 0;
    HostKeptSize();
    return;
  }
  FStepBeforeResize = shown;
  RebuildPanel(Step);
}

void TVSTEditor::RebuildPanel(int Step) {
  // The new panel takes over the old one's A/B slots; the plug-in holds everything else.
  CloseWindow();
  FPanel->EndAllGestures();
  const TPluginGUI::TSlots slots = FPanel->Slots();
  FPanel.reset();
  CreatePanel(Step);
  FPanel->RestoreSlots(slots);
  RequestRefresh(3);
  OpenWindow(FSystemWindow);
}

// A host that agreed to the new size but kept its window gets the panel back at the step its
// window still has, never a cropped one; the message says to reopen the editor, which then opens
// at the chosen step.
void TVSTEditor::HostKeptSize() {
  if (!isOpen()) return;
  if (FStepBeforeResize != 0 && FStepBeforeResize != FShownZoom) {
    RebuildPanel(FStepBeforeResize);
    FHostCalls->Deliver();  // the ends of gestures the replaced panel had open
  }
  FStepBeforeResize = 0;
  FCommands.Run([] { Dialogs().ShowMessage(kReopenText); });
}

// Stops the window's event calls and own thread before the panel they feed goes away. Closing
// waits for nobody inside a host call: such a thread finishes on its own.
void TVSTEditor::CloseWindow() {
  FWindow.reset();
  FWindowClient.reset();
}

void TVSTEditor::close() {
  if (!isOpen()) return;
  CloseWindow();
  if (TMidiHandler* handler = FPlugin->LearnHandler()) {
    handler->SetLearnState(TMidiHandler::LearnOff);
    handler->FlushAssignmentWrites();
  }
  FOpen.store(false, std::memory_order_relaxed);
  FSystemWindow = nullptr;
  CloseDialogs();
  FPanel->EndAllGestures();  // a begin always gets its end, even in the middle of a drag
  FPanel.reset();
  FShownZoom = 0;
  // The host's close call is a host thread with none of our locks held: nothing queued is lost.
  FHostCalls->Deliver();
}

void TVSTEditor::CloseDialogs() {
  message_inbox::EditorClosed();
  FCommands.Cancel();
}

void TVSTEditor::idle() {
  // Learning happens while the editor is open; what the audio thread learnt is saved here.
  if (TMidiHandler* handler = FPlugin->LearnHandler()) handler->FlushAssignmentWrites();
  if (!isOpen()) return;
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

namespace {

// A key the host hands in, as the entry takes it; false for a key a text field does not use.
bool EntryKeyOf(vst::Int32 Character, vst::IntPtr VirtualKey, TEntryKey& Key, char& Text) {
  Text = '\0';
  switch (VirtualKey) {
    case vst::kVKeyReturn:
    case vst::kVKeyEnter: Key = TEntryKey::Enter; return true;
    case vst::kVKeyEscape: Key = TEntryKey::Escape; return true;
    case vst::kVKeyBack: Key = TEntryKey::Backspace; return true;
    case vst::kVKeyDelete: Key = TEntryKey::Delete; return true;
    case vst::kVKeyLeft: Key = TEntryKey::Left; return true;
    case vst::kVKeyRight: Key = TEntryKey::Right; return true;
    case vst::kVKeyHome: Key = TEntryKey::Home; return true;
    case vst::kVKeyEnd: Key = TEntryKey::End; return true;
    default: break;
  }
  if (Character < ' ' || Character > '~') return false;
  Key = TEntryKey::Character;
  Text = static_cast<char>(Character);
  return true;
}

}  // namespace

bool TVSTEditor::onKeyDown(vst::Int32 key, vst::IntPtr virtualKey, float) {
  if (!isOpen()) return false;
  TEntryKey entryKey = TEntryKey::Character;
  char character = '\0';
  if (!EntryKeyOf(key, virtualKey, entryKey, character)) return false;
  bool taken = false;
  WithPanel([&] { taken = FPanel->KeyDown(entryKey, character); });
  FHostCalls->Deliver();  // a typed value reaches the host with this call
  return taken;
}

bool TVSTEditor::onKeyUp(vst::Int32, vst::IntPtr, float) {
  bool typing = false;
  if (!isOpen()) return false;
  WithPanel([&] { typing = FPanel->WantsKeyboard(); });
  return typing;
}

void TVSTEditor::WithPanel(const std::function<void()>& Work) {
  if (FWindow != nullptr)
    FWindow->WithClient(Work);  // under the window's lock, which its own thread may hold
  else
    Work();
}

void TVSTEditor::Serve() {
  FCommands.Poll();
  // Sequentially consistent, paired with the fence in RequestRefresh (see there).
  if (FUpdateLevel.exchange(0, std::memory_order_seq_cst) != 0) RefreshPanel();
  float left = 0.0f, right = 0.0f;
  FPlugin->GetGainMeters(left, right);
  FPanel->ShowGainMeters(left, right);
  AdvancePanelTime();
}

void TVSTEditor::RefreshPanel() {
  TProgramRecord record;
  FPlugin->GetCurrentProgram(record);
  FPanel->ShowProgram(record);
}

void TVSTEditor::AdvancePanelTime() {
  const auto now = std::chrono::steady_clock::now();
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - FLastIdle);
  if (elapsed.count() <= 0) return;
  FLastIdle += elapsed;
  FPanel->AdvanceTime(static_cast<int>(elapsed.count()));
}

void TVSTEditor::RequestRefresh(int Level) {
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
// The panel's host: the plug-in hears at once, the host later

void TVSTEditor::ParameterChanged(int Index, float Value) {
  FPlugin->StoreParameter(Index, Value);
  TellHost(THostNotice::Automate, Index, Value);
}

void TVSTEditor::GestureBegan(int Index) { TellHost(THostNotice::BeginEdit, Index); }

void TVSTEditor::GestureEnded(int Index) { TellHost(THostNotice::EndEdit, Index); }

void TVSTEditor::ResetProgram() {
  FPlugin->ResetCurrentProgram();
  TellHost(THostNotice::UpdateDisplay);
}

bool TVSTEditor::LoadProgramFile(const std::string& FileName) { return FPlugin->LoadProgramFile(FileName); }

bool TVSTEditor::SaveProgramFile(const std::string& FileName) { return FPlugin->SaveProgramFile(FileName); }

bool TVSTEditor::LoadBankFile(const std::string& FileName) {
  const bool loaded = FPlugin->ReadBankFile(FileName);
  if (loaded) TellHost(THostNotice::UpdateDisplay);
  return loaded;
}

bool TVSTEditor::SaveBankFile(const std::string& FileName) { return FPlugin->SaveBankFile(FileName); }

TMidiHandler* TVSTEditor::LearnHandler() { return FPlugin->LearnHandler(); }

std::string TVSTEditor::AboutTitle() const { return FPlugin->AboutTitle(); }
