// The panel's commands with dialogs on a real plug-in object: a dialog never waits on the
// caller's thread, the command goes on at the idle call after the answer, one dialog at a time,
// and messages that arose while no editor was open are shown when one opens.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "editor/PluginGUI.h"
#include "editor/SyntheticPanelArt.h"
#include "editor/VSTEditor.h"
#include "platform/dialogs/MessageInbox.h"
#include "presets/PresetTestSupport.h"
#include "shell/CustomVSTMidiPlugin.h"

namespace {

vst::IntPtr SilentHost(vst::AEffect*, vst::Int32 opcode, vst::Int32, vst::IntPtr, void*, float) {
  return opcode == vst::audioMasterVersion ? 2400 : 0;
}

class DialogCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    message_inbox::Take();
    Plugin = std::make_unique<TCustomVSTMidiPlugin>(&SilentHost);
    Open();
  }
  void Open() {
    Editor().ArtSource = synthetic::MakePanelArt;
    Plugin->dispatcher(vst::effEditOpen, 0, 0, nullptr, 0.0f);
    Panel = Editor().Panel();
  }
  void Close() { Plugin->dispatcher(vst::effEditClose, 0, 0, nullptr, 0.0f); }
  void Idle() { Plugin->dispatcher(vst::effEditIdle, 0, 0, nullptr, 0.0f); }
  TVSTEditor& Editor() { return *static_cast<TVSTEditor*>(Plugin->getEditor()); }
  void Click(const TCustomDIBControl& Control) {
    const TRect& at = Control.Parent()->BoundsRect();
    const int x = at.Left + Control.Left() + 10, y = at.Top + Control.Top() + 10;
    Panel->Form().MouseDown(TMouseButton::mbLeft, ssLeft, x, y);
    Panel->Form().MouseUp(TMouseButton::mbLeft, 0, x, y);
  }
  std::uintmax_t FileSize(const std::string& Path) { return std::filesystem::file_size(Path); }

  testsupport::TTempFolder Folder;
  testsupport::TIsolatedSettings Settings{Folder.Path()};
  testsupport::TScriptedDialogs Dialogs;
  std::unique_ptr<TCustomVSTMidiPlugin> Plugin;
  TPluginGUI* Panel = nullptr;
};

TEST_F(DialogCommandTest, SavingOverAFileAsksOnceAndWritesOnlyAfterTheAnswer) {
  for (const TQuestionAnswer answer : {TQuestionAnswer::Cancel, TQuestionAnswer::Yes}) {
    SCOPED_TRACE(answer == TQuestionAnswer::Yes ? "Yes" : "Cancel");
    const std::string bank = Folder.File(answer == TQuestionAnswer::Yes ? "yes.qvb" : "cancel.qvb");
    { std::ofstream(bank) << "old"; }
    Dialogs.Questions.clear();
    Dialogs.FileChoices = {bank};
    Dialogs.Answers = {answer};

    Click(*Panel->SaveButton);  // the file dialog is up
    EXPECT_EQ(Dialogs.FileRequests.size(), 1u);
    EXPECT_TRUE(Dialogs.Questions.empty());
    Idle();  // the file is chosen: the overwrite question is up
    EXPECT_EQ(Dialogs.Questions.size(), 1u);
    EXPECT_EQ(FileSize(bank), 3u);
    Idle();  // answered
    Idle();
    EXPECT_EQ(Dialogs.Questions.size(), 1u) << "the answer is remembered, not asked again";
    EXPECT_EQ(Dialogs.FileRequests.size(), 1u);
    if (answer == TQuestionAnswer::Yes)
      EXPECT_GT(FileSize(bank), 3u);
    else
      EXPECT_EQ(FileSize(bank), 3u);
    Dialogs.FileRequests.clear();
  }
}

TEST_F(DialogCommandTest, OneDialogAtATimeAndNothingWaitsPastAClose) {
  Dialogs.FileChoices = {std::nullopt};
  Click(*Panel->LoadButton);
  Click(*Panel->AboutButton);  // while the open dialog is up: ignored, as under a modal dialog
  Idle();
  Idle();
  EXPECT_TRUE(Dialogs.Messages.empty());
  Click(*Panel->AboutButton);
  EXPECT_EQ(Dialogs.Messages.size(), 1u);

  // A command waiting for its answer when the editor closes is dropped.
  const std::string program = Folder.File("late.qvp");
  Dialogs.FileChoices = {program};
  Click(*Panel->SaveButton);
  Close();
  Open();
  Idle();
  EXPECT_FALSE(std::filesystem::exists(program));
}

TEST_F(DialogCommandTest, MessagesWithoutAnOpenEditorGoToStandardErrorAndShowAtTheNextOpen) {
  Close();
  ::testing::internal::CaptureStderr();
  message_inbox::Post("The Midi Assignment File is corrupted\nand can not be read");
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(printed.find("The Midi Assignment File is corrupted\nand can not be read"), std::string::npos);
  EXPECT_TRUE(Dialogs.Messages.empty());

  Open();
  Idle();
  ASSERT_EQ(Dialogs.Messages.size(), 1u);
  EXPECT_EQ(Dialogs.Messages[0], "The Midi Assignment File is corrupted\nand can not be read");

  // While an editor is open, a message is only shown, not printed.
  ::testing::internal::CaptureStderr();
  message_inbox::Post("second");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  Idle();
  ASSERT_EQ(Dialogs.Messages.size(), 2u);
  EXPECT_EQ(Dialogs.Messages[1], "second");
}

}  // namespace
