// The editor object's own edges on a real plug-in object, without a window: what close and
// idle do while the editor is closed, the panel freed with the plug-in, and host automation
// between idle calls.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

#include "editor/PluginGUI.h"
#include "editor/PanelEditor.h"
#include "editor/artwork/ArtworkInflater.h"
#include "presets/PresetTestSupport.h"
#include "model/ParameterTable.h"
#include "formats/vst2/CustomVSTMidiPlugin.h"

namespace {

vst::IntPtr SilentHost(vst::AEffect*, vst::Int32 opcode, vst::Int32, vst::IntPtr, void*, float) {
  return opcode == vst::audioMasterVersion ? 2400 : 0;
}

class EditorObjectTest : public ::testing::Test {
 protected:
  vst::IntPtr Dispatch(vst::Int32 Opcode) { return Plugin->dispatcher(Opcode, 0, 0, nullptr, 0.0f); }
  PanelEditor& Editor() { return *static_cast<PanelEditor*>(Plugin->Editor()); }

  testsupport::TTempFolder Folder;
  testsupport::TIsolatedSettings Settings{Folder.Path()};
  testsupport::TScriptedDialogs Dialogs;
  std::unique_ptr<TCustomVSTMidiPlugin> Plugin = std::make_unique<TCustomVSTMidiPlugin>(&SilentHost);
};

TEST_F(EditorObjectTest, WhileClosedCloseDoesNothingAndIdleLeavesRequestsPending) {
  Dispatch(vst::effEditClose);
  EXPECT_EQ(Editor().Panel(), nullptr);
  EXPECT_FALSE(Plugin->EditorOpen());
  Plugin->setParameter(1, 0.75f);
  EXPECT_EQ(Editor().UpdateLevel(), 1);
  Dispatch(vst::effEditIdle);
  EXPECT_EQ(Editor().UpdateLevel(), 1) << "served by the first idle after the next open";
  EXPECT_EQ(Dispatch(vst::effEditOpen), 1);
  EXPECT_EQ(Editor().UpdateLevel(), 3);
  Dispatch(vst::effEditIdle);
  EXPECT_EQ(Editor().UpdateLevel(), 0);
  EXPECT_EQ(Editor().Panel()->FHostValues[1], 0.75f);
}

// A host that is stopped (or suspends idle plug-ins) changes the program: no audio block applies
// it, yet getParameter already answers from it, and so must the panel at its next idle.
TEST_F(EditorObjectTest, AProgramChosenWhileNoAudioRunsShowsAtTheNextIdle) {
  Dispatch(vst::effEditOpen);
  Dispatch(vst::effEditIdle);
  Plugin->dispatcher(vst::effSetProgram, 0, 4, nullptr, 0.0f);
  Dispatch(vst::effEditIdle);
  for (int i = 0; i < kNumParams; ++i) EXPECT_EQ(Editor().Panel()->FHostValues[i], Plugin->getParameter(i)) << i;
  EXPECT_EQ(Editor().Panel()->ThresholdKnob->Position(),
            static_cast<int>(std::lround(800.0 * static_cast<double>(Plugin->getParameter(1)))));
}

TEST_F(EditorObjectTest, APluginDestroyedWithItsEditorOpenFreesThePanel) {
  Dispatch(vst::effEditOpen);
  Dispatch(vst::effEditIdle);
  std::weak_ptr<const std::vector<TPicture>> pictures = AcquirePanelPictures();
  ASSERT_FALSE(pictures.expired());
  Plugin.reset();
  EXPECT_TRUE(pictures.expired());
}

TEST_F(EditorObjectTest, HostAutomationBetweenIdleCallsIsNeverLost) {
  Dispatch(vst::effEditOpen);
  std::atomic<bool> done{false};
  std::thread automation([&] {
    for (int step = 0; step <= 2000; ++step) Plugin->setParameter(2, static_cast<float>(step) / 2000.0f);
    done = true;
  });
  while (!done) Dispatch(vst::effEditIdle);
  automation.join();
  Dispatch(vst::effEditIdle);
  EXPECT_EQ(Editor().Panel()->FHostValues[2], 1.0f);
  EXPECT_EQ(Editor().Panel()->AttackKnob->Position(), Editor().Panel()->AttackKnob->Max());
}

}  // namespace
