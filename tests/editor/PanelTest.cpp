// The main panel on a real plug-in object of the build this executable links, opened and idled
// through the plug-in's own editor object, driven with mouse events at the controls' places.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editor/PanelMouse.h"
#include "editor/PluginGUI.h"
#include "editor/SyntheticPanelArt.h"
#include "editor/PanelEditor.h"
#include "editor/artwork/ArtworkInflater.h"
#include "midi/CustomMidiHandler.h"
#include "presets/PresetTestSupport.h"
#include "formats/vst2/CustomVSTMidiPlugin.h"
#include "model/FactoryPrograms.h"
#include "model/ParameterTable.h"

namespace {

#if defined(ZUL5_VARIANT_MONO_SC)
// The About box's expected first line is picked by the build variant macro this executable was
// compiled with: the mono side-chain and stereo side-chain builds each have their own, and any
// other build falls back to the plain stereo line.
constexpr const char* kAboutFirstLine = "ZUL-5 Mono, ext. side-chain by Quelvorn Audio";
#elif defined(ZUL5_VARIANT_STEREO_SC)
constexpr const char* kAboutFirstLine = "ZUL-5 Stereo, ext. side-chain by Quelvorn Audio";
#else
constexpr const char* kAboutFirstLine = "ZUL-5 Stereo by Quelvorn Audio";
#endif

// What the host was told through audioMasterAutomate, in order.
std::vector<std::pair<int, float>> gAutomation;

// Host callback handed to every plug-in under test. It answers the version query with 2400 and
// records each automate call's index and value in gAutomation. Every other request gets 0.
// gAutomation has to be a global because a plain function pointer carries no per-test state, so
// SetUp clears it before each test.
vst::IntPtr RecordingHost(vst::AEffect*, vst::Int32 opcode, vst::Int32 index, vst::IntPtr, void*, float opt) {
  if (opcode == vst::audioMasterVersion) return 2400;
  if (opcode == vst::audioMasterAutomate) gAutomation.emplace_back(index, opt);
  return 0;
}

// Every parameter set to a value of its own before the editor opens.
constexpr float kHostValues[kNumParams] = {1.0f,         0.5f,           0.25f, 1.0f, 0.0f, 0.0f, 1.0f,
                                           0.5f,         0.5f,           0.5f,  0.5f, 0.0f, 1.0f, 1.0f,
                                           3.0f / 16.0f, 60.0f / 127.0f, 1.0f,  0.5f, 0.5f};

// Each test gets a plug-in built on RecordingHost with every parameter preset and its editor
// already open, plus isolated settings, a temporary folder and scripted dialogs in place of real
// ones.
class PanelTest : public ::testing::Test {
 protected:
  // The order matters. The record is cleared first, and the values are set before the editor
  // opens, so the panel's first refresh reads them. The host's own setParameter calls are not
  // reported back as automation: the first test still finds gAutomation empty after them and an
  // idle.
  void SetUp() override {
    gAutomation.clear();
    Plugin = std::make_unique<TCustomVSTMidiPlugin>(&RecordingHost);
    for (int i = 0; i < kNumParams; ++i) Plugin->setParameter(i, kHostValues[i]);
    Open();
  }
  // The plug-in is destroyed here, while every other fixture member still exists.
  void TearDown() override { Plugin.reset(); }

  // Open runs in SetUp and again in the tests that reopen the editor.
  void Open() {
    // The art source must be installed before effEditOpen, because the panel is built during that
    // call. The lambda ignores its int argument and makes the same synthetic art every time.
    Editor().ArtSource = [](int) { return synthetic::MakePanelArt(); };
    Plugin->dispatcher(vst::effEditOpen, 0, 0, nullptr, 0.0f);
    // Panel is reassigned on each open. Mouse holds a reference to this member, so its events
    // always reach the current panel. A failed ASSERT here returns only from Open, not from the
    // calling test.
    Panel = Editor().Panel();
    ASSERT_NE(Panel, nullptr);
  }
  void Close() { Plugin->dispatcher(vst::effEditClose, 0, 0, nullptr, 0.0f); }
  void Idle() { Plugin->dispatcher(vst::effEditIdle, 0, 0, nullptr, 0.0f); }
  // What the host has been told once it had its next idle call: the panel's notifications reach
  // the host on the host's own call, never from inside the panel's handlers.
  const std::vector<std::pair<int, float>>& Told() {
    // The idle call comes first because the panel's changes are handed to the host only during the
    // host's own call. gAutomation is cumulative for the whole test unless a test clears it.
    Idle();
    return gAutomation;
  }
  // The cast assumes the plug-in's editor is a PanelEditor.
  PanelEditor& Editor() { return *static_cast<PanelEditor*>(Plugin->Editor()); }
  TMidiHandler& Midi() { return *Plugin->Core().MidiHandler(); }

  // Coordinates are local to the control. TPanelMouse adds the control's offset and its parent's
  // bounds to place the event on the form.
  void Press(const TCustomDIBControl& Control, int X, int Y, TShiftState Shift = 0) { Mouse.Press(Control, X, Y, Shift); }
  void Move(const TCustomDIBControl& Control, int X, int Y, TShiftState Shift = 0) { Mouse.Move(Control, X, Y, Shift); }
  void Release(const TCustomDIBControl& Control, int X, int Y, TShiftState Shift = 0) {
    Mouse.Release(Control, X, Y, Shift);
  }
  void Click(const TCustomDIBControl& Control, int X, int Y, TShiftState Shift = 0) { Mouse.Click(Control, X, Y, Shift); }

  // A command's dialog answers without waiting; the next idle call takes the answer and goes on.
  void ClickAndIdle(const TCustomDIBControl& Control) {
    // (10, 10) lands inside every command button this helper is used with.
    Click(Control, 10, 10);
    Idle();
  }

  // Reads every parameter back through the host interface, in index order.
  std::vector<float> PluginValues() {
    std::vector<float> values;
    for (int i = 0; i < kNumParams; ++i) values.push_back(Plugin->getParameter(i));
    return values;
  }
  // Builds the list of sends expected when a whole slot is sent: every parameter in index order,
  // each paired with its value.
  static std::vector<std::pair<int, float>> AllNineteen(const float (&Values)[kNumParams]) {
    std::vector<std::pair<int, float>> sent;
    for (int i = 0; i < kNumParams; ++i) sent.emplace_back(i, Values[i]);
    return sent;
  }

  // Declaration order is relied on. Folder must exist before Settings takes its path, and Panel
  // before Mouse binds a reference to it.
  testsupport::TTempFolder Folder;
  testsupport::TIsolatedSettings Settings{Folder.Path()};
  testsupport::TScriptedDialogs Dialogs;
  std::unique_ptr<TCustomVSTMidiPlugin> Plugin;
  TPluginGUI* Panel = nullptr;
  testsupport::TPanelMouse Mouse{Panel};
};

// Before the first idle the panel still shows its own starting caption and position. The host
// values appear only once the idle call refreshes it.
TEST_F(PanelTest, TheFirstRefreshSetsEveryControlAndValueField) {
  EXPECT_EQ(Panel->ThresholdLabel->Caption(), "88.8 dB");
  EXPECT_EQ(Panel->ThresholdKnob->Position(), 100);
  Idle();
  struct TKnobCase {
    TQVDIBKnob* Knob;
    TLabel* Label;
    int Position;
    const char* Text;
  };
  const TKnobCase knobs[] = {
      {Panel->ThresholdKnob, Panel->ThresholdLabel, 400, "-40.0 dB"},
      {Panel->AttackKnob, Panel->AttackLabel, 250, "0.18 ms"},
      {Panel->HoldKnob, Panel->HoldLabel, 1000, "2.50 s"},
      {Panel->DecayKnob, Panel->DecayLabel, 0, "5.00 ms"},
      {Panel->RangeKnob, Panel->RangeLabel, 800, "0.00 dB"},
      {Panel->KneeKnob, Panel->KneeLabel, 250, "3.50 dB"},
      {Panel->RatioKnob, Panel->RatioLabel, 450, "5.50 "},
      {Panel->LoCutKnob, Panel->LoCutLabel, 1000, "4000 Hz"},
      {Panel->HiCutKnob, Panel->HiCutLabel, 1000, "20.0 kHz"},
      {Panel->SideChainSourceKnob, nullptr, 1, nullptr},
  };
  // The side-chain source knob has no value field, so its caption check is skipped.
  for (const TKnobCase& c : knobs) {
    EXPECT_EQ(c.Knob->Position(), c.Position) << "parameter " << c.Knob->Tag;
    if (c.Label != nullptr) {
      EXPECT_EQ(c.Label->Caption(), c.Text) << "parameter " << c.Knob->Tag;
    }
  }
  EXPECT_TRUE(Panel->MainOnButton->GetActive());
  EXPECT_FALSE(Panel->DuckButton->GetActive());
  EXPECT_TRUE(Panel->StereoLinkButton->GetActive());  // 0.5 counts as on
  EXPECT_FALSE(Panel->ListenButton->GetActive());
  // The channel value 3/16 shows as 3. Key values 60/127 and 1.0 (127) show as C4 and G9.
  EXPECT_EQ(Panel->MidiChSelector->Text(), "3");
  EXPECT_EQ(Panel->KeyLeftSelector->Text(), "C4");
  EXPECT_EQ(Panel->KeyRightSelector->Text(), "G9");
  for (int i = 0; i < kNumParams; ++i) {
    // Slot A holds the host's values exactly. Every value field's caption fits in 8 characters.
    EXPECT_EQ(Panel->SlotValue(0, i), kHostValues[i]) << i;
    if (TLabel* label = Panel->ValueLabel(i)) {
      EXPECT_LE(label->Caption().size(), 8u) << i;
    }
  }
  EXPECT_TRUE(gAutomation.empty());  // a refresh never sends
}

// The knob starts at 400 of 800, from Threshold 0.5. Moving up one pixel while pressed adds 5
// positions, giving 405, so the value is 405/800 and the caption reads -39.5 dB. Touching the knob
// also makes parameter 1 the learn target in place of 3.
TEST_F(PanelTest, ADraggedKnobSendsItsValueAndStaysPutAtTheNextRefresh) {
  Idle();
  Midi().SetLearnTarget(3);
  Press(*Panel->ThresholdKnob, 42, 42);
  Move(*Panel->ThresholdKnob, 42, 41);
  Release(*Panel->ThresholdKnob, 42, 41);
  EXPECT_TRUE(gAutomation.empty()) << "told on the host's next call, not from the handler";
  EXPECT_EQ(Plugin->getParameter(1), 405.0f / 800.0f);
  EXPECT_EQ(Panel->ThresholdLabel->Caption(), "-39.5 dB");
  EXPECT_EQ(Midi().LearnTarget(), 1);
  EXPECT_EQ(Editor().UpdateLevel(), 1);
  // Exactly one pair is sent, and the idle's refresh leaves the knob at 405 rather than pulling it
  // back.
  EXPECT_EQ(Told(), (std::vector<std::pair<int, float>>{{1, 405.0f / 800.0f}}));
  EXPECT_EQ(Panel->ThresholdKnob->Position(), 405);
  EXPECT_EQ(gAutomation.size(), 1u);
}

// A reset goes to where a new instance starts (the first factory program), not to the
// parameter table's defaults (Threshold at 0 dB would shut the gate on everything).
TEST_F(PanelTest, CtrlClickResetsToTheStartingValueAndSendsWithoutTouchingTheLearnTarget) {
  // Both parameters are moved away from their starting values so the Ctrl-clicks have something to
  // reset.
  Plugin->setParameter(1, 0.9f);
  Plugin->setParameter(10, 1.0f);
  Idle();
  Midi().SetLearnTarget(7);
  Click(*Panel->ThresholdKnob, 42, 42, ssCtrl);
  Click(*Panel->SideChainSourceKnob, 2, 2, ssCtrl);  // outside the Cut margins: still a Ctrl-click
  Click(*Panel->AttackKnob, 42, 42);                 // no Ctrl: nothing
  EXPECT_EQ(Told(),
            (std::vector<std::pair<int, float>>{{1, StartingValue(1)}, {10, StartingValue(10)}}));
  // The starting Threshold value of 0.38 gives nearbyint(0.38 × 800) = 304.
  EXPECT_EQ(Panel->ThresholdKnob->Position(), 304);
  EXPECT_EQ(Panel->ThresholdLabel->Caption(), "-49.6 dB");
  EXPECT_EQ(Panel->SideChainSourceKnob->Position(), 0);
  EXPECT_EQ(Midi().LearnTarget(), 7);
  EXPECT_EQ(Plugin->getParameter(1), 0.38f);
}

// The learn target follows the last switch or selector that sent a value.
TEST_F(PanelTest, SwitchesAndSelectorsSendTheirValuesAndBecomeTheLearnTarget) {
  Idle();
  Click(*Panel->ListenButton, 15, 15);
  EXPECT_EQ(Midi().LearnTarget(), 11);
  // Upper arrow at 127: the unchanged value again (the mono build's Key R takes no mouse).
  Click(*Panel->KeyRightSelector, 40, 3);
  Click(*Panel->KeyLeftSelector, 40, 15);  // lower arrow
  // The Key L lower arrow takes 60/127 down to 59/127, which shows as B3. The mono build has no
  // Key R send, so its entry is erased.
  std::vector<std::pair<int, float>> expected = {{11, 1.0f}, {16, 1.0f}, {15, 59.0f / 127.0f}};
#if defined(ZUL5_VARIANT_MONO_SC)
  expected.erase(expected.begin() + 1);
#endif
  EXPECT_EQ(Told(), expected);
  EXPECT_EQ(Midi().LearnTarget(), 15);
  EXPECT_EQ(Panel->KeyLeftSelector->Text(), "B3");
  Click(*Panel->MainOnButton, 5, 5);  // outside its Active rectangle
  // Told returns the cumulative record, so an unchanged size means the MainOn click sent nothing.
  EXPECT_EQ(Told().size(), expected.size());
}

// Slot B starts as a copy of the program shown when the editor opened: the first press of B
// changes nothing that sounds (the parameters' defaults would switch Listen on).
TEST_F(PanelTest, SlotBStartsAsTheProgramShownAtOpenAndABSendsEachSlot) {
  Idle();
  // Slot B is a copy of slot A as it was at open, so switching to it sends all nineteen host
  // values and changes nothing.
  Click(*Panel->ABButton, 10, 10);
  EXPECT_EQ(Told(), AllNineteen(kHostValues));
  EXPECT_EQ(PluginValues(), std::vector<float>(std::begin(kHostValues), std::end(kHostValues)));
  EXPECT_EQ(Panel->ABIndex(), 1);
  Idle();
  EXPECT_FALSE(Panel->ListenButton->GetActive());
  EXPECT_EQ(Panel->KeyRightSelector->Text(), "G9");
  Click(*Panel->ListenButton, 15, 15);  // slot B now differs from slot A
  // This flushes the Listen send before the record is cleared, so the next comparison sees only
  // the switch back to A.
  Told();
  gAutomation.clear();
  Click(*Panel->ABButton, 10, 10);
  EXPECT_EQ(Told(), AllNineteen(kHostValues));
  EXPECT_EQ(Panel->ABIndex(), 0);
  EXPECT_FALSE(Panel->ListenButton->GetActive());
  EXPECT_EQ(Panel->ThresholdKnob->Position(), 400);
  for (int i = 0; i < kNumParams; ++i) EXPECT_EQ(Panel->SlotValue(0, i), kHostValues[i]) << i;
}

// Copy only fills slot B from A and sends nothing. The following A/B switch then sends A's own
// values back.
TEST_F(PanelTest, CopyThenABChangesNothing) {
  Idle();
  Click(*Panel->CopyButton, 10, 10);
  EXPECT_TRUE(gAutomation.empty());
  const std::vector<float> before = PluginValues();
  Click(*Panel->ABButton, 10, 10);
  Idle();
  EXPECT_EQ(gAutomation, AllNineteen(kHostValues));
  EXPECT_EQ(PluginValues(), before);
  EXPECT_EQ(Panel->ThresholdKnob->Position(), 400);
}

TEST_F(PanelTest, ResetRestoresTheFactoryProgramAndTheControlsFollow) {
  // A separate fresh instance supplies the factory program a new plug-in starts with, so the
  // expected values are never hard-coded.
  const TCustomVSTMidiPlugin fresh(&RecordingHost);
  Idle();
  Click(*Panel->ResetButton, 10, 10);
  Idle();
  TProgramRecord factory;
  fresh.Core().GetCurrentProgram(factory);
  EXPECT_EQ(PluginValues(), std::vector<float>(factory.Values, factory.Values + kNumParams));
  // The knob's position follows the same 800-step scale used elsewhere, rounded to the nearest
  // step.
  EXPECT_EQ(Panel->ThresholdKnob->Position(), static_cast<int>(std::nearbyint(800.0f * factory.Values[1])));
  EXPECT_EQ(Panel->SlotValue(0, 1), factory.Values[1]);
}

// Learn and Unlearn arm exclusively: pressing one switches the other off.
TEST_F(PanelTest, TheMidiStripArmsLearnOrUnlearnExclusively) {
  Idle();
  EXPECT_TRUE(Panel->Form().InFront(*Panel->PrimaryContainer));
  Click(*Panel->MidiSetupButton, 10, 10);
  EXPECT_TRUE(Panel->Form().InFront(*Panel->MidiSetupContainer));
  Click(*Panel->MidiLearnButton, 10, 10);
  EXPECT_EQ(Midi().LearnState(), TMidiHandler::LearnOn);
  EXPECT_TRUE(Panel->MidiLearnButton->BlinkTimerEnabled());
  Click(*Panel->MidiUnLearnButton, 10, 10);
  EXPECT_EQ(Midi().LearnState(), TMidiHandler::UnlearnOn);
  EXPECT_FALSE(Panel->MidiLearnButton->GetActive());
  Click(*Panel->MidiLearnButton, 10, 10);
  EXPECT_EQ(Midi().LearnState(), TMidiHandler::LearnOn);
  EXPECT_FALSE(Panel->MidiUnLearnButton->GetActive());
  // The upper arrow of the channel selector moves 3/16 to 4/16, sent as parameter 14.
  Click(*Panel->MidiChSelector, 45, 3);
  EXPECT_EQ(Told(), (std::vector<std::pair<int, float>>{{14, 4.0f / 16.0f}}));
  // The strip off while learn is armed: both buttons off, learning off, the strip hidden.
  Click(*Panel->MidiSetupButton, 10, 10);
  EXPECT_EQ(Midi().LearnState(), TMidiHandler::LearnOff);
  EXPECT_FALSE(Panel->MidiLearnButton->GetActive());
  EXPECT_FALSE(Panel->MidiUnLearnButton->GetActive());
  EXPECT_TRUE(Panel->Form().InFront(*Panel->PrimaryContainer));
  // With the strip hidden, the same point hits the command row. The record keeps only the earlier
  // channel send, so its size stays 1.
  Click(*Panel->MidiChSelector, 45, 3);  // hidden now: the command row takes the click
  EXPECT_EQ(Told().size(), 1u);
}

TEST_F(PanelTest, ResettingAssignmentsSwitchesLearningOffAndAsks) {
  Click(*Panel->MidiSetupButton, 10, 10);
  Click(*Panel->MidiUnLearnButton, 10, 10);
  // The queued Cancel answers the question. Learning still ends up off, which is checked after the
  // release.
  Dialogs.Answers.push_back(TQuestionAnswer::Cancel);
  Press(*Panel->MidiLearnResetButton, 10, 10);
  EXPECT_TRUE(Dialogs.Questions.empty());  // an action button acts on release
  Release(*Panel->MidiLearnResetButton, 10, 10);
  EXPECT_EQ(Dialogs.Questions.size(), 1u);
  EXPECT_EQ(Midi().LearnState(), TMidiHandler::LearnOff);
  EXPECT_FALSE(Panel->MidiUnLearnButton->GetActive());
}

// The boxes' text: every line fits, nothing is lost, words stay whole, and a path too long for
// a line breaks after one of its separators.
TEST_F(PanelTest, BoxTextWrapsAtWordsThenAtPathSeparators) {
  const TDIBFont& font = Panel->Art().SpinFont;
  struct TCase {
    std::string Text;
    int Width;
  } const cases[] = {
      {"To load and save presets, install zenity or kdialog, or a desktop portal.", 150},
      {"Line one\r\nLine two\rLine three\n\nafter an empty line", 300},
      {"/home/someone/a-rather-long-folder-name/without-any-spaces/custom.qvm", 120},
      {"Averyveryverylongwordwithoutanyplacetobreakitatall", 60},
  };
  // For each case, every line must fit the width. Stripping spaces and line breaks from both the
  // input and the joined lines must give equal strings, so no character is dropped or repeated.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    const std::vector<std::string> lines = WrapText(font, c.Text, c.Width);
    std::string joined;
    for (const std::string& line : lines) {
      EXPECT_LE(font.TextWidth(line), c.Width) << line;
      joined += line;
    }
    std::string expected;
    for (const char ch : c.Text)
      if (ch != ' ' && ch != '\r' && ch != '\n') expected += ch;
    joined.erase(std::remove(joined.begin(), joined.end(), ' '), joined.end());
    EXPECT_EQ(joined, expected) << "nothing lost or doubled";
  }
  // "\r\n", a lone "\r" and "\n" each break once, and "\n\n" produces one empty line.
  EXPECT_EQ(WrapText(font, "Line one\r\nLine two\rLine three\n\nafter an empty line", 300),
            (std::vector<std::string>{"Line one", "Line two", "Line three", "", "after an empty line"}));
  for (const std::string& line : WrapText(font, "To load and save presets, install zenity or kdialog.", 150))
    EXPECT_TRUE(line.front() != ' ' && line.back() != ' ') << "words stay whole: " << line;
  const auto path = WrapText(font, "/home/someone/a-rather-long-folder-name/without-any-spaces/custom.qvm", 120);
  ASSERT_GT(path.size(), 1u);
  // Every line but the last of the wrapped path ends just after a '/' or a '-'.
  for (std::size_t i = 0; i + 1 < path.size(); ++i)
    EXPECT_TRUE(path[i].back() == '/' || path[i].back() == '-') << path[i];
}

TEST_F(PanelTest, AboutNamesTheBuildAndTheVersion) {
  Click(*Panel->AboutButton, 10, 10);
  ASSERT_EQ(Dialogs.Messages.size(), 1u);
  EXPECT_EQ(Dialogs.Messages[0], std::string(kAboutFirstLine) + "\r\n\r\nVersion: 1.02");
}

TEST_F(PanelTest, SaveAndLoadGoThroughTheDialogsByExtension) {
  Idle();
  const std::string program = Folder.File("mine.qvp");
  // The choices are consumed in order, one per dialog: the first save gets the .qvp path, the
  // second gets a .txt name, which must not be written.
  Dialogs.FileChoices = {program, Folder.File("ignored.txt")};
  ClickAndIdle(*Panel->SaveButton);
  ClickAndIdle(*Panel->SaveButton);
  EXPECT_TRUE(std::filesystem::exists(program));
  EXPECT_FALSE(std::filesystem::exists(Folder.File("ignored.txt")));
  Plugin->setParameter(1, 0.0f);
  // The three loads get, in order, an upper-case extension, a cancel and the saved file. That file
  // holds Threshold 0.5 from kHostValues, which the last load restores.
  Dialogs.FileChoices = {Folder.File("mine.QVP"), std::nullopt, program};
  ClickAndIdle(*Panel->LoadButton);  // capital extension: not a preset file
  ClickAndIdle(*Panel->LoadButton);  // cancelled
  EXPECT_EQ(Plugin->getParameter(1), 0.0f);
  ClickAndIdle(*Panel->LoadButton);
  EXPECT_EQ(Plugin->getParameter(1), 0.5f);
  // Two save requests and three open requests make five, so index 2 is the first open.
  ASSERT_EQ(Dialogs.FileRequests.size(), 5u);
  EXPECT_EQ(Dialogs.FileRequests[0].Title, "Save Program or Bank");
  EXPECT_EQ(Dialogs.FileRequests[0].SuggestedName, "Noise Gate.qvp");  // the program's name
  EXPECT_EQ(Dialogs.FileRequests[2].Title, "Open Program or Bank");
  // Both files of another kind were named to the user, the way to go on with them.
  ASSERT_EQ(Dialogs.Messages.size(), 2u);
  for (const std::string& message : Dialogs.Messages) EXPECT_EQ(message, TPluginGUI::kUnknownPresetKind);
  Click(*Panel->ManualButton, 10, 10);  // no Manual setting: nothing opens
  EXPECT_TRUE(Dialogs.OpenedDocuments.empty());
}

// Closing drops the panel and switches learning off. A later open starts fresh, with A selected
// and the strip hidden.
TEST_F(PanelTest, ANewOpenStartsAtAWithTheStripHiddenAndLearningOff) {
  Idle();
  Click(*Panel->ABButton, 10, 10);
  Click(*Panel->MidiSetupButton, 10, 10);
  Click(*Panel->MidiLearnButton, 10, 10);
  ASSERT_EQ(Midi().LearnState(), TMidiHandler::LearnOn);
  Close();
  EXPECT_EQ(Editor().Panel(), nullptr);
  EXPECT_EQ(Midi().LearnState(), TMidiHandler::LearnOff);
  Plugin->setParameter(1, 0.25f);  // while closed
  Idle();
  Open();
  Idle();
  EXPECT_EQ(Panel->ABIndex(), 0);
  EXPECT_TRUE(Panel->Form().InFront(*Panel->PrimaryContainer));
  EXPECT_FALSE(Panel->MidiLearnButton->GetActive());
  // 0.25, set while the editor was closed, shows as 200 of 800 after the reopen.
  EXPECT_EQ(Panel->ThresholdKnob->Position(), 200);
  EXPECT_EQ(Panel->SlotValue(1, 1), 0.25f);  // slot B: the program at this open
  // A second open without close keeps the panel.
  TPluginGUI* first = Panel;
  Open();
  EXPECT_EQ(Panel, first);
}

TEST_F(PanelTest, TheIdleCallFeedsTheMetersAndFollowsHostAutomation) {
  Idle();
  float left = 0.0f, right = 0.0f;
  Plugin->Core().GainMeters(left, right);
  EXPECT_EQ(Panel->GainMeterLeft->Position(), left);
#if defined(ZUL5_VARIANT_MONO_SC)
  // One channel: its meter is the left one; Stereo Link, the right meter and the right key
  // note are dimmed and take no mouse.
  for (TCustomDIBControl* unused : {static_cast<TCustomDIBControl*>(Panel->StereoLinkButton),
                                    static_cast<TCustomDIBControl*>(Panel->GainMeterRight),
                                    static_cast<TCustomDIBControl*>(Panel->KeyRightSelector)}) {
    EXPECT_FALSE(unused->Enabled()) << unused->Name;
    EXPECT_LT(unused->Opacity(), 128) << unused->Name;
  }
  // In the mono build, clicking the dimmed Stereo Link leaves the value alone and sends nothing.
  // Nothing else in this test has sent yet, so the record is empty.
  const float stereoLink = Plugin->getParameter(9);
  Click(*Panel->StereoLinkButton, 30, 20);
  EXPECT_EQ(Plugin->getParameter(9), stereoLink);
  EXPECT_TRUE(Told().empty());
#else
  EXPECT_EQ(Panel->GainMeterRight->Position(), right);
  EXPECT_TRUE(Panel->StereoLinkButton->Enabled());
  EXPECT_TRUE(Panel->KeyRightSelector->Enabled());
#endif
  // These host-side changes reach the controls on the next idle. Ratio moves from 450 ("5.50 ") to
  // 900, and the low cut from 4000 Hz to 20.0 Hz.
  Plugin->setParameter(8, 1.0f);
  Plugin->setParameter(12, 0.0f);
  Idle();
  EXPECT_EQ(Panel->RatioKnob->Position(), 900);
  EXPECT_EQ(Panel->RatioLabel->Caption(), "10.0 ");
  EXPECT_EQ(Panel->LoCutLabel->Caption(), "20.0 Hz");
}

// Without the fixture, both editors load the panel's pictures through the normal path, not the
// synthetic art.
TEST(PanelArtworkLifetime, ThePicturesAreSharedByOpenEditorsAndFreedWhenTheLastCloses) {
  testsupport::TTempFolder folder;
  testsupport::TIsolatedSettings settings(folder.Path());
  TCustomVSTMidiPlugin first(&RecordingHost);
  TCustomVSTMidiPlugin second(&RecordingHost);
  first.dispatcher(vst::effEditOpen, 0, 0, nullptr, 0.0f);
  second.dispatcher(vst::effEditOpen, 0, 0, nullptr, 0.0f);
  // A weak_ptr keeps the test itself from holding the pictures alive, so expiry reflects only the
  // open editors.
  std::weak_ptr<const std::vector<TPicture>> pictures = AcquirePanelPictures();
  ASSERT_FALSE(pictures.expired());
  const TPluginGUI& panel = *static_cast<PanelEditor*>(second.Editor())->Panel();
  // Equal pointers show the panel draws from the shared picture data itself, not from its own
  // copy.
  EXPECT_EQ(panel.Art().Images.Image(0)->Pixels, pictures.lock()->at(0).Pixels.data());
  EXPECT_EQ(panel.Art().Images.Count(), TPanelArt::kPictureCount);
  first.dispatcher(vst::effEditClose, 0, 0, nullptr, 0.0f);
  EXPECT_FALSE(pictures.expired());
  // Closing the last open editor must release the pictures.
  second.dispatcher(vst::effEditClose, 0, 0, nullptr, 0.0f);
  EXPECT_TRUE(pictures.expired());
}

}  // namespace
