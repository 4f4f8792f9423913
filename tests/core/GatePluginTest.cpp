// The plug-in without any format around it: what it changes by itself reaches its listener, and
// nothing else does; a state it refuses changes nothing.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/GatePlugin.h"
#include "midi/CustomMidiHandler.h"
#include "model/ParameterTable.h"
#include "presets/PresetTestSupport.h"

namespace {

// One listener callback as recorded. Equality compares all three fields exactly, so a whole list
// of reports can be checked with one EXPECT_EQ; an 's' report always carries index 0 and value
// 0.0f.
struct TReport {
  char Kind;  // 'p' parameter changed by the plug-in, 's' programs changed
  int Index;
  float Value;
  bool operator==(const TReport& Other) const {
    return Kind == Other.Kind && Index == Other.Index && Value == Other.Value;
  }
};

// Parameter and program reports are kept in the order they arrive. Editor notices keep only the
// highest level seen, so a test resets HighestLevel to 0 before the step it checks.
class TRecordingListener final : public PluginListener {
 public:
  void ParameterChangedByPlugin(int Index, float Value) override { Reports.push_back({'p', Index, Value}); }
  void ProgramsChanged() override { Reports.push_back({'s', 0, 0.0f}); }
  void EditorOutOfDate(int Level) override { HighestLevel = std::max(HighestLevel, Level); }
  std::vector<TReport> Reports;
  int HighestLevel = 0;
};

class GatePluginTest : public ::testing::Test {
 protected:
  // Members are initialised in declaration order: Folder comes before Settings, which needs its
  // path, and Listener comes before Plugin, which is given its address.
  GatePluginTest() : Settings(Folder.Path()), Plugin(&Listener) { Plugin.SetSampleRate(44100.0f); }

  // The events are handed over first and then one 64-sample block of silence is processed, so
  // anything the events set in motion has run by the time Run returns.
  void Run(const std::vector<MidiEvent>& Events) {
    Plugin.ReceiveMidi(Events.data(), static_cast<int>(Events.size()));
    std::vector<float> silence(64, 0.0f), out0(64), out1(64);
    // All four inputs share one silent buffer; the two outputs are separate.
    const float* inputs[4] = {silence.data(), silence.data(), silence.data(), silence.data()};
    float* outputs[2] = {out0.data(), out1.data()};
    Plugin.Process(inputs, outputs, 64);
  }

  testsupport::TTempFolder Folder;
  testsupport::TIsolatedSettings Settings;
  testsupport::TScriptedDialogs Dialogs;
  TRecordingListener Listener;
  GatePlugin Plugin;
};

TEST_F(GatePluginTest, ALearntControllerMovesItsParameterAndTellsTheListener) {
  // With learn on and the threshold as target, the first control change (status 0xB0, controller
  // 21) binds that controller.
  Plugin.MidiHandler()->SetLearnState(TMidiHandler::LearnOn);
  Plugin.MidiHandler()->SetLearnTarget(kParamThreshold);
  Run({{0, {0xB0, 21, 10, 0}}});  // learns controller 21
  Plugin.MidiHandler()->SetLearnState(TMidiHandler::LearnOff);
  // Reports made while learning are dropped, so only the next move is counted.
  Listener.Reports.clear();
  // Value 127 at sample offset 3 is the controller's top, expected to give exactly 1.0f.
  Run({{3, {0xB0, 21, 127, 0}}});
  ASSERT_EQ(Listener.Reports.size(), 1u);
  EXPECT_EQ(Listener.Reports[0].Kind, 'p');
  EXPECT_EQ(Listener.Reports[0].Index, kParamThreshold);
  EXPECT_EQ(Listener.Reports[0].Value, Plugin.Parameter(kParamThreshold)) << "reported as the plug-in holds it";
  EXPECT_EQ(Plugin.Parameter(kParamThreshold), 1.0f);
}

// The host reads the programs anew only where the plug-in changed them by itself: a bank loaded
// through the plug-in, not one its editor reads (the editor tells the host on its own thread),
// and not a failed load.
TEST_F(GatePluginTest, OnlyABankLoadedByThePluginReportsChangedPrograms) {
  // The bank is saved with range 0.125. Each case first sets range to 0.5, so a load that worked
  // shows 0.125 and a failed one leaves 0.5.
  const std::string bank = (Folder.Path() / "bank.qvb").string();
  Plugin.SetParameter(kParamRange, 0.125f);
  ASSERT_TRUE(Plugin.SaveBankFile(bank));
  const struct {
    const char* What;
    // A member function pointer lets the three cases share one loop.
    bool (GatePlugin::*Load)(const std::string&);
    std::string File;
    bool Loaded;
    std::vector<TReport> Reports;
  } cases[] = {
      {"LoadBankFile", &GatePlugin::LoadBankFile, bank, true, {{'s', 0, 0.0f}}},
      {"ReadBankFile", &GatePlugin::ReadBankFile, bank, true, {}},
      {"a missing file", &GatePlugin::LoadBankFile, (Folder.Path() / "none.qvb").string(), false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    Plugin.SetParameter(kParamRange, 0.5f);
    Listener.Reports.clear();
    EXPECT_EQ((Plugin.*c.Load)(c.File), c.Loaded);
    EXPECT_EQ(Listener.Reports, c.Reports);
    EXPECT_EQ(Plugin.Parameter(kParamRange), c.Loaded ? 0.125f : 0.5f);
  }
}

TEST_F(GatePluginTest, ARefusedStateChangesNothingAndATakenOneReachesTheEditor) {
  const std::uint8_t* data = nullptr;
  Plugin.SetParameter(kParamAttack, 0.25f);
  // Passing true asks for a bank, as the refused program load below shows; the bytes are copied
  // into a vector the test holds.
  const std::int32_t size = Plugin.SaveState(true, &data);
  ASSERT_GT(size, 0);
  std::vector<std::uint8_t> state(data, data + size);
  Plugin.SetParameter(kParamAttack, 0.75f);
  std::vector<std::uint8_t> damaged = state;
  // XOR with 0x5a alters one byte in the middle, so the damaged copy differs from the saved bank.
  damaged[damaged.size() / 2] ^= 0x5a;
  // Only the two refused loads below may raise the editor level.
  Listener.HighestLevel = 0;
  EXPECT_FALSE(Plugin.LoadState(damaged.data(), static_cast<std::int32_t>(damaged.size()), true));
  EXPECT_FALSE(Plugin.LoadState(state.data(), static_cast<std::int32_t>(state.size()), false)) << "a program is no bank";
  EXPECT_EQ(Plugin.Parameter(kParamAttack), 0.75f);
  EXPECT_EQ(Listener.HighestLevel, 0);
  // The intact bank, given as a bank, is taken and the editor is told at level 3.
  EXPECT_TRUE(Plugin.LoadState(state.data(), static_cast<std::int32_t>(state.size()), true));
  EXPECT_EQ(Plugin.Parameter(kParamAttack), 0.25f);
  EXPECT_EQ(Listener.HighestLevel, 3);
  // Reports is never cleared in this test, so host-side SetParameter and LoadState must have
  // produced no report at all.
  EXPECT_TRUE(Listener.Reports.empty()) << "the host asked for it: nothing to report back";
}

}  // namespace
