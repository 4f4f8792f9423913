// The panel's controls, one row each: what the control drives (a parameter or a command), its
// kind, where it sits, which picture it shows, its value field, caption and tool tip, and the
// settings of its kind. The panel builds and refreshes its controls from this table, the artwork
// generator places its prints, windows and wells from it, and the tests check it against the
// artwork. Adding a control is adding a row. It depends on nothing but the header-only parameter
// table, so the build-time generator can include it.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "model/Parameters.h"

namespace panel {

constexpr int kWidth = 514;
constexpr int kHeight = 414;
// The MIDI setup strip, shown over the command row; its rows are in strip pixels.
constexpr int kStripWidth = 484;
constexpr int kStripHeight = 25;
constexpr int kStripTop = 62;

// The zoom steps of the panel, in percent. Every place in the table is in logical pixels; at a
// step a position or size becomes Scaled(value, step) physical pixels, so that a picture drawn for
// the step at Scaled(width) x Scaled(height) lies exactly where the control sits.
constexpr std::array<int, 5> kZoomSteps = {100, 125, 150, 175, 200};
constexpr int kZoomStepCount = static_cast<int>(kZoomSteps.size());
constexpr int Scaled(int Value, int Step) {
  const int product = Value * Step;
  return product >= 0 ? (product + 50) / 100 : -((-product + 50) / 100);
}
// The index of a step in kZoomSteps, or -1 when it is none of them.
constexpr int ZoomStepIndex(int Step) {
  for (int i = 0; i < kZoomStepCount; ++i)
    if (kZoomSteps[static_cast<std::size_t>(i)] == Step) return i;
  return -1;
}
// The step nearest to a desktop scale in percent (ties go to the smaller step).
constexpr int NearestZoomStep(double Percent) {
  int best = kZoomSteps[0];
  for (const int step : kZoomSteps) {
    const double distance = step > Percent ? step - Percent : Percent - step;
    const double bestDistance = best > Percent ? best - Percent : Percent - best;
    if (distance < bestDistance) best = step;
  }
  return best;
}

struct TBox {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  constexpr int Right() const { return Left + Width; }
  constexpr int Bottom() const { return Top + Height; }
  constexpr double CenterX() const { return Left + Width / 2.0; }
  constexpr double CenterY() const { return Top + Height / 2.0; }
  constexpr bool Empty() const { return Width <= 0 || Height <= 0; }
  // The box at a zoom step: its corner and its size scaled each on their own, as pictures are.
  constexpr TBox At(int Step) const { return {Scaled(Left, Step), Scaled(Top, Step), Scaled(Width, Step), Scaled(Height, Step)}; }
};

// The picture list, in its order.
enum TPicture : int {
  kPictureBackground = 0,
  kPictureBigKnob = 1,
  kPictureSmallKnob = 2,
  kPictureBigButton = 3,
  kPictureSmallButton = 4,
  kPictureMidiStrip = 5,
  kPictureABButton = 6,
  kPictureCopyButton = 7,
  kPictureResetButton = 8,
  kPictureLoadButton = 9,
  kPictureSaveButton = 10,
  kPictureManualButton = 11,
  kPictureAboutButton = 12,
  kPictureMidiLearnButton = 13,
  kPictureMidiUnlearnButton = 14,
  kPictureMidiResetButton = 15,
  kPictureGainMeter = 16,
  kPictureSideChainSelector = 17,
  kPictureMidiSetupButton = 18,
  kPictureSpinBack = 19,
  kPictureSpinArrows = 20,
  kPictureMenuSpinBack = 21,
  kPictureMenuSpinArrows = 22,
  kPictureCount = 23
};

enum class TKind { Knob, Switch, Command, NoteSpin, ChannelSpin, Meter, Curve };
enum class TPlace { Panel, MidiStrip };
enum class TCommand { None, AB, Copy, Reset, Load, Save, Manual, About, MidiSetup, Learn, Unlearn, LearnReset, Zoom };
// Action buttons report on release; Hold buttons latch and report on press.
enum class TPress { Action, Hold };

struct TKnobSettings {
  int Position = 0, Max = 0, Coarse = 0, CoarseQuant = 0, Fine = 0, Frames = 0;
  int Cut = 0;  // the margin on every side that starts no drag (none: the ring grabs as well)
  // The frames lie one above the other, so that each frame's pixels are one block in memory
  // (a long strip side by side would spread a frame over as many distant rows as it is tall).
  bool Column = false;
};

struct TButtonSettings {
  TPress Press = TPress::Action;
  int EffectOpacity = 0;
  TBox Active{};  // the part that takes presses (and the cap a switch picture draws), in control pixels
  bool Autosize = true;
  bool Blink = false;
  int Opacity = -1;  // -1: the button's own default
};

struct TSpinSettings {
  int PixelsPerPosition = 0;
  int TextOffsetX = 0, TextOffsetY = 0;
  int Opacity = -1;
};

// The rows, in the order the panel creates them (the order they are drawn in).
enum class TRow {
  ThresholdKnob, AttackKnob, HoldKnob, DecayKnob, SideChainSourceKnob, LoCutKnob, HiCutKnob, RatioKnob, KneeKnob,
  RangeKnob, MainOnButton, DuckButton, StereoLinkButton, ListenButton, ABButton, CopyButton, ResetButton, LoadButton,
  SaveButton, ManualButton, AboutButton, MidiSetupButton, KeyLeftSelector, KeyRightSelector, GainMeterLeft,
  GainMeterRight, MidiChSelector, MidiLearnButton, MidiUnLearnButton, MidiLearnResetButton, ZoomButton, CurveDisplay,
  Count
};

struct TControlRow {
  TRow Row;
  const char* Name;  // the component name
  TKind Kind;
  int Parameter = -1;  // the parameter it shows and sets; -1 for none
  TCommand Command = TCommand::None;
  TPlace Place = TPlace::Panel;
  TBox Bounds{};
  int Picture = -1;
  int Arrows = -1;          // spins: the arrows picture
  TBox ValueField{};        // where the value is shown as text; empty for none
  const char* ValueName = "";  // the value field's component name
  const char* Caption = "";    // printed on or beside the control
  const char* Hint = "";       // tool tip
  TKnobSettings Knob{};
  TButtonSettings Button{};
  TSpinSettings Spin{};
};

namespace detail {
constexpr TButtonSettings kBigSwitch{TPress::Hold, 166, {9, 12, 40, 16}, true, false, 255};
constexpr TButtonSettings kSmallSwitch{TPress::Hold, 166, {9, 12, 20, 15}, true, false, 255};
constexpr TButtonSettings CommandButton(TPress Press) { return {Press, 160, {0, 0, 53, 19}, true, false, 255}; }
constexpr TButtonSettings StripButton(TPress Press, bool Blink) { return {Press, 127, {0, 0, 53, 19}, true, Blink, -1}; }
constexpr TKnobSettings BigKnob(int Max, int CoarseQuant) { return {100, Max, 200, CoarseQuant, 2000, 101, 0, true}; }
constexpr TKnobSettings SmallKnob(int Position, int Max, int CoarseQuant) {
  return {Position, Max, 200, CoarseQuant, 2000, 101, 0, true};
}
}  // namespace detail

// clang-format off
constexpr std::array<TControlRow, static_cast<std::size_t>(TRow::Count)> kRows = {{
  {.Row = TRow::ThresholdKnob, .Name = "ThresholdKnob", .Kind = TKind::Knob, .Parameter = kParamThreshold,
   .Bounds = {29, 136, 84, 84},
   .Picture = kPictureBigKnob, .ValueField = {53, 229, 39, 12}, .ValueName = "ThresholdLabel", .Caption = "Threshold",
   .Hint = "Threshold: key level below which the signal is turned down", .Knob = detail::BigKnob(800, 160)},
  {.Row = TRow::AttackKnob, .Name = "AttackKnob", .Kind = TKind::Knob, .Parameter = kParamAttack,
   .Bounds = {190, 136, 84, 84},
   .Picture = kPictureBigKnob, .ValueField = {214, 229, 39, 12}, .ValueName = "AttackLabel", .Caption = "Attack",
   .Hint = "Attack: how fast the gate opens", .Knob = detail::BigKnob(1000, 200)},
  {.Row = TRow::HoldKnob, .Name = "HoldKnob", .Kind = TKind::Knob, .Parameter = kParamHold,
   .Bounds = {297, 136, 84, 84},
   .Picture = kPictureBigKnob, .ValueField = {321, 229, 39, 12}, .ValueName = "HoldLabel", .Caption = "Hold",
   .Hint = "Hold: how long the gate stays open after the key falls", .Knob = detail::BigKnob(1000, 200)},
  {.Row = TRow::DecayKnob, .Name = "DecayKnob", .Kind = TKind::Knob, .Parameter = kParamDecay,
   .Bounds = {401, 136, 84, 84},
   .Picture = kPictureBigKnob, .ValueField = {425, 229, 39, 12}, .ValueName = "DecayLabel", .Caption = "Decay",
   .Hint = "Decay: how fast the gate closes after the hold", .Knob = detail::BigKnob(1000, 200)},
  {.Row = TRow::SideChainSourceKnob, .Name = "SideChainSourceKnob", .Kind = TKind::Knob, .Parameter = kParamSideChain,
   .Bounds = {25, 298, 68, 68}, .Picture = kPictureSideChainSelector,
   .Hint = "Side-chain: the key from the input, the side-chain or MIDI", .Knob = {1, 2, 100, 2, 100, 3, 0}},
  {.Row = TRow::LoCutKnob, .Name = "LoCutKnob", .Kind = TKind::Knob, .Parameter = kParamLowCut,
   .Bounds = {152, 298, 68, 68},
   .Picture = kPictureSmallKnob, .ValueField = {167, 377, 39, 12}, .ValueName = "LoCutLabel", .Caption = "Lo Cut",
   .Hint = "Lo Cut: low-cut filter on the key", .Knob = detail::SmallKnob(100, 1000, 200)},
  {.Row = TRow::HiCutKnob, .Name = "HiCutKnob", .Kind = TKind::Knob, .Parameter = kParamHighCut,
   .Bounds = {216, 298, 68, 68},
   .Picture = kPictureSmallKnob, .ValueField = {231, 377, 39, 12}, .ValueName = "HiCutLabel", .Caption = "Hi Cut",
   .Hint = "Hi Cut: high-cut filter on the key", .Knob = detail::SmallKnob(100, 1000, 200)},
  {.Row = TRow::RatioKnob, .Name = "RatioKnob", .Kind = TKind::Knob, .Parameter = kParamRatio,
   .Bounds = {297, 298, 68, 68},
   .Picture = kPictureSmallKnob, .ValueField = {312, 377, 39, 12}, .ValueName = "RatioLabel", .Caption = "Ratio",
   .Hint = "Ratio: how steeply the signal falls below the threshold", .Knob = detail::SmallKnob(90, 900, 90)},
  {.Row = TRow::KneeKnob, .Name = "KneeKnob", .Kind = TKind::Knob, .Parameter = kParamKnee,
   .Bounds = {363, 298, 68, 68},
   .Picture = kPictureSmallKnob, .ValueField = {378, 377, 39, 12}, .ValueName = "KneeLabel", .Caption = "Knee",
   .Hint = "Knee: softness of the corner at the threshold", .Knob = detail::SmallKnob(100, 500, 50)},
  {.Row = TRow::RangeKnob, .Name = "RangeKnob", .Kind = TKind::Knob, .Parameter = kParamRange,
   .Bounds = {429, 298, 68, 68},
   .Picture = kPictureSmallKnob, .ValueField = {444, 377, 39, 12}, .ValueName = "RangeLabel", .Caption = "Range",
   .Hint = "Range: the most the signal is turned down", .Knob = detail::SmallKnob(100, 800, 160)},

  {.Row = TRow::MainOnButton, .Name = "MainOnButton", .Kind = TKind::Switch, .Parameter = kParamEffect,
   .Bounds = {186, 97, 58, 40}, .Picture = kPictureBigButton, .Caption = "Effect",
   .Hint = "Effect: the gate in, or the input passed unchanged", .Button = detail::kBigSwitch},
  {.Row = TRow::DuckButton, .Name = "DuckButton", .Kind = TKind::Switch, .Parameter = kParamDucking,
   .Bounds = {275, 97, 58, 40}, .Picture = kPictureBigButton, .Caption = "Ducking",
   .Hint = "Ducking: turn the signal down above the threshold", .Button = detail::kBigSwitch},
  {.Row = TRow::StereoLinkButton, .Name = "StereoLinkButton", .Kind = TKind::Switch, .Parameter = kParamStereoLink,
   .Bounds = {373, 97, 58, 40}, .Picture = kPictureBigButton, .Caption = "Stereo Link",
   .Hint = "Stereo Link: one gain for both channels", .Button = detail::kBigSwitch},
  {.Row = TRow::ListenButton, .Name = "ListenButton", .Kind = TKind::Switch, .Parameter = kParamListen,
   .Bounds = {185, 259, 39, 39}, .Picture = kPictureSmallButton, .Caption = "Listen",
   .Hint = "Listen: hear the filtered key instead of the output", .Button = detail::kSmallSwitch},

  {.Row = TRow::ABButton, .Name = "ABButton", .Kind = TKind::Command, .Command = TCommand::AB,
   .Bounds = {3, 65, 52, 18}, .Picture = kPictureABButton, .Caption = "A / B",
   .Hint = "A / B: switch between two settings to compare them", .Button = detail::CommandButton(TPress::Hold)},
  {.Row = TRow::CopyButton, .Name = "CopyButton", .Kind = TKind::Command, .Command = TCommand::Copy,
   .Bounds = {59, 65, 52, 18}, .Picture = kPictureCopyButton, .Caption = "Copy",
   .Hint = "Copy: the settings shown to the other A/B side", .Button = detail::CommandButton(TPress::Action)},
  {.Row = TRow::ResetButton, .Name = "ResetButton", .Kind = TKind::Command, .Command = TCommand::Reset,
   .Bounds = {115, 65, 52, 18}, .Picture = kPictureResetButton, .Caption = "Reset",
   .Hint = "Reset: the program's factory settings", .Button = detail::CommandButton(TPress::Action)},
  {.Row = TRow::LoadButton, .Name = "LoadButton", .Kind = TKind::Command, .Command = TCommand::Load,
   .Bounds = {203, 65, 52, 18}, .Picture = kPictureLoadButton, .Caption = "Load",
   .Hint = "Load: open a program or bank file", .Button = detail::CommandButton(TPress::Action)},
  {.Row = TRow::SaveButton, .Name = "SaveButton", .Kind = TKind::Command, .Command = TCommand::Save,
   .Bounds = {259, 65, 52, 18}, .Picture = kPictureSaveButton, .Caption = "Save",
   .Hint = "Save: the program or the whole bank to a file", .Button = detail::CommandButton(TPress::Action)},
  {.Row = TRow::ManualButton, .Name = "ManualButton", .Kind = TKind::Command, .Command = TCommand::Manual,
   .Bounds = {347, 65, 52, 18}, .Picture = kPictureManualButton, .Caption = "Manual",
   .Hint = "Manual: open the user manual", .Button = detail::CommandButton(TPress::Action)},
  {.Row = TRow::AboutButton, .Name = "AboutButton", .Kind = TKind::Command, .Command = TCommand::About,
   .Bounds = {403, 65, 52, 18}, .Picture = kPictureAboutButton, .Caption = "About",
   .Hint = "About: the plug-in's name and version", .Button = detail::CommandButton(TPress::Action)},
  {.Row = TRow::MidiSetupButton, .Name = "MidiSetupButton", .Kind = TKind::Command, .Command = TCommand::MidiSetup,
   .Bounds = {491, 65, 19, 18}, .Picture = kPictureMidiSetupButton,
   .Hint = "MIDI Setup: the MIDI channel and MIDI learn",
   .Button = {TPress::Hold, 160, {4, 4, 51, 17}, true, false, 255}},

  {.Row = TRow::KeyLeftSelector, .Name = "KeyLeftSelector", .Kind = TKind::NoteSpin, .Parameter = kParamLowKey,
   .Bounds = {104, 314, 45, 19}, .Picture = kPictureSpinBack, .Arrows = kPictureSpinArrows,
   .Hint = "Key L: the MIDI note that keys the left channel", .Spin = {2, 3, -1, 255}},
  {.Row = TRow::KeyRightSelector, .Name = "KeyRightSelector", .Kind = TKind::NoteSpin, .Parameter = kParamHighKey,
   .Bounds = {104, 339, 45, 19}, .Picture = kPictureSpinBack, .Arrows = kPictureSpinArrows,
   .Hint = "Key R: the MIDI note that keys the right channel", .Spin = {2, 3, -1, 255}},
  {.Row = TRow::GainMeterLeft, .Name = "GainMeterLeft", .Kind = TKind::Meter, .Bounds = {139, 153, 10, 70},
   .Picture = kPictureGainMeter, .Hint = "Gain: what the gate lets through, left"},
  {.Row = TRow::GainMeterRight, .Name = "GainMeterRight", .Kind = TKind::Meter, .Bounds = {151, 153, 10, 70},
   .Picture = kPictureGainMeter, .Hint = "Gain: what the gate lets through, right"},

  {.Row = TRow::MidiChSelector, .Name = "MidiChSelector", .Kind = TKind::ChannelSpin, .Parameter = kParamMidiChannel,
   .Place = TPlace::MidiStrip, .Bounds = {64, 4, 52, 18}, .Picture = kPictureMenuSpinBack,
   .Arrows = kPictureMenuSpinArrows, .Hint = "MIDI channel: the channel ZUL-5 listens to", .Spin = {4, 0, 0, -1}},
  {.Row = TRow::MidiLearnButton, .Name = "MidiLearnButton", .Kind = TKind::Command, .Command = TCommand::Learn,
   .Place = TPlace::MidiStrip, .Bounds = {240, 3, 52, 18}, .Picture = kPictureMidiLearnButton, .Caption = "Learn",

   .Hint = "Learn: move a control, then the MIDI controller to bind", .Button = detail::StripButton(TPress::Hold, true)},
  {.Row = TRow::MidiUnLearnButton, .Name = "MidiUnLearnButton", .Kind = TKind::Command, .Command = TCommand::Unlearn,
   .Place = TPlace::MidiStrip, .Bounds = {296, 3, 52, 18}, .Picture = kPictureMidiUnlearnButton, .Caption = "Unlearn",
   .Hint = "Unlearn: move a bound controller to remove its binding", .Button = detail::StripButton(TPress::Hold, true)},
  {.Row = TRow::MidiLearnResetButton, .Name = "MidiLearnResetButton", .Kind = TKind::Command,
   .Command = TCommand::LearnReset, .Place = TPlace::MidiStrip, .Bounds = {352, 3, 52, 18},
   .Picture = kPictureMidiResetButton, .Caption = "Reset",
   .Hint = "Reset: the factory MIDI bindings", .Button = detail::StripButton(TPress::Action, false)},

  // The logo opens the zoom menu; it has no picture of its own, the background's print shows.
  {.Row = TRow::ZoomButton, .Name = "ZoomButton", .Kind = TKind::Command, .Command = TCommand::Zoom,
   .Bounds = {16, 14, 100, 34},
   .Hint = "Zoom: the panel's size, 100 to 200 %", .Button = {TPress::Action, 0, {0, 0, 100, 34}, false, false, 255}},
  // The live transfer curve, drawn at run time into its well in the CURVE section.
  {.Row = TRow::CurveDisplay, .Name = "CurveDisplay", .Kind = TKind::Curve, .Bounds = {462, 258, 40, 34},
   .Hint = "Curve: output level against key level. Click to watch the gate at work"},
}};
// clang-format on

constexpr const TControlRow& Row(TRow Id) { return kRows[static_cast<std::size_t>(Id)]; }

constexpr bool RowsInOrder() {
  for (std::size_t i = 0; i < kRows.size(); ++i)
    if (static_cast<std::size_t>(kRows[i].Row) != i) return false;
  return true;
}
static_assert(RowsInOrder(), "every row sits at the index of its TRow");

// The row of the control bound to parameter Index, or null.
constexpr const TControlRow* RowOfParameter(int Index) {
  for (const TControlRow& row : kRows)
    if (row.Parameter == Index) return &row;
  return nullptr;
}

// The row of the component Name, or null.
constexpr const TControlRow* RowNamed(std::string_view Name) {
  for (const TControlRow& row : kRows)
    if (Name == row.Name) return &row;
  return nullptr;
}

// The zoom menu opens below the logo, at this point of the panel.
constexpr int kZoomMenuLeft = 18;
constexpr int kZoomMenuTop = 50;

// Bounds in panel pixels (strip rows moved down to where the strip is shown).
constexpr TBox PanelBounds(const TControlRow& Row) {
  TBox box = Row.Bounds;
  if (Row.Place == TPlace::MidiStrip) box.Top += kStripTop;
  return box;
}

}  // namespace panel
