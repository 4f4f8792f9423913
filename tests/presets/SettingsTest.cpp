// The installation settings: file syntax, the lookup order of the settings files, and path
// joining.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "PresetTestSupport.h"
#include "platform/settings/Settings.h"

using namespace testsupport;

namespace {

// When Found is false, Value is unused and the caller's string must stay as it was.
struct TParseCase {
  const char* Name;
  const char* Text;
  const char* Key;
  bool Found;
  const char* Value;
};

// Blanks around the name and the value are trimmed, but inner spaces, '=' and '#' stay in the
// value. A line whose first non-blank character is '#' is a comment. Names match exactly and
// whole, and the first matching line wins.
const TParseCase kParseCases[] = {
    {"plain", "InstallFolder=/opt/zul5\n", "InstallFolder", true, "/opt/zul5"},
    {"blanks around name and value", "  Manual =  /doc/m.html  \n", "Manual", true, "/doc/m.html"},
    {"spaces inside the value kept", "PresetDir=/home/a/My Presets\n", "PresetDir", true, "/home/a/My Presets"},
    {"CRLF line ends", "PresetDir=/p\r\nManual=/m\r\n", "PresetDir", true, "/p"},
    {"last line without line end", "Manual=/m", "Manual", true, "/m"},
    {"empty value", "PresetDir=\n", "PresetDir", true, ""},
    {"equals sign inside the value", "Manual=/a=b\n", "Manual", true, "/a=b"},
    {"hash inside the value", "PresetDir=/a#b\n", "PresetDir", true, "/a#b"},
    {"comment line", "# Manual=/commented\nManual=/real\n", "Manual", true, "/real"},
    {"indented comment", "   # Manual=/commented\n", "Manual", false, ""},
    {"first match wins", "Manual=/first\nManual=/second\n", "Manual", true, "/first"},
    {"names are case-sensitive", "manual=/lower\n", "Manual", false, ""},
    {"line without equals", "Manual\n", "Manual", false, ""},
    {"prefix of a longer name", "ManualPage=/x\n", "Manual", false, ""},
    {"empty text", "", "Manual", false, ""},
};

TEST(SettingsText, ParsesNameValueLines) {
  for (const TParseCase& c : kParseCases) {
    SCOPED_TRACE(c.Name);
    // The preset "unchanged" shows that a miss leaves the output untouched while a hit overwrites
    // it.
    std::string value = "unchanged";
    EXPECT_EQ(settings::FindSettingInText(c.Text, c.Key, value), c.Found);
    EXPECT_EQ(value, c.Found ? c.Value : "unchanged");
  }
}

// A VST library in P/lib/vst and an LV2 binary in its bundle in P/lib/lv2 both find
// P/etc/xdg, then P/share/ZUL-5 (the Debian package's place): the LV2 build's dialogs open in
// the same preset folder as the VST build's.
TEST(SettingsPath, TheInstalledTreeIsFoundFromTheVstAndTheLv2Libraries) {
  // From lib/vst/x.so the tree is two levels up from the library's folder. From
  // lib/lv2/bundle/x.so it is three levels up. A relative path and an empty name give no files.
  const std::pair<const char*, const char*> cases[] = {
      {"/opt/p/lib/vst/ZUL5_Stereo.so", "/opt/p/lib/vst/../.."},
      {"/opt/p/lib/lv2/ZUL-5.lv2/ZUL5_Stereo_lv2.so", "/opt/p/lib/lv2/ZUL-5.lv2/../../.."},
      {"/usr/lib/lv2/a.lv2/b.so", "/usr/lib/lv2/a.lv2/../../.."},
      {"relative/lib/vst/a.so", nullptr},
      {"", nullptr},
  };
  for (const auto& [library, prefix] : cases) {
    std::vector<std::string> expected;
    // The prefix keeps its ".." parts unnormalized, so the expected strings are plain
    // concatenations.
    if (prefix != nullptr)
      expected = {std::string(prefix) + "/etc/xdg/Quelvorn Audio/ZUL-5.conf", std::string(prefix) + "/share/ZUL-5/ZUL-5.conf"};
    EXPECT_EQ(settings::InstalledTreeSettingsFiles(library), expected) << library;
  }
}

// Joining never normalizes: an empty base gives a leading separator, and a trailing separator on
// the base is doubled.
TEST(SettingsPath, JoinsWithThePlatformSeparatorAndNothingElse) {
  EXPECT_EQ(JoinPath("/opt/zul5", {"Data", "custom.qvm"}), "/opt/zul5/Data/custom.qvm");
  EXPECT_EQ(JoinPath("", {"Data", "factory.qvm"}), "/Data/factory.qvm");
  EXPECT_EQ(JoinPath("/opt/zul5/", {"Data", "custom.qvm"}), "/opt/zul5//Data/custom.qvm");
  EXPECT_EQ(JoinPath("relative dir", {"x"}), "relative dir/x");
}

// Every lookup location lives in a temporary folder.
class TSettingsLookupTest : public ::testing::Test {
 protected:
  std::filesystem::path Folder(const std::string& Name) const { return FFolder.Path() / Name; }

  // Puts the file at the per-program path below Directory that each XDG location is searched with.
  static void WriteConf(const std::filesystem::path& Directory, const std::string& Text) {
    std::filesystem::create_directories(Directory / "Quelvorn Audio");
    std::ofstream(Directory / "Quelvorn Audio" / "ZUL-5.conf") << Text;
  }

  TTempFolder FFolder;
  // The override is unset here, so the XDG folders are searched. The tests below show dir-a,
  // listed first, is tried before dir-b.
  TScopedEnvironment FOverride{"ZUL5_SETTINGS_FILE", std::nullopt};
  TScopedEnvironment FConfigHome{"XDG_CONFIG_HOME", Folder("xdg-home").string()};
  TScopedEnvironment FConfigDirs{"XDG_CONFIG_DIRS",
                                 Folder("dir-a").string() + ":" + Folder("dir-b").string()};
  TScopedEnvironment FHome{"HOME", Folder("home").string()};
};

TEST_F(TSettingsLookupTest, NoSettingsFileMeansNotOpenedAndEmptyValue) {
  std::string value = "stale";
  // No file opens, so the result is false and the stale value is cleared.
  EXPECT_FALSE(ReadSetting("InstallFolder", value));
  EXPECT_EQ(value, "");
}

// True means a settings file was opened, not that the key exists. A missing key still yields an
// empty value.
TEST_F(TSettingsLookupTest, FoundFileAnswersTrueWhetherOrNotTheValueExists) {
  WriteConf(Folder("xdg-home"), "InstallFolder=/opt/zul5\n");
  std::string value;
  EXPECT_TRUE(ReadSetting("InstallFolder", value));
  EXPECT_EQ(value, "/opt/zul5");
  value = "stale";
  EXPECT_TRUE(ReadSetting("PresetDir", value));
  EXPECT_EQ(value, "");
}

// The order is the override, then XDG_CONFIG_HOME, then each config dir as listed. Only the first
// file that exists is read, even when it lacks the key.
TEST_F(TSettingsLookupTest, FilesAreTriedInOrderAndOnlyTheFirstFoundIsRead) {
  WriteConf(Folder("dir-b"), "Manual=/from-dir-b\n");
  std::string value;
  ASSERT_TRUE(ReadSetting("Manual", value));
  EXPECT_EQ(value, "/from-dir-b");

  WriteConf(Folder("dir-a"), "PresetDir=/from-dir-a\n");
  ASSERT_TRUE(ReadSetting("Manual", value));
  EXPECT_EQ(value, "") << "dir-a comes first and has no Manual; dir-b is not consulted";

  WriteConf(Folder("xdg-home"), "Manual=/from-home\n");
  ASSERT_TRUE(ReadSetting("Manual", value));
  EXPECT_EQ(value, "/from-home");

  const std::string overrideFile = Folder("override.conf").string();
  std::ofstream(overrideFile) << "Manual=/from-override\n";
  // The variable is restored when the test ends.
  TScopedEnvironment variable("ZUL5_SETTINGS_FILE", overrideFile);
  ASSERT_TRUE(ReadSetting("Manual", value));
  EXPECT_EQ(value, "/from-override");
}

// An override naming a missing file gives false with an empty value and no fallback to the file in
// xdg-home.
TEST_F(TSettingsLookupTest, OverrideNamingAMissingFileHidesAllOthers) {
  WriteConf(Folder("xdg-home"), "Manual=/from-home\n");
  TScopedEnvironment variable("ZUL5_SETTINGS_FILE", Folder("missing.conf").string());
  std::string value;
  EXPECT_FALSE(ReadSetting("Manual", value));
  EXPECT_EQ(value, "");
}

// With XDG_CONFIG_HOME unset, the lookup falls back to .config inside HOME.
TEST_F(TSettingsLookupTest, ConfigHomeDefaultsToDotConfigInHome) {
  TScopedEnvironment unsetHome("XDG_CONFIG_HOME", std::nullopt);
  WriteConf(Folder("home") / ".config", "Manual=/from-dot-config\n");
  std::string value;
  ASSERT_TRUE(ReadSetting("Manual", value));
  EXPECT_EQ(value, "/from-dot-config");
}

// A relative XDG_CONFIG_HOME is skipped, and the lookup falls back to .config inside HOME, which
// is found before the config dirs.
TEST_F(TSettingsLookupTest, RelativeXdgFoldersAreIgnored) {
  TScopedEnvironment relativeHome("XDG_CONFIG_HOME", "relative-home");
  TScopedEnvironment relativeDirs("XDG_CONFIG_DIRS", "relative-dir:" + Folder("dir-b").string());
  WriteConf(Folder("home") / ".config", "Manual=/from-dot-config\n");
  std::string value;
  ASSERT_TRUE(ReadSetting("Manual", value));
  EXPECT_EQ(value, "/from-dot-config");
}

}  // namespace
