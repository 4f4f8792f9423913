// What the LV2 editor works on: the host's port values come in, the user's changes go out as
// port writes framed by touch, commands that change many values write exactly the ports that
// moved, echoes of our own writes change nothing, and the meters are the meter ports' values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "editor/EditorWindowClient.h"
#include "editor/PanelTable.h"
#include "editor/PluginGUI.h"
#include "editor/PanelEditor.h"
#include "midi/CustomMidiHandler.h"
#include "model/ParameterTable.h"
#include "model/ParameterText.h"
#include "presets/PresetTestSupport.h"
#include "core/GatePlugin.h"
#include "formats/vst2/CustomVSTMidiPlugin.h"
#include "formats/lv2/Lv2Layout.h"
#include "formats/lv2/Lv2UiModel.h"

namespace {

constexpr lv2_layout::TLayout kLayout = lv2_layout::kStereo.Layout;

struct TCall {
  char Kind;  // 'w' write, 'g' grab, 'r' release
  std::uint32_t Port;
  float Value;
  bool operator==(const TCall& Other) const {
    return Kind == Other.Kind && Port == Other.Port && Value == Other.Value;
  }
};

std::uint32_t PortOf(int Parameter) {
  return static_cast<std::uint32_t>(kLayout.FirstControl() + lv2_layout::ControlOf(Parameter));
}

class Lv2UiModelTest : public ::testing::Test {
 protected:
  Lv2UiModelTest() : Settings(Folder.Path()) {
    TLv2UiHost host;
    host.Write = [this](std::uint32_t Port, float Value) { Calls.push_back({'w', Port, Value}); };
    host.Touch = [this](std::uint32_t Port, bool Grabbed) { Calls.push_back({Grabbed ? 'g' : 'r', Port, 0.0f}); };
    host.Resize = [this](int Width, int Height) {
      Sizes.emplace_back(Width, Height);
      return true;
    };
    Model = std::make_unique<TLv2UiModel>(kLayout, std::move(host), nullptr);
  }

  float Shown(int Parameter) {
    TProgramRecord record;
    Model->GetCurrentProgram(record);
    return record.Values[Parameter];
  }

  testsupport::TTempFolder Folder;
  testsupport::TIsolatedSettings Settings;
  std::vector<TCall> Calls;
  std::vector<std::pair<int, int>> Sizes;
  std::unique_ptr<TLv2UiModel> Model;
};

TEST_F(Lv2UiModelTest, AGestureReachesTheHostInOrderAndOnlyWhenFlushed) {
  Model->StoreParameter(kParamThreshold, 0.5f);
  Model->NotifyHost(THostNotice::BeginEdit, kParamThreshold, 0.0f);
  Model->NotifyHost(THostNotice::Automate, kParamThreshold, 0.5f);
  Model->NotifyHost(THostNotice::Automate, kParamThreshold, 0.625f);
  Model->NotifyHost(THostNotice::EndEdit, kParamThreshold, 0.0f);
  // The reserved parameters have no port.
  Model->NotifyHost(THostNotice::Automate, 17, 0.25f);
  EXPECT_TRUE(Calls.empty()) << "nothing reaches the host outside its idle call";
  Model->FlushToHost();
  const std::uint32_t port = PortOf(kParamThreshold);
  const std::vector<TCall> expected = {{'g', port, 0.0f},
                                       {'w', port, lv2_layout::DisplayOf(kParamThreshold, 0.5f)},
                                       {'w', port, lv2_layout::DisplayOf(kParamThreshold, 0.625f)},
                                       {'r', port, 0.0f}};
  EXPECT_EQ(Calls, expected);
  EXPECT_EQ(Shown(kParamThreshold), 0.5f) << "the panel's value is stored at once";
}

// The whole number the plug-in takes for a stepped parameter (switches: 0 or 1), read from what
// it applied, not computed here.
int Taken(GatePlugin& Plugin, int Parameter, float Stored) {
  Plugin.SetParameter(Parameter, Stored);
  Plugin.ApplyAllNow();
  switch (Parameter) {
    case kParamSideChain: return Plugin.KeySource();
    case kParamMidiChannel: return Plugin.MidiHandler()->MidiChannel();
    case kParamLowKey: return Plugin.MidiHandler()->KeyNoteLeft();
    case kParamHighKey: return Plugin.MidiHandler()->KeyNoteRight();
    default: return Plugin.CurrentValue(Parameter) >= 0.5f ? 1 : 0;
  }
}

// Every port marked integer, enumeration or toggled carries exactly the whole number the plug-in
// takes, both ways: a stored value that is no whole number (a key of 59.69 plays note 60) goes
// out as that number, a host that writes it back moves nothing, and every whole number a host
// writes is the one the plug-in takes.
TEST_F(Lv2UiModelTest, SteppedPortsCarryTheWholeNumberThePluginTakes) {
  const int stepped[] = {kParamEffect,   kParamDucking,     kParamStereoLink, kParamListen,
                         kParamSideChain, kParamMidiChannel, kParamLowKey,     kParamHighKey};
  GatePlugin plugin;  // takes what the model stores
  for (const int parameter : stepped) {
    const TParameterInfo& info = ParameterInfo[parameter];
    const std::uint32_t port = PortOf(parameter);
    for (int whole = static_cast<int>(info.DisplayMin); whole <= static_cast<int>(info.DisplayMax); ++whole) {
      SCOPED_TRACE(std::string(ParameterNames[parameter]) + " " + std::to_string(whole));
      // In: the host writes the number.
      Calls.clear();
      Model->PortEvent(port, static_cast<float>(whole));
      EXPECT_EQ(Taken(plugin, parameter, Shown(parameter)), whole);
      Model->FlushToHost();
      EXPECT_TRUE(Calls.empty()) << "nothing goes back";
      // Out: stored values around the number, as programs and files hold them.
      for (const double offset : {-0.45, -0.3, 0.0, 0.3, 0.45}) {
        const double display = std::clamp(whole + offset, static_cast<double>(info.DisplayMin),
                                          static_cast<double>(info.DisplayMax));
        const float stored = NormalisedFromDisplay(parameter, display);
        Calls.clear();
        Model->StoreParameter(parameter, stored);
        Model->NotifyHost(THostNotice::Automate, parameter, stored);
        Model->FlushToHost();
        ASSERT_EQ(Calls.size(), 1u);
        const float sent = Calls.front().Value;
        EXPECT_EQ(sent, std::nearbyint(sent)) << "a whole number";
        EXPECT_EQ(static_cast<int>(sent), Taken(plugin, parameter, Shown(parameter))) << "stored " << stored;
        // The host keeps the number and hands it back: nothing moves.
        Calls.clear();
        Model->PortEvent(port, sent);
        Model->FlushToHost();
        EXPECT_EQ(Shown(parameter), stored);
        EXPECT_TRUE(Calls.empty());
      }
    }
  }
}

// Values the instance takes that the UI was not told of reach the panel once two looks after
// runs agree, but not while the UI's own writes of that control are on their way.
TEST_F(Lv2UiModelTest, ThePanelFollowsWhatTheInstanceTakes) {
  float taken[lv2_layout::kControlParameters.size()];
  for (std::size_t c = 0; c < lv2_layout::kControlParameters.size(); ++c)
    taken[c] = lv2_layout::DisplayOf(lv2_layout::kControlParameters[c], Shown(lv2_layout::kControlParameters[c]));
  const int threshold = lv2_layout::ControlOf(kParamThreshold);
  const int range = lv2_layout::ControlOf(kParamRange);
  std::uint32_t runs = 0;
  taken[threshold] = -30.0f;
  EXPECT_FALSE(Model->FollowInstance(taken, ++runs)) << "one look may see a run from before the host's port event";
  EXPECT_FALSE(Model->FollowInstance(taken, runs)) << "no run since";
  EXPECT_TRUE(Model->FollowInstance(taken, ++runs));
  EXPECT_EQ(Shown(kParamThreshold), NormalisedFromDisplay(kParamThreshold, -30.0));
  EXPECT_FALSE(Model->FollowInstance(taken, ++runs)) << "nothing new";

  // The host told the UI of a new value before the instance took it: no flicker back.
  Model->PortEvent(static_cast<std::uint32_t>(PortOf(kParamThreshold)), -40.0f);
  EXPECT_FALSE(Model->FollowInstance(taken, ++runs));
  taken[threshold] = -40.0f;
  EXPECT_FALSE(Model->FollowInstance(taken, ++runs));
  EXPECT_EQ(Shown(kParamThreshold), NormalisedFromDisplay(kParamThreshold, -40.0));

  // A drag of Range: the instance lags behind the writes.
  Model->NotifyHost(THostNotice::BeginEdit, kParamRange, 0.0f);
  for (const float value : {0.6f, 0.7f, 0.8f}) {
    Model->StoreParameter(kParamRange, value);
    Model->NotifyHost(THostNotice::Automate, kParamRange, value);
  }
  Model->FlushToHost();
  taken[range] = lv2_layout::DisplayOf(kParamRange, 0.6f);
  for (int look = 0; look < 3; ++look) EXPECT_FALSE(Model->FollowInstance(taken, ++runs));
  EXPECT_EQ(Shown(kParamRange), 0.8f) << "the knob stays where the user holds it";
}

// Qtractor records a touched control's writes only at the release (one node for a whole drag),
// so there the UI leaves touch out; every other host gets it.
TEST(Lv2UiHostTest, OnlyQtractorIsSpokenToWithoutTouch) {
  const std::pair<const char*, bool> cases[] = {
      {"qtractor", true}, {"ardour-7.3.0", false}, {"ardour-8.12.0", false}, {"jalv.gtk3", false},
      {"Qtractor", false}, {"qtractor2", false},   {"", false},
  };
  for (const auto& [program, holds] : cases) EXPECT_EQ(HostHoldsTouchedWrites(program), holds) << program;
}

TEST_F(Lv2UiModelTest, PortEventsSetThePanelsValuesAndEchoesChangeNothing) {
  const std::uint32_t port = PortOf(kParamRatio);
  EXPECT_TRUE(Model->PortEvent(port, 7.0f));
  EXPECT_FLOAT_EQ(lv2_layout::DisplayOf(kParamRatio, Shown(kParamRatio)), 7.0f);
  // The host hands back what we wrote: the panel keeps its own value, which the round trip
  // through display units might have moved.
  Model->NotifyHost(THostNotice::Automate, kParamRatio, 0.3f);
  Model->FlushToHost();
  ASSERT_EQ(Calls.size(), 1u);
  Model->StoreParameter(kParamRatio, 0.3f);
  EXPECT_FALSE(Model->PortEvent(port, Calls[0].Value));
  EXPECT_EQ(Shown(kParamRatio), 0.3f);
  for (const float odd : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    EXPECT_FALSE(Model->PortEvent(port, odd));
    EXPECT_EQ(Shown(kParamRatio), 0.3f);
  }
  EXPECT_TRUE(Model->PortEvent(port, 1e9f)) << "out of range is taken as the nearer end";
  EXPECT_EQ(Shown(kParamRatio), 1.0f);
  EXPECT_FALSE(Model->PortEvent(static_cast<std::uint32_t>(kLayout.PortCount()), 1.0f));
  EXPECT_FALSE(Model->PortEvent(0, 1.0f)) << "an audio port";
}

TEST_F(Lv2UiModelTest, MetersAreTheMeterPortsValues) {
  float left = 0.0f, right = 0.0f;
  Model->GetGainMeters(left, right);
  EXPECT_EQ(left, 1.0f);
  EXPECT_EQ(right, 1.0f);
  EXPECT_FALSE(Model->PortEvent(static_cast<std::uint32_t>(kLayout.FirstMeter()), 0.25f));
  EXPECT_FALSE(Model->PortEvent(static_cast<std::uint32_t>(kLayout.FirstMeter() + 1), 0.5f));
  EXPECT_FALSE(Model->PortEvent(static_cast<std::uint32_t>(kLayout.FirstMeter() + 1), std::nanf("")));
  Model->GetGainMeters(left, right);
  EXPECT_EQ(left, 0.25f);
  EXPECT_EQ(right, 0.5f);

  TLv2UiModel mono(lv2_layout::kMonoSC.Layout, {[](std::uint32_t, float) {}, {}, {}}, nullptr);
  EXPECT_FALSE(mono.PortEvent(static_cast<std::uint32_t>(lv2_layout::kMonoSC.Layout.FirstMeter()), 0.125f));
  mono.GetGainMeters(left, right);
  EXPECT_EQ(left, 0.125f);
  EXPECT_EQ(right, 0.125f) << "one meter shows on both";
}

// Loading a program file writes every port whose value moved, and only those; a file that
// cannot be read writes nothing. Reset does the same with the factory values.
TEST_F(Lv2UiModelTest, ProgramCommandsWriteThePortsThatMoved) {
  const std::string file = Folder.File("loud.qvp");
  ASSERT_TRUE(Model->PortEvent(PortOf(kParamThreshold), -20.0f));
  ASSERT_TRUE(Model->PortEvent(PortOf(kParamListen), 1.0f));
  const float saved = Shown(kParamThreshold);
  ASSERT_TRUE(Model->SaveProgramFile(file));
  ASSERT_TRUE(Model->PortEvent(PortOf(kParamThreshold), -30.0f));
  ASSERT_TRUE(Model->PortEvent(PortOf(kParamListen), 0.0f));
  Calls.clear();

  testsupport::WriteBytes(Folder.File("broken.qvp"), testsupport::TBytes(7, 0x55));
  EXPECT_FALSE(Model->LoadProgramFile(Folder.File("broken.qvp")));
  Model->FlushToHost();
  EXPECT_TRUE(Calls.empty());

  ASSERT_TRUE(Model->LoadProgramFile(file));
  EXPECT_TRUE(Calls.empty()) << "written at the next idle call";
  Model->FlushToHost();
  const std::vector<TCall> expected = {{'w', PortOf(kParamThreshold), lv2_layout::DisplayOf(kParamThreshold, saved)},
                                       {'w', PortOf(kParamListen), 1.0f}};
  EXPECT_EQ(Calls, expected);
  Calls.clear();
  Model->FlushToHost();
  EXPECT_TRUE(Calls.empty()) << "written once";

  Model->ResetCurrentProgram();
  Model->FlushToHost();
  ASSERT_FALSE(Calls.empty());
  EXPECT_EQ(Calls[0].Port, PortOf(kParamThreshold));
  for (const TCall& call : Calls) {
    const int parameter = lv2_layout::kControlParameters[call.Port - static_cast<std::uint32_t>(kLayout.FirstControl())];
    EXPECT_EQ(call.Value, lv2_layout::DisplayOf(parameter, Shown(parameter)));
  }
}

TEST_F(Lv2UiModelTest, ABankFileWritesTheFirstProgramsValues) {
  const std::string file = Folder.File("bank.qvb");
  Model->StoreParameter(kParamRange, 0.125f);
  ASSERT_TRUE(Model->SaveBankFile(file));
  ASSERT_TRUE(Model->PortEvent(PortOf(kParamRange), -10.0f));
  Calls.clear();
  ASSERT_TRUE(Model->ReadBankFile(file));
  Model->FlushToHost();
  ASSERT_EQ(Calls.size(), 1u);
  EXPECT_EQ(Calls[0], (TCall{'w', PortOf(kParamRange), lv2_layout::DisplayOf(kParamRange, 0.125f)}));
}

TEST_F(Lv2UiModelTest, TheEditorsSizeRequestReachesTheHost) {
  EXPECT_TRUE(Model->RequestWindowSize(771, 621));
  EXPECT_EQ(Sizes, (std::vector<std::pair<int, int>>{{771, 621}}));
}

// Without the instance's MIDI handler (a host that grants no access to it) nothing can learn:
// the panel's learn buttons are dimmed and take no clicks, rather than light up and do nothing.
TEST_F(Lv2UiModelTest, LearnButtonsWorkOnlyWithTheInstancesHandler) {
  for (const bool withHandler : {false, true}) {
    SCOPED_TRACE(withHandler ? "with the instance's handler" : "without");
    TCustomVSTMidiPlugin instance(nullptr);
    TLv2UiModel model(kLayout, {[](std::uint32_t, float) {}, {}, {}}, withHandler ? instance.Core().LearnHandler() : nullptr);
    const auto editor = CreatePluginEditor(&model);
    ASSERT_TRUE(editor->Open(nullptr));
    TPluginGUI& panel = *static_cast<PanelEditor&>(*editor).Panel();
    for (const TCustomDIBControl* button : {static_cast<const TCustomDIBControl*>(panel.MidiLearnButton),
                                            static_cast<const TCustomDIBControl*>(panel.MidiUnLearnButton),
                                            static_cast<const TCustomDIBControl*>(panel.MidiLearnResetButton)})
      EXPECT_EQ(button->Enabled(), withHandler);
    EXPECT_TRUE(panel.MidiSetupButton->Enabled()) << "the MIDI channel is still set there";
    // The strip open, the pointer resting on Learn: without a handler its tip says why it is dimmed.
    const auto centre = [](panel::TRow Row) {
      const panel::TBox box = panel::PanelBounds(panel::Row(Row));
      return std::pair{box.Left + box.Width / 2, box.Top + box.Height / 2};
    };
    const auto [setupX, setupY] = centre(panel::TRow::MidiSetupButton);
    panel.Form().MouseDown(TMouseButton::mbLeft, 0, setupX, setupY);
    panel.Form().MouseUp(TMouseButton::mbLeft, 0, setupX, setupY);
    const auto [learnX, learnY] = centre(panel::TRow::MidiLearnButton);
    TEditorWindowClient client(panel, [] {});
    if (withHandler)
      EXPECT_NE(client.HintAt(learnX, learnY), TPluginGUI::kLearnUnavailableHint);
    else
      EXPECT_EQ(client.HintAt(learnX, learnY), TPluginGUI::kLearnUnavailableHint);
    editor->Close();
  }
}

}  // namespace
