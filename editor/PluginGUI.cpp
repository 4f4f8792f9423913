#include "editor/PluginGUI.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

#include "midi/MidiHandler.h"
#include "platform/dialogs/DialogService.h"
#include "model/FactoryPrograms.h"
#include "model/ParameterTable.h"
#include "model/ParameterText.h"

namespace {

constexpr std::size_t kFieldLength = 8;

// The value of a spin control's position as a normalised parameter value.
float SpinValue(const TQVCustomDIBSpin& Spin) {
  return static_cast<float>(static_cast<double>(Spin.Position() - Spin.Min()) / (Spin.Max() - Spin.Min()));
}

int RoundToInt(long double Value) { return static_cast<int>(RoundEven(Value)); }

// What the activity view says of the key: which signal the gate listens to, after the filters
// unless it is the MIDI key. Without side-chain inputs Ext keys from the input.
std::string KeySourceCaption(int Position, bool HasSideChain) {
  switch (Position) {
    case 0: return "key: input, filtered";
    case 1: return HasSideChain ? "key: side-chain, filtered" : "key: input, filtered";
    default: return "key: MIDI notes";
  }
}

}  // namespace

void TPluginGUI::FormCreate() {
  MidiSetupContainer->SetTop(Px(panel::kStripTop));
  FForm.BringToFront(*PrimaryContainer);
  for (int i = 0; i < kNumParams; ++i) {
    if (FControls[i] != nullptr) FControls[i]->Tag = i;
  }
  FABIndex = 0;
  for (int i = 0; i < kNumParams; ++i) {
    FSlotValues[0][i] = kUnsetValue;
    FSlotValues[1][i] = ParameterInfo[i].Default;
    FHostValues[i] = 0.0f;
  }
}

TCustomDIBControl* TPluginGUI::FindComponent(const std::string& Name) const {
  TCustomDIBControl* found = nullptr;
  FForm.ForEachControl([&](TCustomDIBControl& control) {
    if (control.Name == Name) found = &control;
  });
  return found;
}

void TPluginGUI::FormPaint() { PrimaryContainer->Invalidate({0, 0, Width(), Height()}); }

// ---------------------------------------------------------------------------------------------
// From a control to the plug-in

void TPluginGUI::Store(int Index, float Value) {
  FSlotValues[FABIndex][Index] = Value;
  FHostValues[Index] = Value;
  UpdateCurve();
}

void TPluginGUI::Send(int Index, float Value) {
  if (FPlugin == nullptr) return;
  FPlugin->StoreParameter(Index, Value);
  FPlugin->NotifyHost(THostNotice::Automate, Index, Value);
}

void TPluginGUI::BeginGesture(int Index) {
  if (Index < 0 || Index >= kNumParams || FGestures.test(static_cast<std::size_t>(Index))) return;
  FGestures.set(static_cast<std::size_t>(Index));
  if (FPlugin != nullptr) FPlugin->NotifyHost(THostNotice::BeginEdit, Index, 0.0f);
}

void TPluginGUI::EndGesture(int Index) {
  if (Index < 0 || Index >= kNumParams || !FGestures.test(static_cast<std::size_t>(Index))) return;
  FGestures.reset(static_cast<std::size_t>(Index));
  if (Index == FWheelParameter) FWheelParameter = -1;
  if (FPlugin != nullptr) FPlugin->NotifyHost(THostNotice::EndEdit, Index, 0.0f);
}

void TPluginGUI::EndAllGestures() {
  for (int i = 0; i < kNumParams; ++i) EndGesture(i);
}

void TPluginGUI::SendAsGesture(int Index, float Value) {
  const bool open = FGestures.test(static_cast<std::size_t>(Index));
  BeginGesture(Index);
  Send(Index, Value);
  if (!open) EndGesture(Index);
}

TMidiHandler* TPluginGUI::LearnHandler() const { return FPlugin != nullptr ? FPlugin->LearnHandler() : nullptr; }

void TPluginGUI::SetLearnTarget(int Index) {
  if (TMidiHandler* handler = LearnHandler()) handler->SetLearnTarget(Index);
}

void TPluginGUI::KnobControlChange(TCustomDIBControl& Sender) {
  auto& knob = static_cast<TQVDIBKnob&>(Sender);
  const int i = knob.Tag;
  const auto value = static_cast<float>(static_cast<double>(knob.Position()) / knob.Max());
  Store(i, value);
  UpdateValueField(i);
  BeginGesture(i);  // open already, unless the wheel turned the knob
  Send(i, value);
  SetLearnTarget(i);
}

// A press takes hold of the knob: the host hears the gesture begin (touch automation).
void TPluginGUI::KnobMouseDown(TCustomDIBControl& Sender, TMouseButton Button, TShiftState Shift, int, int) {
  if (Button != TMouseButton::mbLeft) return;
  BeginGesture(Sender.Tag);
  FResetOnRelease = (Shift & ssDouble) != 0 ? Sender.Tag : -1;
}

// A Ctrl-click or a double-click resets the knob on release (to the value a new instance starts
// with); the release ends the gesture.
void TPluginGUI::KnobMouseUp(TCustomDIBControl& Sender, TMouseButton Button, TShiftState Shift, int, int) {
  if (Button != TMouseButton::mbLeft) return;
  auto& knob = static_cast<TQVDIBKnob&>(Sender);
  if ((Shift & ssCtrl) != 0 || FResetOnRelease == knob.Tag) ResetKnob(knob);
  FResetOnRelease = -1;
  EndGesture(knob.Tag);
}

void TPluginGUI::ResetKnob(TQVDIBKnob& Knob) {
  const int i = Knob.Tag;
  const float start = StartingValue(i);
  Store(i, start);
  ShowHostValue(i);  // the knob's position and its value field
  SendAsGesture(i, start);
}

void TPluginGUI::ButtonClick(TCustomDIBControl& Sender) {
  auto& button = static_cast<TQVDIBButton&>(Sender);
  const int i = button.Tag;
  const float value = button.GetActive() ? 1.0f : 0.0f;
  Store(i, value);
  SendAsGesture(i, value);
  SetLearnTarget(i);
}

// A spin is held from the press on its arrows or text to the release.
void TPluginGUI::SpinMouseDown(TCustomDIBControl& Sender, TMouseButton Button, TShiftState, int, int) {
  if (Button == TMouseButton::mbLeft) BeginGesture(Sender.Tag);
}

void TPluginGUI::SpinMouseUp(TCustomDIBControl& Sender, TMouseButton Button, TShiftState, int, int) {
  if (Button == TMouseButton::mbLeft) EndGesture(Sender.Tag);
}

// Before the control moves: a burst of notches is one gesture, which begins with the first notch
// and ends a while after the last one (AdvanceTime) or when another control is turned. A wheel
// turned during a drag of the same control belongs to the drag.
void TPluginGUI::ControlMouseWheel(TCustomDIBControl& Sender, int, TShiftState) {
  const int i = Sender.Tag;
  FWheelQuiet = 0;
  if (FWheelParameter == i) return;
  if (FWheelParameter >= 0) EndGesture(FWheelParameter);
  if (FGestures.test(static_cast<std::size_t>(i))) return;
  FWheelParameter = i;
  BeginGesture(i);
}

// ---------------------------------------------------------------------------------------------
// Typed values

void TPluginGUI::OpenValueEntry(int Index) {
  TLabel* field = ValueLabel(Index);
  if (field == nullptr) return;
  if (Typing()) ApplyValueEntry();
  EndFlash();
  // Wider and a little taller than the field, so that "2000 Hz" fits; inside the panel.
  const int entryWidth = Px(60), entryHeight = Px(16);
  const TRect& at = field->BoundsRect();
  const int left = std::clamp((at.Left + at.Right - entryWidth) / 2, 0, Width() - entryWidth);
  const int top = std::clamp((at.Top + at.Bottom - entryHeight) / 2, 0, Height() - entryHeight);
  std::string text = field->Caption();
  while (!text.empty() && text.back() == ' ') text.pop_back();
  FEntryParameter = Index;
  FValueEntry->Open(text, {left, top, left + entryWidth, top + entryHeight});
}

bool TPluginGUI::KeyDown(TEntryKey Key, char Character) {
  if (!WantsKeyboard()) {
    if (Key != TEntryKey::Escape || !ActivityViewOpen()) return false;
    CloseActivityView();
    return true;
  }
  if (BoxUp()) return FMessageBox->Key(Key);
  switch (FValueEntry->Key(Key, Character)) {
    case TEntryAnswer::Apply: ApplyValueEntry(); break;
    case TEntryAnswer::Cancel: CloseValueEntry(); break;
    case TEntryAnswer::None: break;
  }
  return true;
}

// What was typed becomes the value, clamped into the range, as one gesture; a text that cannot
// be read leaves the value alone and the field flashes.
void TPluginGUI::ApplyValueEntry() {
  const int i = FEntryParameter;
  const std::string text = FValueEntry->Text();
  CloseValueEntry();
  const std::optional<double> display = ReadParameterText(i, text);
  if (!display) {
    FlashField(i);
    return;
  }
  const float value = NormalisedFromDisplay(i, *display);
  Store(i, value);
  ShowHostValue(i);  // the knob's position and its value field
  SendHeldGesture(i, value);
  SetLearnTarget(i);
}

// A touch that a host's touch automation opens and closes in the same moment records nothing
// (Ardour's Touch mode): a typed value keeps its gesture open for a while, as a wheel burst does,
// and it ends with the same timer or when another control is turned.
void TPluginGUI::SendHeldGesture(int Index, float Value) {
  if (FWheelParameter >= 0 && FWheelParameter != Index) EndGesture(FWheelParameter);
  if (!FGestures.test(static_cast<std::size_t>(Index))) {
    BeginGesture(Index);
    FWheelParameter = Index;
  }
  FWheelQuiet = 0;
  Send(Index, Value);
}

void TPluginGUI::CloseValueEntry() {
  FValueEntry->Close();
  FEntryParameter = -1;
}

void TPluginGUI::FlashField(int Index) {
  constexpr std::uint32_t kRefusedColour = 0xFF6048;
  EndFlash();
  if (TLabel* field = ValueLabel(Index)) {
    FFlashParameter = Index;
    FFlashLeft = kRefusedFlash;
    field->FontColor = kRefusedColour;
    field->Invalidate();
  }
}

void TPluginGUI::EndFlash() {
  if (FFlashParameter < 0) return;
  if (TLabel* field = ValueLabel(FFlashParameter)) {
    field->FontColor = kValueFieldColour;
    field->Invalidate();
  }
  FFlashParameter = -1;
  FFlashLeft = 0;
}

void TPluginGUI::AdvanceTime(int Milliseconds) {
  FForm.AdvanceTime(Milliseconds);
  if (FFlashParameter >= 0) {
    FFlashLeft -= Milliseconds;
    if (FFlashLeft <= 0) EndFlash();
  }
  if (FWheelParameter < 0) return;
  FWheelQuiet += Milliseconds;
  if (FWheelQuiet >= kWheelBurstEnd) EndGesture(FWheelParameter);
}

void TPluginGUI::SpinControlChange(TCustomDIBControl& Sender) {
  auto& spin = static_cast<TQVCustomDIBSpin&>(Sender);
  const int i = spin.Tag;
  const float value = SpinValue(spin);
  Store(i, value);
  BeginGesture(i);  // open already, unless the wheel turned the spin
  Send(i, value);
  SetLearnTarget(i);
}

// ---------------------------------------------------------------------------------------------
// From the plug-in to the controls

void TPluginGUI::UpdateValueField(int Index) {
  // The host's display text of the value is the number cut to 8 characters.
  char number[kFieldLength + 1];
  FormatParameterDisplay(Index, FHostValues[Index], number);
  std::string text = std::string(number) + " " + ParameterLabels[Index];
  if (text.size() > kFieldLength) text.resize(kFieldLength);
  if (FValueLabels[Index] != nullptr) FValueLabels[Index]->SetCaption(text);
}

void TPluginGUI::updateStandardControls() {
  for (int i = 0; i < kNumParams; ++i) {
    const float shown = FSlotValues[FABIndex][i];
    const float host = FHostValues[i];
    if (!(shown < host || shown > host)) continue;  // equal, or unordered
    FSlotValues[FABIndex][i] = host;
    ShowHostValue(i);
  }
  UpdateCurve();
}

void TPluginGUI::ShowHostValue(int Index) {
  const panel::TControlRow* row = panel::RowOfParameter(Index);
  if (row == nullptr) return;
  const float host = FHostValues[Index];
  TCustomDIBControl& control = RowControl(row->Row);
  switch (row->Kind) {
    case panel::TKind::Switch: static_cast<TQVDIBButton&>(control).SetActive(host >= 0.5f); break;
    case panel::TKind::Knob: {
      auto& knob = static_cast<TQVDIBKnob&>(control);
      knob.SetPosition(RoundToInt(static_cast<long double>(knob.Max()) * host));
      UpdateValueField(Index);
      break;
    }
    case panel::TKind::NoteSpin:
    case panel::TKind::ChannelSpin: {
      auto& spin = static_cast<TQVCustomDIBSpin&>(control);
      spin.SetPosition(
          RoundToInt(MapValue(kCurveLinear, static_cast<float>(spin.Min()), static_cast<float>(spin.Max()), host)));
      break;
    }
    case panel::TKind::Command:
    case panel::TKind::Meter:
    case panel::TKind::Curve: break;
  }
}

void TPluginGUI::UpdateCurve() {
  const TCurveSettings settings = CurveSettingsOf(FHostValues.data());
  CurveDisplay->SetSettings(settings);
  FActivityView->SetSettings(settings);
  const int keySource = static_cast<int>(std::lround(ProcessedValue(kParamSideChain, FHostValues[kParamSideChain])));
  FActivityView->SetKeySource(KeySourceCaption(keySource, FPlugin == nullptr || FPlugin->HasSideChain()));
}

// ---------------------------------------------------------------------------------------------
// The activity view

void TPluginGUI::OpenActivityView() {
  if (ActivityViewOpen()) return;
  HideHint();
  if (Typing()) ApplyValueEntry();
  if (FActivityView->Feed() == nullptr && FPlugin != nullptr) {
    if (ActivityRing* ring = FPlugin->Activity()) FActivityView->SetFeed(std::make_shared<TActivityFeed>(*ring));
  }
  FActivityView->SetVisible(true);
  FActivityView->Invalidate();
}

// The feed goes with the view, so that the audio thread stops tracing.
void TPluginGUI::CloseActivityView() {
  FActivityView->SetVisible(false);
  FActivityView->SetFeed(nullptr);
}

void TPluginGUI::FeedActivity() {
  if (ActivityViewOpen()) FActivityView->Refresh();
}

void TPluginGUI::ShowProgram(const TProgramRecord& Record) {
  for (int i = 0; i < kNumParams; ++i) FHostValues[i] = Record.Values[i];
  FProgramName.assign(Record.Name, strnlen(Record.Name, sizeof Record.Name));
  // Slot B starts as a copy of the program the editor opened on, so that the first press of B
  // compares with the same settings, not with the parameters' defaults.
  if (!FSlotBTaken) {
    for (int i = 0; i < kNumParams; ++i) FSlotValues[1][i] = Record.Values[i];
    FSlotBTaken = true;
  }
  updateStandardControls();
}

void TPluginGUI::ShowGainMeters(float Left, float Right) {
  GainMeterLeft->SetPosition(Left);
  if (!FSingleChannel) GainMeterRight->SetPosition(Right);
}

namespace {

// A control that does nothing in this build or host: drawn dimmed, and the mouse passes it by.
void Dim(TCustomDIBControl& Control) {
  constexpr std::uint8_t kDimmed = 110;
  Control.SetEnabled(false);
  Control.SetOpacity(kDimmed);
}

}  // namespace

void TPluginGUI::SetSingleChannel() {
  FSingleChannel = true;
  Dim(*StereoLinkButton);
  Dim(*GainMeterRight);
  Dim(*KeyRightSelector);
}

void TPluginGUI::SetLearnUnavailable() {
  for (TCustomDIBControl* button : {static_cast<TCustomDIBControl*>(MidiLearnButton),
                                    static_cast<TCustomDIBControl*>(MidiUnLearnButton),
                                    static_cast<TCustomDIBControl*>(MidiLearnResetButton)}) {
    Dim(*button);
    button->Hint = kLearnUnavailableHint;
    button->ShowHint = true;
  }
}

// ---------------------------------------------------------------------------------------------
// A/B, Copy, Reset

void TPluginGUI::ABButtonClick(TCustomDIBControl&) {
  FABIndex = ABButton->GetActive() ? 1 : 0;
  for (int i = 0; i < kNumParams; ++i) SendAsGesture(i, FSlotValues[FABIndex][i]);
  updateStandardControls();
}

TPluginGUI::TSlots TPluginGUI::Slots() const {
  TSlots slots;
  slots.Activity = FActivityView->Feed() != nullptr ? FActivityView->SharedFeed() : nullptr;
  slots.ActivityOpen = ActivityViewOpen();
  slots.ABIndex = FABIndex;
  slots.SlotBTaken = FSlotBTaken;
  std::copy(&FSlotValues[0][0], &FSlotValues[0][0] + 2 * kNumParams, &slots.Values[0][0]);
  return slots;
}

void TPluginGUI::RestoreSlots(const TSlots& Slots) {
  FABIndex = Slots.ABIndex;
  FSlotBTaken = Slots.SlotBTaken;
  std::copy(&Slots.Values[0][0], &Slots.Values[0][0] + 2 * kNumParams, &FSlotValues[0][0]);
  ABButton->SetActive(FABIndex == 1);
  if (Slots.ActivityOpen) {
    FActivityView->SetFeed(Slots.Activity);
    OpenActivityView();
  }
  // The controls show the current slot at once; the next refresh compares with the plug-in.
  for (int i = 0; i < kNumParams; ++i) {
    FHostValues[i] = FSlotValues[FABIndex][i];
    ShowHostValue(i);
  }
  UpdateCurve();
}

void TPluginGUI::CopyButtonClick(TCustomDIBControl&) {
  for (int i = 0; i < kNumParams; ++i) FSlotValues[1 - FABIndex][i] = FSlotValues[FABIndex][i];
}

void TPluginGUI::ResetButtonClick(TCustomDIBControl&) {
  if (FPlugin == nullptr) return;
  FPlugin->ResetCurrentProgram();
  FPlugin->NotifyHost(THostNotice::UpdateDisplay, 0, 0.0f);
}

// ---------------------------------------------------------------------------------------------
// Boxes over the panel

namespace {

// A box over the panel as a running dialog: answered once a button is chosen, taken down when
// the dialog is done with.
class TPanelBoxDialog final : public TRunningDialog {
 public:
  TPanelBoxDialog(TPanelMessageBox& Box, TBoxKind Kind) : FBox(Box), FKind(Kind) {}
  ~TPanelBoxDialog() override { FBox.Hide(); }
  TPanelBoxDialog(const TPanelBoxDialog&) = delete;
  TPanelBoxDialog& operator=(const TPanelBoxDialog&) = delete;

  bool Poll(TDialogResult& Result) override {
    if (FBox.Answer() == TBoxAnswer::None) return false;
    Result = {};
    Result.Accepted = FKind == TBoxKind::Message || FBox.Answer() == TBoxAnswer::Yes;
    return true;
  }

 private:
  TPanelMessageBox& FBox;
  TBoxKind FKind;
};

}  // namespace

std::unique_ptr<TRunningDialog> TPluginGUI::StartBox(const TDialogRequest& Request) {
  if (Request.Kind != TDialogKind::Message && Request.Kind != TDialogKind::Question) return nullptr;
  if (Typing()) ApplyValueEntry();  // as a press elsewhere would
  const TBoxKind kind = Request.Kind == TDialogKind::Question ? TBoxKind::Question : TBoxKind::Message;
  FMessageBox->Show(kind, Request.Text);
  return std::make_unique<TPanelBoxDialog>(*FMessageBox, kind);
}

// ---------------------------------------------------------------------------------------------
// Zoom and tool tips

void TPluginGUI::OpenZoomMenu() {
  HideHint();
  if (Typing()) ApplyValueEntry();
  FZoomMenu->Open(Px(panel::kZoomMenuLeft), Px(panel::kZoomMenuTop));
}

void TPluginGUI::ZoomChosen(int Chosen) {
  if (OnZoomChosen) OnZoomChosen(Chosen);
}

void TPluginGUI::ShowHint(int X, int Y, const std::string& Text) {
  if (BoxUp() || FZoomMenu->Visible()) return;
  FToolTip->Show(Text, X, Y);
}

void TPluginGUI::HideHint() { FToolTip->Hide(); }

// ---------------------------------------------------------------------------------------------
// Files, manual, about

void TPluginGUI::RunCommand(std::function<void()> Command) {
  if (CommandRunner)
    CommandRunner(std::move(Command));
  else
    Command();
}

void TPluginGUI::LoadButtonChange(TCustomDIBControl&) {
  RunCommand([this] {
    std::string fileName;
    if (FPlugin == nullptr || !FPresetDialogs.ChooseFileToLoad(OwnerWindow, fileName)) return;
    switch (PresetFileKind(fileName)) {
      case TPresetFileKind::Program: FPlugin->LoadProgramFile(fileName); break;
      case TPresetFileKind::Bank:
        if (FPlugin->ReadBankFile(fileName)) FPlugin->NotifyHost(THostNotice::UpdateDisplay, 0, 0.0f);
        break;
      case TPresetFileKind::None: Dialogs().ShowMessage(kUnknownPresetKind); break;
    }
  });
}

void TPluginGUI::SaveButtonChange(TCustomDIBControl&) {
  RunCommand([this] {
    std::string fileName;
    if (FPlugin == nullptr) return;
    FPresetDialogs.SuggestName(FProgramName);
    if (!FPresetDialogs.ChooseFileToSave(OwnerWindow, fileName)) return;
    switch (PresetFileKind(fileName)) {
      case TPresetFileKind::Program: FPlugin->SaveProgramFile(fileName); break;
      case TPresetFileKind::Bank: FPlugin->SaveBankFile(fileName); break;
      case TPresetFileKind::None: Dialogs().ShowMessage(kUnknownPresetKind); break;
    }
  });
}

void TPluginGUI::ManualButtonChange(TCustomDIBControl&) {
  RunCommand([this] { OpenManual(OwnerWindow); });
}

std::string TPluginGUI::AboutText() const {
  const std::string title = FPlugin != nullptr ? FPlugin->AboutTitle() : std::string();
  return title + "\r\n\r\nVersion: " + kVersionText;
}

void TPluginGUI::AboutButtonChange(TCustomDIBControl&) {
  RunCommand([this] { Dialogs().ShowMessage(AboutText()); });
}

// ---------------------------------------------------------------------------------------------
// MIDI setup strip

void TPluginGUI::MidiSetupButtonChange(TCustomDIBControl&) {
  if (MidiSetupButton->GetActive()) {
    FForm.BringToFront(*MidiSetupContainer);
    return;
  }
  MidiLearnButton->SetValue(0.0f);
  MidiUnLearnButton->SetValue(0.0f);
  if (TMidiHandler* handler = LearnHandler()) handler->SetLearnState(TMidiHandler::LearnOff);
  FForm.BringToFront(*PrimaryContainer);
}

void TPluginGUI::MidiLearnButtonChange(TCustomDIBControl& Sender) {
  TMidiHandler* handler = LearnHandler();
  switch (Sender.Tag) {
    case 0:
      MidiUnLearnButton->SetValue(0.0f);
      if (handler != nullptr) handler->SetLearnState(RoundToInt(MidiLearnButton->GetValue()));
      break;
    case 1:
      MidiLearnButton->SetValue(0.0f);
      if (handler != nullptr) handler->SetLearnState(2 * RoundToInt(MidiUnLearnButton->GetValue()));
      break;
    case 2:
      MidiLearnButton->SetValue(0.0f);
      MidiUnLearnButton->SetValue(0.0f);
      if (handler != nullptr) {
        handler->SetLearnState(TMidiHandler::LearnOff);
        RunCommand([handler] { handler->ResetAssignments(); });
      }
      break;
    default: break;
  }
}
