// The panel's commands with dialogs on a real plug-in object: a dialog never waits on the
// caller's thread, the command goes on at the idle call after the answer, one dialog at a time,
// and messages that arose while no editor was open are shown when one opens.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/PluginGUI.h"
#include "editor/SyntheticPanelArt.h"
#include "editor/PanelEditor.h"
#include "midi/CustomMidiHandler.h"
#include "platform/dialogs/MessageInbox.h"
#include "presets/PresetTestSupport.h"
#include "formats/vst2/CustomVSTMidiPlugin.h"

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
    Editor().ArtSource = [](int) { return synthetic::MakePanelArt(); };
    Plugin->dispatcher(vst::effEditOpen, 0, 0, nullptr, 0.0f);
    Panel = Editor().Panel();
  }
  void Close() { Plugin->dispatcher(vst::effEditClose, 0, 0, nullptr, 0.0f); }
  void Idle() { Plugin->dispatcher(vst::effEditIdle, 0, 0, nullptr, 0.0f); }
  PanelEditor& Editor() { return *static_cast<PanelEditor*>(Plugin->Editor()); }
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

// The platform as a desktop without boxes of its own that stay above the host: messages and
// questions are the editor's to draw, and a file dialog stays up until the test answers it.
class TDesktopDouble final : public TDialogService {
 public:
  bool HasOwnBoxes() const override { return false; }
  std::unique_ptr<TRunningDialog> Start(const TDialogRequest& Request) override {
    Started.push_back(Request);
    return std::make_unique<TPending>(*this);
  }
  void ShowMessage(const std::string& Text) override { ADD_FAILURE() << "a message outside the panel: " << Text; }
  TQuestionAnswer AskYesCancel(const std::string& Text) override {
    ADD_FAILURE() << "a question outside the panel: " << Text;
    return TQuestionAnswer::Cancel;
  }
  bool ChooseOpenFile(const TFileDialogRequest&, std::string&) override { return false; }
  bool ChooseSaveFile(const TFileDialogRequest&, std::string&) override { return false; }
  bool OpenDocument(const std::string&, void*) override { return true; }

  std::vector<TDialogRequest> Started;
  std::optional<TDialogResult> Answer;  // the file dialog's, once the user has given it
  int Ended = 0;                        // dialogs taken down, answered or not

 private:
  class TPending final : public TRunningDialog {
   public:
    explicit TPending(TDesktopDouble& Owner) : FOwner(Owner) {}
    ~TPending() override { ++FOwner.Ended; }
    bool Poll(TDialogResult& Result) override {
      if (!FOwner.Answer) return false;
      Result = *FOwner.Answer;
      FOwner.Answer.reset();
      return true;
    }

   private:
    TDesktopDouble& FOwner;
  };
};

class PanelBoxTest : public DialogCommandTest {
 protected:
  TPanelMessageBox& Box() { return *Panel->MessageBox(); }
  // A click on button Button of the box, in the form's coordinates.
  void ClickBoxButton(int Button) {
    const TRect at = Box().ButtonRect(Button);
    const int x = (at.Left + at.Right) / 2, y = (at.Top + at.Bottom) / 2;
    Panel->Form().MouseDown(TMouseButton::mbLeft, ssLeft, x, y);
    Panel->Form().MouseUp(TMouseButton::mbLeft, 0, x, y);
  }
  std::string BoxText() {
    std::string text;
    for (const std::string& line : Box().Lines()) text += (text.empty() ? "" : "\n") + line;
    return text;
  }

  TDesktopDouble Desktop;
  TThreadDialogService Route{Desktop};
};

TEST_F(PanelBoxTest, ACommandPressedWhileAFileDialogIsUpIsToldSoAndRunsLater) {
  Click(*Panel->LoadButton);
  ASSERT_EQ(Desktop.Started.size(), 1u);
  EXPECT_EQ(Desktop.Started[0].Kind, TDialogKind::OpenFile);
  EXPECT_FALSE(Panel->BoxUp());
  Click(*Panel->AboutButton);
  Idle();
  ASSERT_TRUE(Panel->BoxUp()) << "a press while the dialog is up is not ignored in silence";
  EXPECT_EQ(Box().Kind(), TBoxKind::Message);
  EXPECT_NE(BoxText().find("A file dialog is open."), std::string::npos);
  EXPECT_EQ(Desktop.Started.size(), 1u) << "About did not run";
  EXPECT_TRUE(Panel->WantsKeyboard());
  EXPECT_TRUE(Panel->KeyDown(TEntryKey::Enter));
  Idle();
  EXPECT_FALSE(Panel->BoxUp());
  EXPECT_FALSE(Panel->WantsKeyboard());

  Desktop.Answer = TDialogResult{};  // the open dialog cancelled
  Idle();
  Click(*Panel->AboutButton);
  Idle();
  ASSERT_TRUE(Panel->BoxUp());
  EXPECT_NE(BoxText().find("Version: 1.02"), std::string::npos);
}

TEST_F(PanelBoxTest, TheResetQuestionIsAskedInThePanelAndEveryWayOfAnsweringCounts) {
  enum class TWay { YesButton, CancelButton, Enter, Escape };
  struct TCase {
    const char* Name;
    TWay Way;
    bool Deleted;
  };
  const TCase cases[] = {{"Yes button", TWay::YesButton, true},
                         {"Cancel button", TWay::CancelButton, false},
                         {"Enter", TWay::Enter, true},
                         {"Escape", TWay::Escape, false}};
  // A plug-in whose assignment files live in a folder of the test's own.
  const std::filesystem::path install = Folder.Path() / "install";
  std::filesystem::create_directories(install / "Data");
  testsupport::TIsolatedSettings::WriteSettingsFile(Folder.Path(), "InstallFolder=" + install.string() + "\n");
  Close();
  Plugin = std::make_unique<TCustomVSTMidiPlugin>(&SilentHost);
  Open();
  TMidiHandler& midi = *Plugin->Core().MidiHandler();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    midi.SetLearnState(TMidiHandler::LearnOn);
    midi.SetLearnTarget(2);
    midi.ControlChange(7, 64);  // learnt, and saved as the custom assignments
    midi.SetLearnState(TMidiHandler::LearnOff);
    ASSERT_TRUE(midi.FlushAssignmentWrites());
    ASSERT_EQ(midi.Assignment(7), 2);

    Click(*Panel->MidiSetupButton);
    Click(*Panel->MidiLearnResetButton);
    ASSERT_TRUE(Panel->BoxUp());
    EXPECT_EQ(Box().Kind(), TBoxKind::Question);
    EXPECT_NE(BoxText().find("Do you wish to continue?"), std::string::npos);
    // The box keeps every press off the panel while it is up.
    Click(*Panel->MidiSetupButton);
    EXPECT_TRUE(Panel->Form().InFront(*Panel->MidiSetupContainer));
    switch (c.Way) {
      case TWay::YesButton: ClickBoxButton(0); break;
      case TWay::CancelButton: ClickBoxButton(1); break;
      case TWay::Enter: Panel->KeyDown(TEntryKey::Enter); break;
      case TWay::Escape: Panel->KeyDown(TEntryKey::Escape); break;
    }
    Idle();
    EXPECT_FALSE(Panel->BoxUp());
    // Yes deletes the custom file and the table falls back to the factory's (none here).
    EXPECT_EQ(midi.Assignment(7), c.Deleted ? -1 : 2);
    Click(*Panel->MidiSetupButton);  // the strip closes again
  }
}

TEST_F(PanelBoxTest, AFileDialogNothingCanShowSaysWhatToInstall) {
  Click(*Panel->SaveButton);
  TDialogResult unavailable;
  unavailable.Unavailable = true;
  Desktop.Answer = unavailable;
  Idle();
  ASSERT_TRUE(Panel->BoxUp());
  std::string joined;
  for (const std::string& line : Box().Lines()) joined += (joined.empty() ? "" : " ") + line;
  EXPECT_NE(joined.find("To load and save presets, install zenity or kdialog, or a desktop portal."),
            std::string::npos);
  ClickBoxButton(0);
  Idle();
  EXPECT_FALSE(Panel->BoxUp());
  EXPECT_EQ(Desktop.Started.size(), 1u) << "nothing more was started";
}

TEST_F(PanelBoxTest, ClosingTheEditorEndsTheDialogAndABoxWaitsForTheNextOpen) {
  Click(*Panel->LoadButton);
  Close();
  EXPECT_EQ(Desktop.Ended, 1);
  message_inbox::Post("The Midi Assignment File is corrupted\nand can not be read");
  Open();
  Idle();
  ASSERT_TRUE(Panel->BoxUp());
  EXPECT_EQ(BoxText(), "The Midi Assignment File is corrupted\nand can not be read");
  Close();  // closing with the box up takes it down with the panel, as it ended a dialog before
  Open();
  Idle();
  EXPECT_FALSE(Panel->BoxUp());
}

TEST_F(DialogCommandTest, NothingWaitsPastAClose) {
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
