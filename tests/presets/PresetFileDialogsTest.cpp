// The panel's preset dialogs: initial folder from PresetDir, titles, filter and default
// extension, the choice between program and bank by extension, and the Manual command.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "PresetTestSupport.h"
#include "presets/PresetFileDialogs.h"

using namespace testsupport;

namespace {

// Only an exact lowercase extension at the very end of the whole name counts. An upper-case
// extension, a further suffix or an extension on a folder part gives None. A backslash path and a
// bare ".qvp" with no stem are still recognized.
TEST(PresetFileKind, ExtensionDecidesCaseSensitively) {
  const struct {
    const char* Name;
    TPresetFileKind Kind;
  } cases[] = {
      {"/p/sound.qvp", TPresetFileKind::Program}, {"/p/all.qvb", TPresetFileKind::Bank},
      {"sound.QVP", TPresetFileKind::None},      {"/p/sound.qvp.txt", TPresetFileKind::None},
      {"/p.qvp/sound", TPresetFileKind::None},   {"/p/sound", TPresetFileKind::None},
      {"c:\\p\\all.qvb", TPresetFileKind::Bank}, {".qvp", TPresetFileKind::Program},
  };
  for (const auto& c : cases) EXPECT_EQ(PresetFileKind(c.Name), c.Kind) << c.Name;
}

// Members are built in declaration order, so the temporary folder exists before FSettings points
// the settings lookup into it. FDialogs is also installed as the dialog service before
// FPresetDialogs is constructed, so every dialog it opens is answered by the script.
class TPresetDialogsTest : public ::testing::Test {
 protected:
  // Writes the file that the override variable names, so the next dialog reads its settings from
  // exactly this text.
  void WriteSettings(const std::string& Text) { TIsolatedSettings::WriteSettingsFile(FFolder.Path(), Text); }
  // With the override file gone the settings fail to open, because an override that names a
  // missing file hides every other location.
  void RemoveSettings() { std::filesystem::remove(FFolder.Path() / "settings.conf"); }

  TTempFolder FFolder;
  TIsolatedSettings FSettings{FFolder.Path()};
  TScriptedDialogs FDialogs;
  TPresetFileDialogs FPresetDialogs;
};

// The scripted path answers the open dialog and the nullopt cancels the save dialog. So load
// returns true with that name and save returns false, yet both requests are still recorded.
TEST_F(TPresetDialogsTest, DialogsCarryTheirTitlesFilterAndDefaultExtension) {
  FDialogs.FileChoices = {std::string("/p/a.qvp"), std::nullopt};
  std::string fileName;
  int owner = 0;
  EXPECT_TRUE(FPresetDialogs.ChooseFileToLoad(&owner, fileName));
  EXPECT_EQ(fileName, "/p/a.qvp");
  EXPECT_FALSE(FPresetDialogs.ChooseFileToSave(&owner, fileName));

  // One recorded request per dialog, in call order: open first, save second.
  ASSERT_EQ(FDialogs.FileRequests.size(), 2U);
  const TFileDialogRequest& open = FDialogs.FileRequests[0];
  const TFileDialogRequest& save = FDialogs.FileRequests[1];
  EXPECT_EQ(open.Title, "Open Program or Bank");
  EXPECT_EQ(save.Title, "Save Program or Bank");
  for (const TFileDialogRequest* request : {&open, &save}) {
    EXPECT_EQ(request->Filter, "Program (*.qvp)|*.qvp|Bank (*.qvb)|*.qvb");
    EXPECT_EQ(request->OwnerWindow, &owner);
  }
  // The open dialog gets no default extension, while the save dialog gets both patterns joined by
  // a bar.
  EXPECT_EQ(open.DefaultExtension, "");
  EXPECT_EQ(save.DefaultExtension, "*.qvp|*.qvb");
}

TEST_F(TPresetDialogsTest, InitialFolderFollowsPresetDirOnlyWhenTheSettingsOpen) {
  std::string fileName;
  // Four cancels, one for each dialog shown below, so only the recorded requests matter here.
  FDialogs.FileChoices = {std::nullopt, std::nullopt, std::nullopt, std::nullopt};

  WriteSettings("PresetDir=/home/me/Presets\n");
  FPresetDialogs.ChooseFileToLoad(nullptr, fileName);
  EXPECT_EQ(FDialogs.FileRequests.back().InitialFolder, "/home/me/Presets");

  RemoveSettings();
  // The settings cannot be opened now, so the load dialog keeps the folder from its previous call
  // instead of clearing it.
  FPresetDialogs.ChooseFileToLoad(nullptr, fileName);
  EXPECT_EQ(FDialogs.FileRequests.back().InitialFolder, "/home/me/Presets") << "left as it was";

  WriteSettings("InstallFolder=/opt/zul5\n");
  // Here the settings open but lack PresetDir, which yields an empty value, and the folder is
  // reset to empty.
  FPresetDialogs.ChooseFileToLoad(nullptr, fileName);
  EXPECT_EQ(FDialogs.FileRequests.back().InitialFolder, "") << "settings without PresetDir";

  // The save dialog keeps a folder of its own.
  RemoveSettings();
  // The save dialog is shown for the first time here, so its folder is still empty although the
  // load dialog held a folder two calls ago.
  FPresetDialogs.ChooseFileToSave(nullptr, fileName);
  EXPECT_EQ(FDialogs.FileRequests.back().InitialFolder, "");
}

// Neither a missing settings file nor an empty Manual value leads to any OpenDocument call.
TEST_F(TPresetDialogsTest, ManualOpensTheSettingValueOfAnyLength) {
  OpenManual(nullptr);
  WriteSettings("Manual=\n");
  OpenManual(nullptr);
  EXPECT_TRUE(FDialogs.OpenedDocuments.empty());

  // A path longer than one file name may be.
  const std::filesystem::path folder = FFolder.Path() / std::string(200, 'y') / std::string(200, 'z');
  std::filesystem::create_directories(folder);
  const std::string manual = (folder / "manual.html").string();
  std::ofstream(manual) << "<html></html>";
  WriteSettings("Manual=" + manual + "\n");
  OpenManual(nullptr);
  // The document is opened exactly once with the full path, and a successful open shows no
  // message.
  EXPECT_EQ(FDialogs.OpenedDocuments, std::vector<std::string>{manual});
  EXPECT_TRUE(FDialogs.Messages.empty());
}

// A manual that is not there, or that nothing on the system opens, is said with its path, so
// the user can open it by hand.
TEST_F(TPresetDialogsTest, AManualThatCannotBeShownIsSaidWithItsPath) {
  // The "gone" folder is never created, so the configured manual cannot exist.
  const std::string missing = (FFolder.Path() / "gone" / "manual.html").string();
  WriteSettings("Manual=" + missing + "\n");
  OpenManual(nullptr);
  EXPECT_TRUE(FDialogs.OpenedDocuments.empty());
  // A missing manual is never handed to OpenDocument. The message is the missing-file text, a
  // newline, then the path.
  EXPECT_EQ(FDialogs.Messages, std::vector<std::string>{std::string(kManualMissingText) + "\n" + missing});

  FDialogs.Messages.clear();
  const std::string manual = (FFolder.Path() / "manual.html").string();
  std::ofstream(manual) << "<html></html>";
  WriteSettings("Manual=" + manual + "\n");
  // The scripted OpenDocument now returns false, as if nothing on the desktop could open the file.
  // That selects the other text, again followed by the path.
  FDialogs.DocumentsOpen = false;
  OpenManual(nullptr);
  EXPECT_EQ(FDialogs.Messages, std::vector<std::string>{std::string(kManualNotOpenedText) + "\n" + manual});
}

}  // namespace
