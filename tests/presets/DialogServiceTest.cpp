// The dialog service: its text helpers, and the Linux implementation driving stand-in dialog
// programs (small scripts on PATH that record the arguments they were given).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "PresetTestSupport.h"
#include "platform/dialogs/DialogService.h"
#include "platform/dialogs/MessageInbox.h"
#include "platform/dialogs/PortalFileDialog_linux.h"

using namespace testsupport;

namespace {

// "\r", "\r\n" and "\n" each count as one break, so "\r\r" gives two breaks and a trailing "\r"
// still becomes "\r\n".
TEST(DialogText, LineBreaksOfAnyKindBecomeThePlatformOnes) {
  EXPECT_EQ(dialogs::WithLineBreaks("a\rb\r\rc", "\n"), "a\nb\n\nc");
  EXPECT_EQ(dialogs::WithLineBreaks("a\r\nb\nc\r", "\r\n"), "a\r\nb\r\nc\r\n");
  EXPECT_EQ(dialogs::WithLineBreaks("plain", "\n"), "plain");
}

// The filter alternates description and pattern; a description with no pattern after it, as in
// "Lonely description", yields no entry.
TEST(DialogText, FilterSplitsIntoDescriptionAndPatternPairs) {
  const auto entries = dialogs::ParseFilter("Program (*.qvp)|*.qvp|Bank (*.qvb)|*.qvb");
  ASSERT_EQ(entries.size(), 2U);
  EXPECT_EQ(entries[0].Description, "Program (*.qvp)");
  EXPECT_EQ(entries[0].Pattern, "*.qvp");
  EXPECT_EQ(entries[1].Description, "Bank (*.qvb)");
  EXPECT_EQ(entries[1].Pattern, "*.qvb");
  EXPECT_EQ(dialogs::ParseFilter("Lonely description").size(), 0U);
  EXPECT_EQ(dialogs::ParseFilter("").size(), 0U);
}

// The first '|'-separated item is used with any leading "*." or "." removed; a wildcard extension
// such as "*.*" gives no default.
TEST(DialogText, DefaultExtensionIsTheFirstNamedOne) {
  EXPECT_EQ(dialogs::FirstDefaultExtension("*.qvp|*.qvb"), "qvp");
  EXPECT_EQ(dialogs::FirstDefaultExtension(".qvb"), "qvb");
  EXPECT_EQ(dialogs::FirstDefaultExtension("qvp"), "qvp");
  EXPECT_EQ(dialogs::FirstDefaultExtension(""), "");
  EXPECT_EQ(dialogs::FirstDefaultExtension("*.*"), "");

  // An extension is added only when the last path component has none; a dot in a folder name does
  // not count, and any existing extension is kept, whatever its case.
  EXPECT_EQ(dialogs::WithDefaultExtension("/a/name", "qvp"), "/a/name.qvp");
  EXPECT_EQ(dialogs::WithDefaultExtension("/a/name.qvb", "qvp"), "/a/name.qvb");
  EXPECT_EQ(dialogs::WithDefaultExtension("/a.dir/name", "qvp"), "/a.dir/name.qvp");
  EXPECT_EQ(dialogs::WithDefaultExtension("/a/name.QVP", "qvp"), "/a/name.QVP");
  EXPECT_EQ(dialogs::WithDefaultExtension("/a/name", ""), "/a/name");
}

// The filter index picks the extension. In the cases, index 1 gives ".qvb", while 0, -1 and 7 all
// give ".qvp", the first one; an existing extension is never replaced.
TEST(DialogText, ASaveNameTakesTheExtensionOfTheFilterLeftChosen) {
  TFileDialogRequest request;
  request.Filter = "Program (*.qvp)|*.qvp|Bank (*.qvb)|*.qvb";
  request.DefaultExtension = "*.qvp|*.qvb";
  struct TCase {
    const char* Name;
    int Filter;
    const char* Expected;
  } const cases[] = {
      {"/p/live", 1, "/p/live.qvb"},      {"/p/live", 0, "/p/live.qvp"},     {"/p/live", -1, "/p/live.qvp"},
      {"/p/live", 7, "/p/live.qvp"},      {"/p/live.qvp", 1, "/p/live.qvp"}, {"/p/live.QVB", 0, "/p/live.QVB"},
      {"/p.d/live", 1, "/p.d/live.qvb"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(dialogs::SaveNameWithExtension(c.Name, request, c.Filter), c.Expected) << c.Name << " " << c.Filter;
}

// Percent escapes are decoded, and an incomplete escape such as "%2" stays literal. Only an empty
// or "localhost" host is accepted; any other host or scheme, and the empty string, give "".
TEST(PortalText, FileUrisBecomeLocalPathsAndNothingElseDoes) {
  struct TCase {
    const char* Uri;
    const char* Path;
  } const cases[] = {
      {"file:///home/me/My%20Bank.qvb", "/home/me/My Bank.qvb"},
      {"file:///home/me/plain name.qvp", "/home/me/plain name.qvp"},
      {"file://localhost/tmp/a.qvp", "/tmp/a.qvp"},
      {"file:///tmp/%C3%A9t%C3%A9.qvp", "/tmp/\xC3\xA9t\xC3\xA9.qvp"},
      {"file:///tmp/cut%2", "/tmp/cut%2"},
      {"file:///tmp/a%00b.qvp", ""},  // a zero byte cannot be in a path
      {"file://otherhost/tmp/a.qvp", ""},
      {"https://example.org/a.qvp", ""},
      {"", ""},
  };
  for (const TCase& c : cases) EXPECT_EQ(TPortalFileDialog::PathOfUri(c.Uri), c.Path) << c.Uri;
}

// A window handle is written as "x11:" plus its value in lowercase hex without leading zeros; a
// null handle gives no parent at all.
TEST(PortalText, TheParentWindowIsNamedInHex) {
  EXPECT_EQ(TPortalFileDialog::ParentWindowText(nullptr), "");
  EXPECT_EQ(TPortalFileDialog::ParentWindowText(reinterpret_cast<void*>(std::uintptr_t{0x1c00007})), "x11:1c00007");
}

// A TScriptedDialogs takes over Dialogs() for as long as it exists; once it is destroyed, the
// platform service is back.
TEST(DialogAccessor, InstalledServiceIsUsedUntilRemoved) {
  TDialogService* platform = &PlatformDialogService();
  EXPECT_EQ(&Dialogs(), platform);
  {
    TScriptedDialogs scripted;
    EXPECT_EQ(&Dialogs(), &scripted);
  }
  EXPECT_EQ(&Dialogs(), platform);
}

// Stand-in dialog programs in a folder that is the whole PATH.
class TLinuxDialogsTest : public ::testing::Test {
 protected:
  // The script writes its own path and each argument, each followed by a NUL, into "<log>.part",
  // then renames that over the log. Readers therefore see only a complete log of the latest run.
  // It prints FAKE_DIALOG_OUTPUT as the user's choice, waits for the FAKE_DIALOG_WAIT file when
  // one is named, and exits with FAKE_DIALOG_EXIT or 0.
  void InstallFakeProgram(const std::string& Name) {
    const auto path = FFolder.Path() / "bin" / Name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\n"
                           ": > \"$FAKE_DIALOG_LOG.part\"\n"
                           "for a in \"$0\" \"$@\"; do printf '%s\\0' \"$a\" >> \"$FAKE_DIALOG_LOG.part\"; done\n"
                           "/bin/mv \"$FAKE_DIALOG_LOG.part\" \"$FAKE_DIALOG_LOG\"\n"
                           "if [ -n \"$FAKE_DIALOG_OUTPUT\" ]; then printf '%s\\n' \"$FAKE_DIALOG_OUTPUT\"; fi\n"
                           "if [ -n \"$FAKE_DIALOG_WAIT\" ]; then while [ ! -e \"$FAKE_DIALOG_WAIT\" ]; do sleep 0.01; done; fi\n"
                           "exit \"${FAKE_DIALOG_EXIT:-0}\"\n";
    // Without the execute bit the service could not start the script, and the test would behave as
    // if no program were installed.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  }

  // The arguments the stand-in received (program name with its path first), or nothing when it
  // did not run.
  std::vector<std::string> LoggedArguments() const {
    // A missing log opens as a failed stream, so the loop adds nothing and the result is empty;
    // the NUL delimiter keeps arguments with spaces or newlines whole.
    std::vector<std::string> arguments;
    std::ifstream log(FLog, std::ios::binary);
    std::string argument;
    while (std::getline(log, argument, '\0')) arguments.push_back(argument);
    return arguments;
  }

  // The first logged argument is the script's $0, which is the full path found on PATH, not just
  // the program name.
  std::vector<std::string> Expected(const std::string& Program, std::vector<std::string> Rest) const {
    Rest.insert(Rest.begin(), (FFolder.Path() / "bin" / Program).string());
    return Rest;
  }

  TTempFolder FFolder;
  // FLog and the PATH value use FFolder, so FFolder must stay declared before them: members are
  // initialised in declaration order.
  std::string FLog = FFolder.File("arguments.log");
  TScopedEnvironment FPath{"PATH", FFolder.File("bin")};
  // A display is claimed so that dialogs are attempted; WAYLAND_DISPLAY is removed so that only
  // DISPLAY decides, as the no-display test relies on.
  TScopedEnvironment FDisplay{"DISPLAY", ":99"};
  TScopedEnvironment FWayland{"WAYLAND_DISPLAY", std::nullopt};
  // No session bus: file dialogs go straight to the stand-in programs, never to a real portal.
  TScopedEnvironment FBus{"DBUS_SESSION_BUS_ADDRESS", std::nullopt};
  TScopedEnvironment FRuntime{"XDG_RUNTIME_DIR", std::nullopt};
  TScopedEnvironment FLogVariable{"FAKE_DIALOG_LOG", FLog};
  // Output and exit code are cleared, so each test starts from a silent program that succeeds;
  // tests override them in nested scopes.
  TScopedEnvironment FOutput{"FAKE_DIALOG_OUTPUT", std::nullopt};
  TScopedEnvironment FExit{"FAKE_DIALOG_EXIT", std::nullopt};
  TDialogService& FService = PlatformDialogService();

  // Polls a started dialog until it has answered.
  static TDialogResult Finish(std::unique_ptr<TRunningDialog> Dialog) {
    TDialogResult result;
    while (!Dialog->Poll(result)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return result;
  }
};

TEST_F(TLinuxDialogsTest, AStartedDialogAnswersLaterWithoutWaitingForTheUser) {
  InstallFakeProgram("zenity");
  const std::string answered = FFolder.File("answered");
  TScopedEnvironment wait("FAKE_DIALOG_WAIT", answered);
  TScopedEnvironment chosen("FAKE_DIALOG_OUTPUT", "/presets/my sound");
  TDialogRequest request{TDialogKind::SaveFile, {}, {}};
  request.File.DefaultExtension = "*.qvp|*.qvb";
  std::unique_ptr<TRunningDialog> dialog = FService.Start(request);
  TDialogResult result;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(dialog->Poll(result)) << "the user has not answered yet";
  { std::ofstream(answered) << ""; }
  // The chosen name has no extension, so ".qvp", the first item of the default extension list, is
  // appended.
  result = Finish(std::move(dialog));
  EXPECT_TRUE(result.Accepted);
  EXPECT_EQ(result.FileName, "/presets/my sound.qvp");

  // Exit status 1 is read as a refusal, so the question comes back not accepted.
  TScopedEnvironment no("FAKE_DIALOG_EXIT", "1");
  EXPECT_FALSE(Finish(FService.Start({TDialogKind::Question, "Overwrite?", {}})).Accepted);
}

// The inbox is drained first, so that the later Take sees only this message, with its "\r" turned
// into "\n".
TEST_F(TLinuxDialogsTest, AMessageNeverWaitsAndGoesToStandardErrorWhileNoEditorIsOpen) {
  InstallFakeProgram("zenity");
  message_inbox::Take();
  ::testing::internal::CaptureStderr();
  FService.ShowMessage("Invalid file\rformat");
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("Invalid file\nformat"), std::string::npos);
  EXPECT_TRUE(LoggedArguments().empty()) << "no dialog program runs on the caller's thread";
  EXPECT_EQ(message_inbox::Take(), std::vector<std::string>{"Invalid file\nformat"});
}

TEST_F(TLinuxDialogsTest, MessageTextReachesZenityVerbatimWithoutAShell) {
  InstallFakeProgram("zenity");
  // If the text went through a shell, both the $(...) and the backtick forms would create "pwned";
  // it must instead arrive as a single argument.
  const std::string trap = "$(touch " + FFolder.File("pwned") + "); `touch " + FFolder.File("pwned") + "`";
  Finish(FService.Start({TDialogKind::Message, "first line\rsecond 'line' \"" + trap + "\" -x", {}}));
  EXPECT_EQ(LoggedArguments(),
            Expected("zenity", {"--info", "--no-markup", "--title=ZUL-5",
                                "--text=first line\nsecond 'line' \"" + trap + "\" -x"}));
  EXPECT_FALSE(std::filesystem::exists(FFolder.File("pwned")));
}

// Exit status 0 maps to Yes, and any refusal (here 1) to Cancel.
TEST_F(TLinuxDialogsTest, QuestionAnswersYesOnlyWhenTheDialogSaysSo) {
  InstallFakeProgram("zenity");
  EXPECT_EQ(FService.AskYesCancel("Overwrite?"), TQuestionAnswer::Yes);
  EXPECT_EQ(LoggedArguments(),
            Expected("zenity", {"--question", "--no-markup", "--title=ZUL-5", "--ok-label=Yes",
                                "--cancel-label=Cancel", "--text=Overwrite?"}));
  TScopedEnvironment cancel("FAKE_DIALOG_EXIT", "1");
  EXPECT_EQ(FService.AskYesCancel("Overwrite?"), TQuestionAnswer::Cancel);
}

// zenity gets each filter as "description | pattern" and the folder, with a trailing slash, as
// --filename. A returned name without an extension gets ".qvp", while "all.qvb" is kept as chosen.
TEST_F(TLinuxDialogsTest, SaveDialogGetsTitleFolderAndFilterAndAddsTheDefaultExtension) {
  InstallFakeProgram("zenity");
  TFileDialogRequest request;
  request.Title = "Save Program or Bank";
  request.Filter = "Program (*.qvp)|*.qvp|Bank (*.qvb)|*.qvb";
  request.InitialFolder = "/presets dir";
  request.DefaultExtension = "*.qvp|*.qvb";

  TScopedEnvironment chosen("FAKE_DIALOG_OUTPUT", "/presets dir/my sound");
  std::string fileName;
  ASSERT_TRUE(FService.ChooseSaveFile(request, fileName));
  EXPECT_EQ(fileName, "/presets dir/my sound.qvp");
  EXPECT_EQ(LoggedArguments(),
            Expected("zenity", {"--file-selection", "--title=Save Program or Bank", "--save",
                                "--filename=/presets dir/", "--file-filter=Program (*.qvp) | *.qvp",
                                "--file-filter=Bank (*.qvb) | *.qvb"}));

  TScopedEnvironment bank("FAKE_DIALOG_OUTPUT", "/presets dir/all.qvb");
  ASSERT_TRUE(FService.ChooseSaveFile(request, fileName));
  EXPECT_EQ(fileName, "/presets dir/all.qvb");
}

// On cancel the output string is left exactly as the caller passed it.
TEST_F(TLinuxDialogsTest, CancelledOpenDialogChoosesNothing) {
  InstallFakeProgram("zenity");
  TScopedEnvironment cancel("FAKE_DIALOG_EXIT", "1");
  std::string fileName = "untouched";
  EXPECT_FALSE(FService.ChooseOpenFile(TFileDialogRequest{}, fileName));
  EXPECT_EQ(fileName, "untouched");
}

// Only kdialog is installed here. It takes each option and its value as separate arguments, gets
// filters as "pattern|description" lines joined by "\n", and gets "." when no folder is given.
TEST_F(TLinuxDialogsTest, KDialogIsUsedWhenZenityIsMissing) {
  InstallFakeProgram("kdialog");
  EXPECT_EQ(FService.AskYesCancel("Continue?"), TQuestionAnswer::Yes);
  EXPECT_EQ(LoggedArguments(), Expected("kdialog", {"--title", "ZUL-5", "--yes-label", "Yes",
                                                    "--no-label", "Cancel", "--yesno", "Continue?"}));

  TFileDialogRequest request;
  request.Title = "Open Program or Bank";
  request.Filter = "Program (*.qvp)|*.qvp|Bank (*.qvb)|*.qvb";
  TScopedEnvironment chosen("FAKE_DIALOG_OUTPUT", "/x/a.qvp");
  std::string fileName;
  ASSERT_TRUE(FService.ChooseOpenFile(request, fileName));
  EXPECT_EQ(fileName, "/x/a.qvp");
  EXPECT_EQ(LoggedArguments(),
            Expected("kdialog", {"--title", "Open Program or Bank", "--getopenfilename", ".",
                                 "*.qvp|Program (*.qvp)\n*.qvb|Bank (*.qvb)"}));
}

// With DISPLAY removed and WAYLAND_DISPLAY already unset, no program runs: messages and questions
// go to standard error, questions come back Cancel, and file choices fail.
TEST_F(TLinuxDialogsTest, WithoutDisplayMessagesGoToStandardErrorAndQuestionsAreCancelled) {
  InstallFakeProgram("zenity");
  TScopedEnvironment noDisplay("DISPLAY", std::nullopt);
  ::testing::internal::CaptureStderr();
  FService.ShowMessage("The Midi Assignment File is corrupted\rand can not be read");
  const TQuestionAnswer answer = FService.AskYesCancel("Do you want to overwrite the existing file?");
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(answer, TQuestionAnswer::Cancel);
  EXPECT_NE(errors.find("The Midi Assignment File is corrupted\nand can not be read"), std::string::npos);
  EXPECT_NE(errors.find("Do you want to overwrite the existing file?"), std::string::npos);
  std::string fileName;
  EXPECT_FALSE(FService.ChooseOpenFile(TFileDialogRequest{}, fileName));
  EXPECT_TRUE(LoggedArguments().empty()) << "no dialog program may run without a display";
}

// The host's window is the dialog's parent: kdialog always takes it, zenity when it says so.
TEST_F(TLinuxDialogsTest, AFileDialogIsAttachedToTheHostsWindowWhereTheProgramCan) {
  TFileDialogRequest file;
  file.Title = "Save Program or Bank";
  file.InitialFolder = "/presets";
  file.SuggestedName = "Noise Gate.qvp";
  file.OwnerWindow = reinterpret_cast<void*>(std::uintptr_t{4242});
  TScopedEnvironment chosen("FAKE_DIALOG_OUTPUT", "/presets/x.qvp");

  InstallFakeProgram("kdialog");
  EXPECT_TRUE(Finish(FService.Start({TDialogKind::SaveFile, {}, file})).Accepted);
  EXPECT_EQ(LoggedArguments(), Expected("kdialog", {"--title", "Save Program or Bank", "--attach", "4242",
                                                    "--getsavefilename", "/presets/Noise Gate.qvp", ""}));

  // This zenity's help does not name --attach (it prints the chosen file instead).
  InstallFakeProgram("zenity");
  EXPECT_TRUE(Finish(FService.Start({TDialogKind::SaveFile, {}, file})).Accepted);
  EXPECT_EQ(LoggedArguments(), Expected("zenity", {"--file-selection", "--title=Save Program or Bank", "--save",
                                                   "--filename=/presets/Noise Gate.qvp"}));
}

// Nothing is on PATH: a file dialog reports Unavailable, while a message is never reported as
// Unavailable.
TEST_F(TLinuxDialogsTest, AFileDialogNothingCanShowSaysSo) {
  const TDialogResult result = Finish(FService.Start({TDialogKind::OpenFile, {}, {}}));
  EXPECT_FALSE(result.Accepted);
  EXPECT_TRUE(result.Unavailable);
  EXPECT_FALSE(Finish(FService.Start({TDialogKind::Message, "m", {}})).Unavailable);
}

// The long path with "$HOME" and backticks must arrive as one unchanged argument; OpenDocument
// returns false only when xdg-open is missing.
TEST_F(TLinuxDialogsTest, DocumentOpensWithXdgOpenWhateverItsLength) {
  const std::string document = "/manuals/" + std::string(300, 'm') + " $HOME `x`.html";
  EXPECT_FALSE(FService.OpenDocument(document, nullptr)) << "no xdg-open: nothing could be asked";
  InstallFakeProgram("xdg-open");
  EXPECT_TRUE(FService.OpenDocument(document, nullptr));
  // xdg-open runs detached: wait for it to have written its log.
  for (int i = 0; i < 500 && !std::filesystem::exists(FLog); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(LoggedArguments(), Expected("xdg-open", {document}));
}

}  // namespace
