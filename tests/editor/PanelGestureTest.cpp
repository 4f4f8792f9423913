// The panel in a musician's hands, on a real plug-in object: what the host hears of each gesture
// (begin, automation, end, in exactly that order, on the host's next call), the wheel, the
// knob's ring, double-clicks, held spin arrows, and the editor closing in the middle of a drag.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/PanelMouse.h"
#include "editor/PluginGUI.h"
#include "editor/SyntheticPanelArt.h"
#include "editor/PanelEditor.h"
#include "model/FactoryPrograms.h"
#include "model/ParameterTable.h"
#include "presets/PresetTestSupport.h"
#include "formats/vst2/CustomVSTMidiPlugin.h"

namespace {

// Every host call but the version query, as "B1" (begin edit of parameter 1), "A1" (automate),
// "E1" (end edit) and "U" (update display).
std::vector<std::string> gCalls;

vst::IntPtr RecordingHost(vst::AEffect*, vst::Int32 opcode, vst::Int32 index, vst::IntPtr, void*, float) {
  switch (opcode) {
    case vst::audioMasterVersion: return 2400;
    case vst::audioMasterAutomate: gCalls.push_back("A" + std::to_string(index)); break;
    case vst::audioMasterBeginEdit: gCalls.push_back("B" + std::to_string(index)); break;
    case vst::audioMasterEndEdit: gCalls.push_back("E" + std::to_string(index)); break;
    case vst::audioMasterUpdateDisplay: gCalls.push_back("U"); break;
    default: break;
  }
  return 0;
}

using TCalls = std::vector<std::string>;

class PanelGestureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Plugin = std::make_unique<TCustomVSTMidiPlugin>(&RecordingHost);
    Editor().ArtSource = [](int) { return synthetic::MakePanelArt(); };
    Plugin->dispatcher(vst::effEditOpen, 0, 0, nullptr, 0.0f);
    Panel = Editor().Panel();
    Idle();
    gCalls.clear();
  }

  PanelEditor& Editor() { return *static_cast<PanelEditor*>(Plugin->Editor()); }
  void Idle() { Plugin->dispatcher(vst::effEditIdle, 0, 0, nullptr, 0.0f); }
  // What the host heard by its next idle call; cleared for the next gesture.
  TCalls Heard() {
    Idle();
    TCalls heard;
    heard.swap(gCalls);
    return heard;
  }

  void Press(const TCustomDIBControl& Control, int X, int Y, TShiftState Shift = 0) { Mouse.Press(Control, X, Y, Shift); }
  void Move(const TCustomDIBControl& Control, int X, int Y, TShiftState Shift = 0) { Mouse.Move(Control, X, Y, Shift); }
  void Release(const TCustomDIBControl& Control, int X, int Y, TShiftState Shift = 0) {
    Mouse.Release(Control, X, Y, Shift);
  }
  void Click(const TCustomDIBControl& Control, int X, int Y, TShiftState Shift = 0) { Mouse.Click(Control, X, Y, Shift); }
  void Wheel(const TCustomDIBControl& Control, int Notches, TShiftState Shift = 0) { Mouse.Wheel(Control, Notches, Shift); }

  testsupport::TTempFolder Folder;
  testsupport::TIsolatedSettings Settings{Folder.Path()};
  testsupport::TScriptedDialogs Dialogs;
  std::unique_ptr<TCustomVSTMidiPlugin> Plugin;
  TPluginGUI* Panel = nullptr;
  testsupport::TPanelMouse Mouse{Panel};
};

TEST_F(PanelGestureTest, EachGestureIsFramedByBeginAndEnd) {
  // A drag, also when released far outside the panel.
  Press(*Panel->AttackKnob, 42, 42);
  Move(*Panel->AttackKnob, 42, 30);
  Move(*Panel->AttackKnob, 42, 10);
  EXPECT_EQ(Heard(), (TCalls{"B2", "A2", "A2"})) << "told while held, at the host's next call";
  Move(*Panel->AttackKnob, 42, -200);
  Release(*Panel->AttackKnob, 42, -200);
  EXPECT_EQ(Heard(), (TCalls{"A2", "E2"}));
  // A press without a move is a touch without a change.
  Click(*Panel->AttackKnob, 42, 42);
  EXPECT_EQ(Heard(), (TCalls{"B2", "E2"}));
  // Resets.
  Click(*Panel->ThresholdKnob, 42, 42, ssCtrl);
  EXPECT_EQ(Heard(), (TCalls{"B1", "A1", "E1"}));
  // A switch, a spin's arrow and a drag on its text.
  Click(*Panel->DuckButton, 30, 20);
  EXPECT_EQ(Heard(), (TCalls{"B5", "A5", "E5"}));
  Click(*Panel->KeyLeftSelector, 40, 3);
  EXPECT_EQ(Heard(), (TCalls{"B15", "A15", "E15"}));
  Press(*Panel->KeyLeftSelector, 10, 10);
  Move(*Panel->KeyLeftSelector, 10, 6);
  Release(*Panel->KeyLeftSelector, 10, 6);
  EXPECT_EQ(Heard(), (TCalls{"B15", "A15", "E15"}));
  // A/B: each of the 19 parameters framed on its own.
  Click(*Panel->ABButton, 10, 10);
  TCalls ab;
  for (int i = 0; i < kNumParams; ++i) ab.insert(ab.end(), {"B" + std::to_string(i), "A" + std::to_string(i), "E" + std::to_string(i)});
  EXPECT_EQ(Heard(), ab);
  // Commands are not gestures.
  Click(*Panel->ResetButton, 10, 10);
  EXPECT_EQ(Heard(), (TCalls{"U"}));
}

TEST_F(PanelGestureTest, ADoubleClickResetsAKnobLikeCtrlClick) {
  Plugin->setParameter(2, 0.9f);
  Idle();
  Click(*Panel->AttackKnob, 20, 20);
  Click(*Panel->AttackKnob, 20, 20, ssDouble);
  EXPECT_EQ(Plugin->getParameter(2), StartingValue(2));
  EXPECT_EQ(Panel->AttackKnob->Position(), static_cast<int>(1000 * StartingValue(2)));
  EXPECT_EQ(Heard(), (TCalls{"B2", "E2", "B2", "A2", "E2"}));
}

TEST_F(PanelGestureTest, TheWholeKnobPictureRingIncludedStartsADrag) {
  for (const auto& [x, y] : {std::pair{2, 42}, std::pair{42, 2}, std::pair{81, 60}}) {
    const int before = Panel->ThresholdKnob->Position();
    Press(*Panel->ThresholdKnob, x, y);
    Move(*Panel->ThresholdKnob, x, y - 20);
    Release(*Panel->ThresholdKnob, x, y - 20);
    EXPECT_GT(Panel->ThresholdKnob->Position(), before) << x << ", " << y;
  }
}

// After a reset (or any change from outside) a drag onto the last position it reported must
// still report it, or the knob shows one value while the plug-in holds another.
TEST_F(PanelGestureTest, AKnobNeverShowsAValueThePluginDoesNotHold) {
  TQVDIBKnob& knob = *Panel->ThresholdKnob;
  Plugin->setParameter(1, 0.5f);
  Idle();
  ASSERT_EQ(knob.Position(), 400);
  Press(knob, 42, 42);
  Move(knob, 42, 22);  // 20 px up: 400 + 20 x 800 / 200 = 480
  Release(knob, 42, 22);
  ASSERT_EQ(knob.Position(), 480);
  Click(knob, 42, 42, ssCtrl);  // back to where a new instance starts, 304
  ASSERT_EQ(knob.Position(), 304);
  Press(knob, 42, 42);
  Move(knob, 42, -2);  // 44 px up: 304 + 176 = 480, the position reported before the reset
  Release(knob, 42, -2);
  Idle();
  EXPECT_EQ(knob.Position(), 480);
  EXPECT_EQ(Plugin->getParameter(1), 480.0f / 800.0f);
}

struct TWheelCase {
  const char* Name;
  panel::TRow Row;
  int Notches;
  TShiftState Shift;
  int PositionChange;
};

class PanelWheelTest : public PanelGestureTest, public ::testing::WithParamInterface<TWheelCase> {};

TEST_P(PanelWheelTest, ANotchMovesOneStep) {
  const TWheelCase& c = GetParam();
  if (panel::Row(c.Row).Place == panel::TPlace::MidiStrip) {
    Click(*Panel->MidiSetupButton, 9, 9);
    Heard();
  }
  TCustomDIBControl& control = Panel->RowControl(c.Row);
  const int parameter = panel::Row(c.Row).Parameter;
  auto position = [&] {
    if (auto* knob = dynamic_cast<TQVDIBKnob*>(&control)) return knob->Position();
    return static_cast<TQVCustomDIBSpin&>(control).Position();
  };
  const int before = position();
  Wheel(control, c.Notches, c.Shift);
  EXPECT_EQ(position() - before, c.PositionChange);
  const std::string id = std::to_string(parameter);
  EXPECT_EQ(Heard(), (TCalls{"B" + id, "A" + id})) << "the burst goes on";
  Wheel(control, c.Notches, c.Shift);
  EXPECT_EQ(position() - before, 2 * c.PositionChange);
  Panel->AdvanceTime(TPluginGUI::kWheelBurstEnd - 1);
  EXPECT_EQ(Heard(), (TCalls{"A" + id}));
  Panel->AdvanceTime(1);
  EXPECT_EQ(Heard(), (TCalls{"E" + id})) << "a while after the last notch";
}

INSTANTIATE_TEST_SUITE_P(
    Controls, PanelWheelTest,
    ::testing::Values(TWheelCase{"ThresholdCoarse", panel::TRow::ThresholdKnob, -1, 0, -5},  // 800 / 160
                      TWheelCase{"ThresholdFine", panel::TRow::ThresholdKnob, -1, ssShift, -1},
                      TWheelCase{"RatioCoarse", panel::TRow::RatioKnob, 1, 0, 10},  // 900 / 90
                      TWheelCase{"SideChainSelector", panel::TRow::SideChainSourceKnob, 1, 0, 1},
                      TWheelCase{"NoteSpin", panel::TRow::KeyLeftSelector, 1, 0, 1},
                      TWheelCase{"ChannelSpin", panel::TRow::MidiChSelector, 1, 0, 1}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(PanelGestureTest, AWheelOnAnotherControlEndsTheBurst) {
  Wheel(*Panel->AttackKnob, 1);
  Wheel(*Panel->HoldKnob, 1);
  EXPECT_EQ(Heard(), (TCalls{"B2", "A2", "E2", "B3", "A3"}));
}

TEST_F(PanelGestureTest, AHeldArrowRepeatsAfterADelay) {
  TQVDIBSpinNote& spin = *Panel->KeyLeftSelector;
  spin.SetPosition(40);
  Press(spin, 40, 3);
  EXPECT_EQ(spin.Position(), 41);
  Panel->AdvanceTime(TQVCustomDIBSpin::kRepeatDelay - 1);
  EXPECT_EQ(spin.Position(), 41);
  Panel->AdvanceTime(1);
  EXPECT_EQ(spin.Position(), 42);
  Panel->AdvanceTime(1000);  // about 12 steps a second
  EXPECT_EQ(spin.Position(), 42 + 1000 / TQVCustomDIBSpin::kRepeatInterval);
  Release(spin, 40, 3);
  Panel->AdvanceTime(1000);
  EXPECT_EQ(spin.Position(), 42 + 1000 / TQVCustomDIBSpin::kRepeatInterval);
  const TCalls heard = Heard();
  ASSERT_GE(heard.size(), 3u);
  EXPECT_EQ(heard.front(), "B15");
  EXPECT_EQ(heard.back(), "E15");
}

TEST_F(PanelGestureTest, ClosingInTheMiddleOfAGestureEndsIt) {
  Wheel(*Panel->RangeKnob, 1);
  Press(*Panel->DecayKnob, 42, 42);
  Move(*Panel->DecayKnob, 42, 30);
  Plugin->dispatcher(vst::effEditClose, 0, 0, nullptr, 0.0f);
  const TCalls heard = gCalls;  // told by the close itself
  EXPECT_EQ(heard, (TCalls{"B6", "A6", "B4", "A4", "E4", "E6"}));
}

// ---------------------------------------------------------------------------------------------
// Typed values

class PanelTypingTest : public PanelGestureTest {
 protected:
  void OpenEntry(const TLabel& Field) {
    Click(Field, 5, 5);
    Click(Field, 5, 5, ssDouble);
  }
  void Type(const std::string& Text) {
    for (const char c : Text) Panel->KeyDown(TEntryKey::Character, c);
  }
  // A key as a host hands it to the editor; its answer.
  vst::IntPtr HostKey(char Character, vst::Int32 VirtualKey = 0) {
    return Plugin->dispatcher(vst::effEditKeyDown, Character, VirtualKey, nullptr, 0.0f);
  }
};

TEST_F(PanelTypingTest, ADoubleClickOnAFieldOpensItsTextAllSelected) {
  Plugin->setParameter(1, 0.5f);
  Idle();
  EXPECT_FALSE(Panel->WantsKeyboard());
  OpenEntry(*Panel->ThresholdLabel);
  ASSERT_TRUE(Panel->WantsKeyboard());
  const TValueEntry& entry = *Panel->ValueEntry();
  EXPECT_EQ(entry.Text(), "-40.0 dB");
  EXPECT_EQ(entry.SelectionStart(), 0u);
  EXPECT_EQ(entry.Caret(), entry.Text().size());
  Type("-3");  // replaces the selection
  Panel->KeyDown(TEntryKey::Character, '0');
  EXPECT_EQ(entry.Text(), "-30");
  EXPECT_TRUE(Heard().empty()) << "nothing before Enter";
  Panel->KeyDown(TEntryKey::Enter);
  EXPECT_FALSE(Panel->WantsKeyboard());
  EXPECT_EQ(Panel->ThresholdLabel->Caption(), "-30.0 dB");
  EXPECT_EQ(Plugin->getParameter(1), 50.0f / 80.0f);
  EXPECT_EQ(Panel->ThresholdKnob->Position(), 500);
  TCalls heard = Heard();
  Panel->AdvanceTime(TPluginGUI::kWheelBurstEnd);
  const TCalls later = Heard();
  heard.insert(heard.end(), later.begin(), later.end());
  EXPECT_EQ(heard, (TCalls{"B1", "A1", "E1"}));
}

struct TTypedCase {
  const char* Name;
  panel::TRow Knob;
  const char* Text;
  const char* Shown;  // the value field afterwards
};

class PanelTypedValue : public PanelTypingTest, public ::testing::WithParamInterface<TTypedCase> {};

TEST_P(PanelTypedValue, LandsAndShows) {
  const TTypedCase& c = GetParam();
  const int index = panel::Row(c.Knob).Parameter;
  OpenEntry(*Panel->ValueLabel(index));
  Type(c.Text);
  Panel->KeyDown(TEntryKey::Enter);
  EXPECT_EQ(Panel->ValueLabel(index)->Caption(), c.Shown);
  EXPECT_EQ(Plugin->getParameter(index), Panel->FHostValues[index]);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PanelTypedValue,
    ::testing::Values(TTypedCase{"Decibels", panel::TRow::ThresholdKnob, "-30dB", "-30.0 dB"},
                      TTypedCase{"ClampedBelow", panel::TRow::RangeKnob, "-120", "-80.0 dB"},
                      TTypedCase{"Kilo", panel::TRow::LoCutKnob, "2k", "2000 Hz"},
                      TTypedCase{"HertzForKilohertz", panel::TRow::HiCutKnob, "2000 Hz", "2.00 kHz"},
                      TTypedCase{"Seconds", panel::TRow::AttackKnob, "0.5 s", "500 ms"},
                      TTypedCase{"Milliseconds", panel::TRow::HoldKnob, "150 ms", "0.15 s"},
                      TTypedCase{"RatioPair", panel::TRow::RatioKnob, "1:4", "4.00 "},
                      TTypedCase{"ClampedAbove", panel::TRow::KneeKnob, "9", "6.00 dB"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(PanelTypingTest, RefusedTextFlashesTheFieldAndChangesNothing) {
  const float before = Plugin->getParameter(2);
  const std::string shown = Panel->AttackLabel->Caption();
  OpenEntry(*Panel->AttackLabel);
  Type("fast");
  Panel->KeyDown(TEntryKey::Enter);
  EXPECT_FALSE(Panel->WantsKeyboard());
  EXPECT_EQ(Plugin->getParameter(2), before);
  EXPECT_EQ(Panel->AttackLabel->Caption(), shown);
  EXPECT_TRUE(Panel->FieldFlashing(2));
  EXPECT_NE(Panel->AttackLabel->FontColor, TPluginGUI::kValueFieldColour);
  Panel->AdvanceTime(TPluginGUI::kRefusedFlash);
  EXPECT_FALSE(Panel->FieldFlashing(2));
  EXPECT_EQ(Panel->AttackLabel->FontColor, TPluginGUI::kValueFieldColour);
  EXPECT_TRUE(Heard().empty());
}

TEST_F(PanelTypingTest, EscapeCancelsAndAPressElsewhereApplies) {
  const float before = Plugin->getParameter(7);
  OpenEntry(*Panel->KneeLabel);
  Type("5");
  Panel->KeyDown(TEntryKey::Escape);
  EXPECT_FALSE(Panel->WantsKeyboard());
  EXPECT_EQ(Plugin->getParameter(7), before);
  OpenEntry(*Panel->KneeLabel);
  Type("5");
  Panel->KeyDown(TEntryKey::Left);
  Panel->KeyDown(TEntryKey::Character, '3');  // "35", caret before the 5
  Panel->KeyDown(TEntryKey::Home);
  Panel->KeyDown(TEntryKey::Delete);          // "5"
  Panel->KeyDown(TEntryKey::End);
  Panel->KeyDown(TEntryKey::Backspace);       // ""
  Type("2.5");
  Click(*Panel->DuckButton, 2, 2);  // outside the switch's press area: only the entry hears it
  EXPECT_FALSE(Panel->WantsKeyboard());
  EXPECT_EQ(Panel->KneeLabel->Caption(), "2.50 dB");
}

// The host hands keys to the editor only as a courtesy; every key is the host's unless a value
// is being typed, so that the space bar and every shortcut keep working.
TEST_F(PanelTypingTest, HostKeysAreTakenOnlyWhileTyping) {
  EXPECT_EQ(HostKey(' '), 0);
  EXPECT_EQ(HostKey(0, vst::kVKeyReturn), 0);
  EXPECT_EQ(Plugin->dispatcher(vst::effEditKeyUp, ' ', 0, nullptr, 0.0f), 0);
  OpenEntry(*Panel->RatioLabel);
  EXPECT_EQ(HostKey('3'), 1);
  EXPECT_EQ(Plugin->dispatcher(vst::effEditKeyUp, '3', 0, nullptr, 0.0f), 1);
  EXPECT_EQ(HostKey(0, vst::kVKeyEnter), 1);
  // Told within the key's own call: no idle needed. The gesture stays open a moment, as a wheel
  // burst's does, so that a host's touch automation records the value.
  EXPECT_EQ(gCalls, (TCalls{"B8", "A8"}));
  Panel->AdvanceTime(TPluginGUI::kWheelBurstEnd);
  Idle();
  EXPECT_EQ(gCalls, (TCalls{"B8", "A8", "E8"}));
  EXPECT_EQ(Panel->RatioLabel->Caption(), "3.00 ");
  EXPECT_EQ(HostKey(' '), 0);
}

}  // namespace
