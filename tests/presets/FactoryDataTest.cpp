// The installation data written at build time: every factory program file and the factory bank
// load back as the factory programs, and the factory assignment file binds only assignable
// controllers to existing parameters.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "PresetTestSupport.h"
#include "midi/MidiHandler.h"
#include "midi/MidiLearnFileManager.h"
#include "presets/PresetsFileManager.h"
#include "model/FactoryPrograms.h"

using namespace testsupport;

namespace {

// The build supplies ZUL5_FACTORY_DATA_DIR, the folder holding the installation data under test.
const std::filesystem::path kDataDir(ZUL5_FACTORY_DATA_DIR);

// Serialises factory program Index with RecordToBytes, so it can be compared byte for byte with
// the file contents.
TBytes FactoryRecord(int Index) {
  TProgramRecord record{};
  FillFactoryProgram(record, Index);
  TBytes bytes(kProgramRecordSize);
  RecordToBytes(record, bytes.data());
  return bytes;
}

TEST(FactoryData, ProgramFilesAndBankHoldTheFactoryPrograms) {
  TScriptedDialogs dialogs;
  TPresetsFileManager manager;
  TBytes expectedBank;
  int programFiles = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kDataDir / "Presets")) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".qvp") continue;
    // Names look like "01 Name.qvp": a two-digit number starting at one, a separator, then the
    // factory name. "01 …" maps to index 0, and substr(3) skips the number and separator.
    const int index = std::stoi(name.substr(0, 2)) - 1;
    ASSERT_GE(index, 0);
    ASSERT_LT(index, kNumPrograms);
    EXPECT_EQ(name.substr(3), std::string(FactoryProgramNames[index]) + ".qvp");
    std::uint8_t record[212];
    ASSERT_TRUE(manager.ReadProgramFile(entry.path().string(), record)) << name;
    EXPECT_EQ(TBytes(std::begin(record), std::end(record)), FactoryRecord(index)) << name;
    ++programFiles;
  }
  // Counting the files ensures that each factory program has a file, not just that the files
  // present are correct.
  EXPECT_EQ(programFiles, kNumPrograms);

  for (int i = 0; i < kNumPrograms; ++i) {
    const TBytes record = FactoryRecord(i);
    expectedBank.insert(expectedBank.end(), record.begin(), record.end());
  }
  // 3392 bytes is sixteen 212-byte records with no trailer, which the expected bank built above
  // also holds.
  static std::uint8_t bank[3392];
  ASSERT_TRUE(manager.ReadBankFile((kDataDir / "Presets" / "ZUL-5 Factory Bank.qvb").string(), bank));
  EXPECT_EQ(TBytes(std::begin(bank), std::end(bank)), expectedBank);
  EXPECT_TRUE(dialogs.Messages.empty());
}

TEST(FactoryData, AssignmentFileBindsAssignableControllersToParameters) {
  TTempFolder folder;
  TIsolatedSettings settings(folder.Path());
  // The settings point the manager's install folder at the data directory, so the factory
  // assignment file is read from there.
  TIsolatedSettings::WriteSettingsFile(folder.Path(), "InstallFolder=" + kDataDir.string() + "\n");
  TScriptedDialogs dialogs;
  TMidiLearnFileManager manager;
  std::int32_t table[128];
  ASSERT_TRUE(manager.ReadAssignments(table));
  int bound = 0;
  for (int controller = 0; controller < 128; ++controller) {
    if (table[controller] < 0) continue;
    ++bound;
    EXPECT_TRUE(TMidiHandler::IsAssignableController(controller)) << controller;
    // Only parameter numbers below 19 count as existing parameters, matching the reader's range
    // checked in the assignment file tests.
    EXPECT_LT(table[controller], 19);
  }
  EXPECT_GT(bound, 0);
  EXPECT_EQ(table[7], -1) << "channel volume stays free";
  // Reading alone must not leave anything queued for writing.
  EXPECT_FALSE(manager.HasPendingWrite());
}

}  // namespace
