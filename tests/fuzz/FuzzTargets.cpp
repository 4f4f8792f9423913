/*
 * Writes each fuzz input to a file in one process-wide temporary folder and runs a preset or
 * assignment reader on it. The reader runs with a dialog service that only counts, and the outcome
 * becomes a broken-rule message. Folder() creates that folder on first use, with a Data subfolder
 * and a settings file naming it as install folder, and points ZUL5_SETTINGS_FILE there. Each run
 * installs the counting dialogs before its reader and clears them afterwards. RunPresetReader
 * prefills its destination with a marker so a refusal that wrote anything is caught.
 */
#include "FuzzTargets.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "midi/MidiLearnFileManager.h"
#include "platform/dialogs/DialogService.h"
#include "presets/PresetsFileManager.h"

namespace fuzz {
namespace {

// Counts messages; questions are answered Cancel (the readers ask none).
class TSilentDialogs final : public TDialogService {
 public:
  // Each message is counted, and CheckOutcome compares the count with whether the reader accepted.
  void ShowMessage(const std::string&) override { ++Messages; }
  TQuestionAnswer AskYesCancel(const std::string&) override {
    ++Questions;
    return TQuestionAnswer::Cancel;
  }
  bool ChooseOpenFile(const TFileDialogRequest&, std::string&) override { return false; }
  bool ChooseSaveFile(const TFileDialogRequest&, std::string&) override { return false; }
  // Reports success without opening anything.
  bool OpenDocument(const std::string&, void*) override { return true; }

  int Messages = 0;
  int Questions = 0;
};

// A temporary folder for the whole run, with a Data folder and a settings file naming it as the
// installation folder, removed at exit.
class TFuzzFolder {
 public:
  TFuzzFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zul5-fuzz-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the buffer in place. Without a folder no run can proceed, so
    // failure aborts.
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    FPath = pattern;
    std::filesystem::create_directories(FPath / "Data");
    std::ofstream(FPath / "settings.conf") << "InstallFolder=" << FPath.string() << "\n";
    // Overwrites any existing value, so the readers take their settings from this file.
    setenv("ZUL5_SETTINGS_FILE", (FPath / "settings.conf").c_str(), 1);
  }
  ~TFuzzFolder() {
    std::error_code error;
    // The error_code form keeps a failed removal from throwing out of the destructor at exit.
    std::filesystem::remove_all(FPath, error);
  }
  const std::filesystem::path& Path() const { return FPath; }

 private:
  std::filesystem::path FPath;
};

TFuzzFolder& Folder() {
  // Created on the first call and destroyed at exit, so every run in the process shares it.
  static TFuzzFolder folder;
  return folder;
}

void WriteInput(const std::filesystem::path& File, const std::uint8_t* Data, std::size_t Size) {
  // trunc drops the previous input, so a shorter input never keeps a longer one's tail.
  std::ofstream stream(File, std::ios::binary | std::ios::trunc);
  stream.write(reinterpret_cast<const char*>(Data), static_cast<std::streamsize>(Size));
}

// Questions are checked first. Then an accepted file must have shown no message and a refused one
// exactly one. An empty answer means every rule held.
std::string CheckOutcome(bool Accepted, const TSilentDialogs& Dialogs) {
  if (Dialogs.Questions != 0) return "a reader asked a question";
  if (Accepted && Dialogs.Messages != 0) return "accepted file with a message";
  if (!Accepted && Dialogs.Messages != 1) return "refused file without exactly one message";
  return {};
}

// Reads a program or bank file into a destination filled with a marker byte.
template <std::size_t Size, typename TRead>
std::string RunPresetReader(const std::uint8_t* Data, std::size_t InputSize, TRead Read) {
  const auto file = Folder().Path() / "input";
  WriteInput(file, Data, InputSize);
  TSilentDialogs dialogs;
  SetDialogService(&dialogs);
  TPresetsFileManager manager;
  // Static, so there is one buffer per Size, reused by every run and refilled with the 0xA5 marker
  // before each.
  static std::uint8_t destination[Size];
  std::fill(std::begin(destination), std::end(destination), 0xA5);
  const bool accepted = (manager.*Read)(file.string(), destination);
  SetDialogService(nullptr);
  if (!accepted && std::any_of(std::begin(destination), std::end(destination),
                               [](std::uint8_t Byte) { return Byte != 0xA5; }))
    return "refused file changed the destination";
  return CheckOutcome(accepted, dialogs);
}

}  // namespace

std::string RunProgramReader(const std::uint8_t* Data, std::size_t Size) {
  return RunPresetReader<TPresetsFileManager::kProgramSize>(Data, Size,
                                                            &TPresetsFileManager::ReadProgramFile);
}

std::string RunBankReader(const std::uint8_t* Data, std::size_t Size) {
  return RunPresetReader<TPresetsFileManager::kBankSize>(Data, Size, &TPresetsFileManager::ReadBankFile);
}

std::string RunAssignmentReader(const std::uint8_t* Data, std::size_t Size) {
  WriteInput(Folder().Path() / "Data" / "custom.qvm", Data, Size);
  TSilentDialogs dialogs;
  SetDialogService(&dialogs);
  std::int32_t table[128];
  bool accepted = false;
  {
    TMidiLearnFileManager manager;
    accepted = manager.ReadAssignments(table);
  }
  SetDialogService(nullptr);
  // Checked whether or not the reader accepted.
  for (std::int32_t entry : table)
    if (entry < -1 || entry > 18) return "table entry outside -1..18";
  if (!accepted && std::any_of(std::begin(table), std::end(table), [](std::int32_t Entry) { return Entry != -1; }))
    return "refused file left assignments";
  return CheckOutcome(accepted, dialogs);
}

}  // namespace fuzz
