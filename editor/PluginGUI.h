// The main panel: a 514 x 414 bitmap form, in logical pixels at the zoom step its artwork was
// drawn for, with the knobs, switches, command buttons,
// value fields, key and channel selectors, gain meters and the MIDI setup strip, built from the
// panel table (PanelTable.h). It binds 17 parameters to controls by index (kept in each
// control's Tag), reports the user's changes through its host interface, follows the program
// the editor's idle call hands in, keeps the two A/B slots and starts the file, manual, about
// and MIDI learn commands.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/EditablePlugin.h"
#include "editor/ActivityView.h"
#include "editor/CurveDisplay.h"
#include "editor/DIBLabel.h"
#include "editor/ImageLEDMeter.h"
#include "editor/PanelImagesAndFonts.h"
#include "editor/PanelMessageBox.h"
#include "editor/PanelTable.h"
#include "editor/PanelToolTip.h"
#include "editor/QVDIBButton.h"
#include "editor/QVDIBKnob.h"
#include "editor/QVDIBSpinNote.h"
#include "editor/QVMidiChSelector.h"
#include "editor/ValueEntry.h"
#include "editor/ZoomMenu.h"
#include "editor/dib/DIBContainer.h"
#include "presets/PresetFileDialogs.h"
#include "model/ProgramRecord.h"

class TPluginGUI {
 public:
  // The panel's size in logical pixels; Width() and Height() are its pixels at its zoom step.
  static constexpr int kWidth = panel::kWidth;
  static constexpr int kHeight = panel::kHeight;
  static constexpr const char* kCaption = "Quelvorn Audio";
  static constexpr const char* kDesignValueText = "88.8 dB";
  static constexpr std::uint32_t kValueFieldColour = 0xFFFFE1;  // red 255, green 255, blue 225
  static constexpr const char* kVersionText = "1.02";
  // A chosen file that is neither kind of preset file.
  static constexpr const char* kUnknownPresetKind =
      "ZUL-5 loads and saves program files (.qvp) and bank files (.qvb). Please choose a file of "
      "one of these two kinds.";
  // A slot value no parameter can take, so the first refresh moves every control.
  static constexpr float kUnsetValue = -1.0f;

  // Builds every component of the panel table, then runs FormCreate. The panel's host is not
  // known yet: the editor sets FPlugin right after.
  explicit TPluginGUI(TPanelArt Art);
  TPluginGUI(const TPluginGUI&) = delete;
  TPluginGUI& operator=(const TPluginGUI&) = delete;

  // The plug-in as the panel sees it (the editor object, which passes changes on to the plug-in
  // at once and tells the host later, on its own thread); not owned.
  EditablePlugin* FPlugin = nullptr;
  // The user chose a zoom step (percent) in the zoom menu.
  std::function<void(int Step)> OnZoomChosen;
  // Native window that owns the panel's dialogs; null while the panel has no window.
  void* OwnerWindow = nullptr;
  // Runs the commands that show dialogs (load, save, about, resetting the assignments); the
  // editor sets it so that their dialogs do not wait on the host's thread. Empty: run at once.
  std::function<void(std::function<void()>)> CommandRunner;
  // The values last taken from the plug-in by the editor's idle call or last sent to it.
  std::array<float, kNumParams> FHostValues{};

  TDIBForm& Form() { return FForm; }
  const TPanelArt& Art() const { return FArt; }
  // The zoom step in percent, and the panel's size in pixels at it.
  int Step() const { return FArt.Step; }
  int Width() const { return panel::Scaled(kWidth, Step()); }
  int Height() const { return panel::Scaled(kHeight, Step()); }
  // A length in logical pixels as pixels at the zoom step.
  int Px(int Logical) const { return panel::Scaled(Logical, Step()); }
  int ABIndex() const { return FABIndex; }
  float SlotValue(int Slot, int Index) const { return FSlotValues[Slot][Index]; }
  TCustomDIBControl* BoundControl(int Index) const { return FControls[Index]; }
  // The control of a row of the panel table.
  TCustomDIBControl& RowControl(panel::TRow Row) const { return *FRowControls[static_cast<std::size_t>(Row)]; }
  TLabel* ValueLabel(int Index) const { return FValueLabels[Index]; }
  // The control of that component name, or null.
  TCustomDIBControl* FindComponent(const std::string& Name) const;

  // Handlers and operations of the form.
  void FormCreate();
  void FormPaint();
  void KnobControlChange(TCustomDIBControl& Sender);
  void KnobMouseDown(TCustomDIBControl& Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void KnobMouseUp(TCustomDIBControl& Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void SpinMouseDown(TCustomDIBControl& Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void SpinMouseUp(TCustomDIBControl& Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void ControlMouseWheel(TCustomDIBControl& Sender, int Notches, TShiftState Shift);
  void ButtonClick(TCustomDIBControl& Sender);
  void SpinControlChange(TCustomDIBControl& Sender);
  void ABButtonClick(TCustomDIBControl& Sender);
  void CopyButtonClick(TCustomDIBControl& Sender);
  void ResetButtonClick(TCustomDIBControl& Sender);
  void LoadButtonChange(TCustomDIBControl& Sender);
  void SaveButtonChange(TCustomDIBControl& Sender);
  void ManualButtonChange(TCustomDIBControl& Sender);
  void AboutButtonChange(TCustomDIBControl& Sender);
  void MidiSetupButtonChange(TCustomDIBControl& Sender);
  void MidiLearnButtonChange(TCustomDIBControl& Sender);
  void UpdateValueField(int Index);
  void updateStandardControls();
  // The editor's refresh: the program's values become the host values, and every control whose
  // shown value differs moves.
  void ShowProgram(const TProgramRecord& Record);
  // Linear gains 0..1 of the two gain meters.
  void ShowGainMeters(float Left, float Right);
  // A build with one main channel: Stereo Link and the second meter are drawn dimmed and take
  // no mouse; the first meter shows the channel.
  void SetSingleChannel();
  // No MIDI handler can learn for this panel (a host that keeps the plug-in instance out of the
  // editor's reach): Learn, Unlearn and the reset of the assignments are drawn dimmed and take no
  // mouse.
  void SetLearnUnavailable();
  // The tool tip of those buttons then.
  static constexpr const char* kLearnUnavailableHint = "MIDI learn needs a host that lets the editor reach the plug-in";
  // Moves the panel's timers (blinking, arrow repeat, the end of a wheel burst) on.
  void AdvanceTime(int Milliseconds);
  // Ends every gesture still open (the editor closes in the middle of one).
  void EndAllGestures();

  // Typed values: a double-click on a value field opens an entry over it; Enter or a press
  // elsewhere applies what was typed, Escape cancels. The panel wants the keyboard only while
  // the entry is open, and takes a key only then (answering whether it took it).
  void OpenValueEntry(int Index);
  bool WantsKeyboard() const { return Typing() || BoxUp(); }
  // A typed-value entry is open.
  bool Typing() const { return FValueEntry != nullptr && FValueEntry->IsOpen(); }
  bool KeyDown(TEntryKey Key, char Character = '\0');
  TValueEntry* ValueEntry() const { return FValueEntry; }
  // How long a value field flashes when its typed text could not be read, in milliseconds.
  static constexpr int kRefusedFlash = 400;
  bool FieldFlashing(int Index) const { return FFlashParameter == Index && FFlashLeft > 0; }
  // A wheel burst (and a typed value's gesture) ends this long after its last change.
  static constexpr int kWheelBurstEnd = 300;
  // Messages and questions drawn over the panel. While a box is up it takes every press and the
  // keyboard. The dialog answers once a button is chosen; the box goes when the dialog goes.
  std::unique_ptr<TRunningDialog> StartBox(const TDialogRequest& Request);
  bool BoxUp() const { return FMessageBox != nullptr && FMessageBox->IsUp(); }
  TPanelMessageBox* MessageBox() const { return FMessageBox; }
  // The About box text of the plug-in's build.
  std::string AboutText() const;

  // The A/B slots, which a panel hands to the one that replaces it at another zoom step.
  struct TSlots {
    std::uint8_t ABIndex = 0;
    bool SlotBTaken = false;
    float Values[2][kNumParams]{};
    // The activity view, open with its history, or closed (null).
    std::shared_ptr<TActivityFeed> Activity;
    bool ActivityOpen = false;
  };
  TSlots Slots() const;
  // Takes the slots over, silently: the plug-in already holds the values they show.
  void RestoreSlots(const TSlots& Slots);

  // The activity view over the lower half: a click on the curve window opens it; its close
  // mark, a click on its curve or Escape closes it. It reads the plug-in's levels while open.
  void OpenActivityView();
  void CloseActivityView();
  bool ActivityViewOpen() const { return FActivityView != nullptr && FActivityView->Visible(); }
  TActivityView* ActivityView() const { return FActivityView; }
  // The editor's idle call: the view takes what the plug-in published.
  void FeedActivity();

  // The zoom menu under the logo; a chosen step goes to the panel's host.
  void OpenZoomMenu();
  TZoomMenu* ZoomMenu() const { return FZoomMenu; }
  // The tool tip, drawn by the panel; the window says when the pointer has rested.
  void ShowHint(int X, int Y, const std::string& Text);
  void HideHint();
  TPanelToolTip* ToolTip() const { return FToolTip; }

  // The components.
  TDIBImageContainer* PrimaryContainer = nullptr;
  TDIBImageContainer* MidiSetupContainer = nullptr;
  TQVDIBKnob *ThresholdKnob = nullptr, *AttackKnob = nullptr, *HoldKnob = nullptr, *DecayKnob = nullptr;
  TQVDIBKnob *SideChainSourceKnob = nullptr, *LoCutKnob = nullptr, *HiCutKnob = nullptr;
  TQVDIBKnob *RatioKnob = nullptr, *KneeKnob = nullptr, *RangeKnob = nullptr;
  TQVDIBButton *MainOnButton = nullptr, *DuckButton = nullptr, *StereoLinkButton = nullptr, *ListenButton = nullptr;
  TQVDIBButton *ABButton = nullptr, *CopyButton = nullptr, *ResetButton = nullptr, *LoadButton = nullptr,
               *SaveButton = nullptr, *ManualButton = nullptr, *AboutButton = nullptr, *MidiSetupButton = nullptr;
  TLabel *ThresholdLabel = nullptr, *AttackLabel = nullptr, *HoldLabel = nullptr, *DecayLabel = nullptr,
         *LoCutLabel = nullptr, *HiCutLabel = nullptr, *RatioLabel = nullptr, *KneeLabel = nullptr,
         *RangeLabel = nullptr;
  TQVDIBSpinNote *KeyLeftSelector = nullptr, *KeyRightSelector = nullptr;
  TImageLEDMeter *GainMeterLeft = nullptr, *GainMeterRight = nullptr;
  TQVMidiChSelector* MidiChSelector = nullptr;
  TCurveDisplay* CurveDisplay = nullptr;
  TQVDIBButton *MidiLearnButton = nullptr, *MidiUnLearnButton = nullptr, *MidiLearnResetButton = nullptr;
  TPresetFileDialogs FPresetDialogs;  // OpenPresets and SavePresets

 private:
  // Component creation from the panel table (PluginGUILayout.cpp).
  void CreateComponents();
  TCustomDIBControl& CreateControl(const panel::TControlRow& Row, TDIBImageContainer& Container);
  TQVDIBKnob& CreateKnob(const panel::TControlRow& Row, TDIBImageContainer& Container);
  TQVDIBButton& CreateButton(const panel::TControlRow& Row, TDIBImageContainer& Container);
  TQVCustomDIBSpin& CreateSpin(const panel::TControlRow& Row, TDIBImageContainer& Container);
  TImageLEDMeter& CreateMeter(const panel::TControlRow& Row, TDIBImageContainer& Container);
  TCurveDisplay& CreateCurve(const panel::TControlRow& Row, TDIBImageContainer& Container);
  // The transfer curve (and the activity view's) follows the host values of the parameters it
  // shows.
  void UpdateCurve();
  void CreateActivityView();
  void CreateValueField(const panel::TControlRow& Row);
  void ConnectCommand(TQVDIBButton& Button, panel::TCommand Command);
  using TMouseHandler = void (TPluginGUI::*)(TCustomDIBControl&, TMouseButton, TShiftState, int, int);
  void ConnectGesture(TCustomDIBControl& Control, TMouseHandler Down, TMouseHandler Up);
  void BindNamedControls();
  void SetBoundsAt(TCustomDIBControl& Control, const panel::TBox& Logical) const;
  void ZoomChosen(int Chosen);
  // Moves the control of parameter Index to the host value.
  void ShowHostValue(int Index);

  // Store, send and learn target, the steps every change handler shares.
  void Store(int Index, float Value);
  void Send(int Index, float Value);
  // The begin and end of a user's gesture on parameter Index, told once each.
  void BeginGesture(int Index);
  void EndGesture(int Index);
  // One change that is a gesture of its own, unless one is open on the parameter already.
  void SendAsGesture(int Index, float Value);
  // Sends Value inside a gesture that ends kWheelBurstEnd after the last such change.
  void SendHeldGesture(int Index, float Value);
  // Sets knob Index to Value as a reset (Ctrl-click, double-click).
  void ResetKnob(TQVDIBKnob& Knob);
  void ApplyValueEntry();
  void CloseValueEntry();
  void FlashField(int Index);
  void EndFlash();
  void SetLearnTarget(int Index);
  TMidiHandler* LearnHandler() const;
  void RunCommand(std::function<void()> Command);

  TPanelArt FArt;
  TDIBForm FForm;
  std::uint8_t FABIndex = 0;
  float FSlotValues[2][kNumParams]{};
  std::array<TCustomDIBControl*, kNumParams> FControls{};
  std::array<TLabel*, kNumParams> FValueLabels{};
  std::array<TCustomDIBControl*, panel::kRows.size()> FRowControls{};
  std::bitset<kNumParams> FGestures;  // parameters with a gesture begun and not yet ended
  int FWheelParameter = -1;           // the parameter of the wheel burst under way
  int FWheelQuiet = 0;                // milliseconds since its last notch
  int FResetOnRelease = -1;           // the knob whose press was a double-click
  bool FSlotBTaken = false;           // slot B holds the program shown at the first refresh
  bool FSingleChannel = false;
  std::string FProgramName;  // of the program last shown, offered as the name to save under
  TValueEntry* FValueEntry = nullptr;
  TPanelMessageBox* FMessageBox = nullptr;
  TZoomMenu* FZoomMenu = nullptr;
  TPanelToolTip* FToolTip = nullptr;
  TActivityView* FActivityView = nullptr;
  int FEntryParameter = -1;  // the parameter whose value is being typed
  int FFlashParameter = -1;  // the value field that shows a refused text
  int FFlashLeft = 0;
};
