// The MIDI assignment files: lookup of custom and factory file, every refusal, writing through
// the audio-thread snapshot and the flush, reset with Yes and Cancel, and the handler's learn and
// reset going through the real files.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <filesystem>
#include <string>
#include <thread>

#include "PresetTestSupport.h"
#include "midi/MidiHandler.h"
#include "midi/MidiLearnFileManager.h"

using namespace testsupport;

namespace {

// Dialog text is compared exactly, so these strings must match the manager's messages character
// for character, including the "\r" breaks of the reset question.
constexpr const char* kCorrupted = "The Midi Assignment File is corrupted and can not be read";
constexpr const char* kNewerVersion = "The Midi Assignment File is a newer version and can not be read.";
constexpr const char* kResetQuestion =
    "Your Custom Midi Learn Assignments will be lost and the\rfactory defaults reinstated.\r\r"
    "Do you wish to continue?";

using TTable = std::array<std::int32_t, 128>;

TTable Unassigned() {
  TTable table;
  table.fill(-1);
  return table;
}

TTable TableWith(std::initializer_list<std::pair<int, std::int32_t>> Entries) {
  TTable table = Unassigned();
  for (const auto& [controller, parameter] : Entries) table[controller] = parameter;
  return table;
}

// An assignment file built by hand: signature field, version byte, 128 little-endian entries.
TBytes AssignmentFile(const TTable& Table, std::uint8_t Version = 1,
                      const std::string& Signature = "Quelvorn Midi Assignment File") {
  // 543 bytes is a 30-byte signature field, a version byte at 30, and 128 × 4 entry bytes starting
  // at 31. A signature longer than 30 bytes is cut, and a shorter one is padded with zeros.
  TBytes bytes(543, 0);
  std::copy_n(Signature.begin(), std::min<std::size_t>(Signature.size(), 30), bytes.begin());
  bytes[30] = Version;
  for (int n = 0; n < 128; ++n)
    for (int i = 0; i < 4; ++i)
      bytes[31 + 4 * n + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(Table[n]) >> (8 * i));
  return bytes;
}

class TAssignmentFilesTest : public ::testing::Test {
 protected:
  // The manager reads InstallFolder from these settings when it is created, so the folder must be
  // written before any manager is built.
  TAssignmentFilesTest() {
    std::filesystem::create_directories(FInstall / "Data");
    TIsolatedSettings::WriteSettingsFile(FFolder.Path(), "InstallFolder=" + FInstall.string() + "\n");
  }

  std::string Custom() const { return (FInstall / "Data" / "custom.qvm").string(); }
  std::string Factory() const { return (FInstall / "Data" / "factory.qvm").string(); }

  static TTable Read(TMidiLearnFileManager& Manager, bool& Accepted) {
    std::int32_t table[128];
    // The table starts as 12345 everywhere, so a result of all -1 proves that the read sets every
    // entry even when it refuses the file.
    std::fill(std::begin(table), std::end(table), 12345);
    Accepted = Manager.ReadAssignments(table);
    TTable result;
    std::copy(std::begin(table), std::end(table), result.begin());
    return result;
  }

  static void Write(TMidiLearnFileManager& Manager, const TTable& Table) {
    std::int32_t table[128];
    std::copy(Table.begin(), Table.end(), std::begin(table));
    Manager.WriteAssignments(table);
  }

  TTempFolder FFolder;
  std::filesystem::path FInstall = FFolder.Path() / "install";
  TIsolatedSettings FSettings{FFolder.Path()};
  TScriptedDialogs FDialogs;
};

TEST_F(TAssignmentFilesTest, NoFileAtAllLeavesEveryControllerUnassignedSilently) {
  TMidiLearnFileManager manager;
  bool accepted = true;
  EXPECT_EQ(Read(manager, accepted), Unassigned());
  EXPECT_FALSE(accepted);
  EXPECT_TRUE(FDialogs.Messages.empty());
}

// The same manager reads again after the custom file appears, so the choice between the files is
// made at each read.
TEST_F(TAssignmentFilesTest, CustomFileTakesPrecedenceOverFactoryFile) {
  const TTable factory = TableWith({{7, 1}, {16, 2}});
  const TTable custom = TableWith({{8, 18}, {9, 0}});
  WriteBytes(Factory(), AssignmentFile(factory));
  TMidiLearnFileManager manager;
  bool accepted = false;
  EXPECT_EQ(Read(manager, accepted), factory);
  EXPECT_TRUE(accepted);

  WriteBytes(Custom(), AssignmentFile(custom));
  EXPECT_EQ(Read(manager, accepted), custom);
  EXPECT_TRUE(accepted);
  EXPECT_TRUE(FDialogs.Messages.empty());
}

// Version 0 is accepted like version 1, and bytes after the 543rd are ignored.
TEST_F(TAssignmentFilesTest, AcceptedVariantsOfTheFile) {
  const TTable table = TableWith({{3, 4}});
  TBytes longer = AssignmentFile(table);
  longer.insert(longer.end(), 20, 0xEE);
  for (const TBytes& file : {AssignmentFile(table, 0), longer}) {
    WriteBytes(Custom(), file);
    TMidiLearnFileManager manager;
    bool accepted = false;
    EXPECT_EQ(Read(manager, accepted), table);
    EXPECT_TRUE(accepted);
  }
  EXPECT_TRUE(FDialogs.Messages.empty());
}

// Only 0 to 18 name a parameter; 19, 1000, negatives and the integer limits all turn into -1 while
// the file is still accepted.
TEST_F(TAssignmentFilesTest, EntriesThatNameNoParameterAreUnassigned) {
  WriteBytes(Custom(), AssignmentFile(TableWith({{0, 0}, {1, 18}, {2, 19}, {3, 1000}, {4, -5},
                                                 {5, INT_MIN}, {6, INT_MAX}})));
  TMidiLearnFileManager manager;
  bool accepted = false;
  EXPECT_EQ(Read(manager, accepted), TableWith({{0, 0}, {1, 18}}));
  EXPECT_TRUE(accepted);
}

struct TRefusedFile {
  const char* Name;
  TBytes Bytes;
  const char* Message;
};

// A refused custom file yields one message and an all-unassigned table, even though the factory
// file, with controller 20 bound, would have been readable.
TEST_F(TAssignmentFilesTest, RefusedCustomFileIsReportedAndTheFactoryFileIsNotTried) {
  const TTable table = TableWith({{7, 1}});
  auto truncated = [&](std::size_t Size) {
    TBytes bytes = AssignmentFile(table);
    bytes.resize(Size);
    return bytes;
  };
  const TRefusedFile cases[] = {
      {"version 2", AssignmentFile(table, 2), kNewerVersion},
      {"version 255", AssignmentFile(table, 255), kNewerVersion},
      {"signature followed by another byte", AssignmentFile(table, 1, "Quelvorn Midi Assignment FileX"), kCorrupted},
      {"signature in other case", AssignmentFile(table, 1, "quelvorn midi assignment file"), kCorrupted},
      {"shorter signature", AssignmentFile(table, 1, "Quelvorn Midi Assignment"), kCorrupted},
      {"one table byte missing", truncated(542), kCorrupted},
      {"header only", truncated(31), kCorrupted},
      {"signature only", truncated(30), kCorrupted},
      {"a few bytes", truncated(10), kCorrupted},
      {"empty", TBytes{}, kCorrupted},
  };
  WriteBytes(Factory(), AssignmentFile(TableWith({{20, 3}})));
  for (const TRefusedFile& c : cases) {
    SCOPED_TRACE(c.Name);
    FDialogs.Messages.clear();
    WriteBytes(Custom(), c.Bytes);
    TMidiLearnFileManager manager;
    bool accepted = true;
    EXPECT_EQ(Read(manager, accepted), Unassigned());
    EXPECT_FALSE(accepted);
    EXPECT_EQ(FDialogs.Messages, std::vector<std::string>{c.Message});
  }
}

// WriteAssignments only stores a snapshot, and FlushPendingWrites writes it out. A flush with
// nothing new returns true without recreating the removed file.
TEST_F(TAssignmentFilesTest, WriteOnlySnapshotsAndTheFlushWritesTheFile) {
  TMidiLearnFileManager manager;
  EXPECT_FALSE(manager.HasPendingWrite());
  const TTable learnt = TableWith({{7, 1}, {127, 18}});
  Write(manager, learnt);
  EXPECT_TRUE(manager.HasPendingWrite());
  EXPECT_FALSE(std::filesystem::exists(Custom())) << "the audio thread must not touch files";

  EXPECT_TRUE(manager.FlushPendingWrites());
  EXPECT_FALSE(manager.HasPendingWrite());
  EXPECT_EQ(ReadBytes(Custom()), AssignmentFile(learnt));
  EXPECT_FALSE(std::filesystem::exists(Factory())) << "the factory file is never written";

  // Nothing new: no second write.
  std::filesystem::remove(Custom());
  EXPECT_TRUE(manager.FlushPendingWrites());
  EXPECT_FALSE(std::filesystem::exists(Custom()));

  const TTable unlearnt = TableWith({{127, 18}});
  Write(manager, unlearnt);
  EXPECT_TRUE(manager.FlushPendingWrites());
  EXPECT_EQ(ReadBytes(Custom()), AssignmentFile(unlearnt));
  EXPECT_EQ(std::filesystem::directory_iterator(FInstall / "Data")->path().filename(), "custom.qvm")
      << "no temporary file left";
  EXPECT_TRUE(FDialogs.Messages.empty());
}

// The destructor flushes a pending snapshot, so learnt assignments survive without an explicit
// flush.
TEST_F(TAssignmentFilesTest, DestructionWritesWhatIsStillPending) {
  {
    TMidiLearnFileManager manager;
    Write(manager, TableWith({{9, 5}}));
  }
  EXPECT_EQ(ReadBytes(Custom()), AssignmentFile(TableWith({{9, 5}})));
}

// With the Data folder gone, the flush fails and reports once; the failed snapshot stays unwritten
// until a new WriteAssignments, which is then written once the folder exists.
TEST_F(TAssignmentFilesTest, FailedWriteIsReportedOnceAndRetriedWithTheNextChange) {
  std::filesystem::remove_all(FInstall / "Data");
  TMidiLearnFileManager manager;
  Write(manager, TableWith({{7, 1}}));
  EXPECT_FALSE(manager.FlushPendingWrites());
  ASSERT_EQ(FDialogs.Messages.size(), 1U);
  EXPECT_EQ(FDialogs.Messages[0].rfind("The Midi Assignment File could not be written", 0), 0U);
  EXPECT_NE(FDialogs.Messages[0].find(Custom()), std::string::npos);
  EXPECT_FALSE(manager.FlushPendingWrites());
  EXPECT_EQ(FDialogs.Messages.size(), 1U) << "reported once, not at every idle call";

  std::filesystem::create_directories(FInstall / "Data");
  Write(manager, TableWith({{7, 1}, {8, 2}}));
  EXPECT_TRUE(manager.FlushPendingWrites());
  EXPECT_EQ(ReadBytes(Custom()), AssignmentFile(TableWith({{7, 1}, {8, 2}})));
}

// Answers are taken in order: the first reset gets Cancel and keeps the file, the second gets Yes
// and deletes it; both ask the same question.
TEST_F(TAssignmentFilesTest, ResetDeletesTheCustomFileOnlyOnYes) {
  WriteBytes(Custom(), AssignmentFile(TableWith({{7, 1}})));
  TMidiLearnFileManager manager;
  FDialogs.Answers = {TQuestionAnswer::Cancel, TQuestionAnswer::Yes};
  manager.DeleteCustomAssignments();
  EXPECT_TRUE(std::filesystem::exists(Custom()));
  manager.DeleteCustomAssignments();
  EXPECT_FALSE(std::filesystem::exists(Custom()));
  EXPECT_EQ(FDialogs.Questions, std::vector<std::string>(2, kResetQuestion));
}

// Yes also discards the unflushed snapshot: the flush reports success, and neither it nor the
// destructor writes the file.
TEST_F(TAssignmentFilesTest, ResetWithYesDropsWhatWasLearntButNotWrittenYet) {
  {
    TMidiLearnFileManager manager;
    Write(manager, TableWith({{7, 1}}));
    FDialogs.Answers = {TQuestionAnswer::Yes};
    manager.DeleteCustomAssignments();
    EXPECT_TRUE(manager.FlushPendingWrites());
  }
  EXPECT_FALSE(std::filesystem::exists(Custom()));
}

// A read returns the pending snapshot, not the file on disk, even before any flush.
TEST_F(TAssignmentFilesTest, ReadingSeesWhatWasLearntButNotWrittenYet) {
  TMidiLearnFileManager manager;
  Write(manager, TableWith({{7, 1}}));
  bool accepted = false;
  EXPECT_EQ(Read(manager, accepted), TableWith({{7, 1}}));
  EXPECT_TRUE(accepted);
}

// Without InstallFolder the folder is empty, and the names start at "/Data". A trailing slash is
// kept, giving "//Data".
TEST_F(TAssignmentFilesTest, InstallFolderIsUsedExactlyAsRead) {
  TIsolatedSettings::WriteSettingsFile(FFolder.Path(), "Manual=/m\n");
  TMidiLearnFileManager empty;
  EXPECT_EQ(empty.InstallFolder(), "");
  EXPECT_EQ(empty.CustomFileName(), "/Data/custom.qvm");
  EXPECT_EQ(empty.FactoryFileName(), "/Data/factory.qvm");

  TIsolatedSettings::WriteSettingsFile(FFolder.Path(), "InstallFolder=/opt/zul5/\n");
  TMidiLearnFileManager trailing;
  EXPECT_EQ(trailing.CustomFileName(), "/opt/zul5//Data/custom.qvm");

  // The folder is read once, when the manager is created.
  TIsolatedSettings::WriteSettingsFile(FFolder.Path(), "InstallFolder=/elsewhere\n");
  EXPECT_EQ(trailing.InstallFolder(), "/opt/zul5/");
}

// The audio thread keeps storing tables whose entries are all equal (one per short "block")
// while the user-interface thread flushes: every file written must hold one whole table, never
// a mix of two.
TEST_F(TAssignmentFilesTest, FlushNeverWritesAHalfUpdatedTable) {
  TMidiLearnFileManager manager;
  std::atomic<bool> stop{false};
  std::thread audio([&] {
    std::int32_t table[128];
    // Each stored table holds round, 0 to 18, in every entry; all of those values fit in the
    // lowest byte of an entry.
    for (std::int32_t round = 0; !stop.load(std::memory_order_relaxed); round = (round + 1) % 19) {
      std::fill(std::begin(table), std::end(table), round);
      manager.WriteAssignments(table);
      std::this_thread::yield();
    }
  });
  int filesChecked = 0;
  std::string fault;
  // Bounded: enough files to see overlaps, or give up after a generous while.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (fault.empty() && filesChecked < 100 && std::chrono::steady_clock::now() < deadline) {
    // A failed flush, or no file yet, is retried at once without counting, so only written files
    // count towards the 100.
    if (!manager.FlushPendingWrites() || !std::filesystem::exists(Custom())) continue;
    const TBytes file = ReadBytes(Custom());
    if (file.size() != 543U) fault = "file of " + std::to_string(file.size()) + " bytes";
    // Each entry's lowest byte, starting at 35 with a stride of 4, must equal the first entry's
    // byte at 31; any difference means two tables were mixed.
    for (std::size_t offset = 35; fault.empty() && offset < file.size(); offset += 4)
      if (file[offset] != file[31]) fault = "mixed tables at byte " + std::to_string(offset);
    ++filesChecked;
  }
  stop = true;
  audio.join();
  EXPECT_EQ(fault, "");
  // Reaching 100 proves the check ran on enough files instead of ending at the 10-second deadline.
  EXPECT_EQ(filesChecked, 100);
}

// The handler's learn, unlearn and reset, with the real assignment files underneath.
class TLearnThroughFilesTest : public TAssignmentFilesTest {
 protected:
  // Points to the store while the handler owns it, so it is only valid until the handler is
  // destroyed.
  TMidiLearnFileManager* FStore = nullptr;

  std::unique_ptr<TMidiHandler> MakeHandler() {
    auto store = std::make_unique<TMidiLearnFileManager>();
    FStore = store.get();
    // Ownership moves into the handler; FStore is kept so tests can flush the very store the
    // handler writes to.
    return std::make_unique<TMidiHandler>(std::move(store));
  }
};

TEST_F(TLearnThroughFilesTest, LearntControllerReachesTheCustomFileAndResetRestoresTheFactory) {
  WriteBytes(Factory(), AssignmentFile(TableWith({{16, 1}})));
  auto handler = MakeHandler();
  EXPECT_EQ(handler->Assignment(16), 1);

  handler->SetLearnState(TMidiHandler::LearnOn);
  handler->SetLearnTarget(2);
  // In learn mode the controller that moves is bound to the learn target, and the whole table,
  // with the factory's 16 → 1 binding, is written to the custom file.
  handler->ControlChange(7, 100);
  EXPECT_EQ(handler->Assignment(7), 2);
  EXPECT_TRUE(FStore->FlushPendingWrites());
  EXPECT_EQ(ReadBytes(Custom()), AssignmentFile(TableWith({{16, 1}, {7, 2}})));

  handler->SetLearnState(TMidiHandler::UnlearnOn);
  // In unlearn mode moving controller 16 removes its binding, leaving only 7 → 2 in the file.
  handler->ControlChange(16, 5);
  EXPECT_TRUE(FStore->FlushPendingWrites());
  EXPECT_EQ(ReadBytes(Custom()), AssignmentFile(TableWith({{7, 2}})));

  FDialogs.Answers = {TQuestionAnswer::Cancel};
  // Cancel keeps the custom file and reloads it; binding 16 stays gone, because the custom file no
  // longer has it.
  handler->ResetAssignments();
  EXPECT_EQ(handler->Assignment(7), 2) << "Cancel reloads the custom file";
  EXPECT_EQ(handler->Assignment(16), -1);

  FDialogs.Answers = {TQuestionAnswer::Yes};
  // Yes deletes the custom file and reloads the factory table, so 7 is unbound and 16 → 1 returns.
  handler->ResetAssignments();
  EXPECT_EQ(handler->Assignment(7), -1);
  EXPECT_EQ(handler->Assignment(16), 1) << "Yes brings the factory table back";
  EXPECT_FALSE(std::filesystem::exists(Custom()));
  EXPECT_TRUE(FDialogs.Messages.empty());
}

TEST_F(TLearnThroughFilesTest, LearnOnAndOffWithoutControllerChangesNoFile) {
  WriteBytes(Custom(), AssignmentFile(TableWith({{7, 1}})));
  auto handler = MakeHandler();
  // Switching learn on and off without any controller change must not queue a write, so the file
  // stays unchanged after the handler is destroyed.
  handler->SetLearnState(TMidiHandler::LearnOn);
  handler->SetLearnState(TMidiHandler::LearnOff);
  EXPECT_FALSE(FStore->HasPendingWrite());
  handler.reset();
  EXPECT_EQ(ReadBytes(Custom()), AssignmentFile(TableWith({{7, 1}})));
}

}  // namespace
