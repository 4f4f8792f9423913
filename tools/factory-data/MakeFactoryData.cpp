// Writes the installation data into a folder: Data/factory.qvm (the factory controller
// bindings), Presets/NN Name.qvp (the 16 factory programs) and Presets/ZUL-5 Factory Bank.qvb,
// all with the plug-in's own writers. Usage: zul5_make_factory_data OUTPUT_FOLDER
#include <cstdio>
#include <filesystem>
#include <string>

#include "midi/MidiLearnFileManager.h"
#include "platform/dialogs/DialogService.h"
#include "presets/PresetsFileManager.h"
#include "tools/factory-data/FactoryAssignments.h"
#include "model/FactoryPrograms.h"

namespace {

// Batch answers: replace files of an earlier run, report problems on standard error.
class TBatchDialogs final : public TDialogService {
 public:
  void ShowMessage(const std::string& Text) override {
    std::fprintf(stderr, "zul5_make_factory_data: %s\n", Text.c_str());
  }
  TQuestionAnswer AskYesCancel(const std::string&) override { return TQuestionAnswer::Yes; }
  bool ChooseOpenFile(const TFileDialogRequest&, std::string&) override { return false; }
  bool ChooseSaveFile(const TFileDialogRequest&, std::string&) override { return false; }
  bool OpenDocument(const std::string&, void*) override { return false; }
};

void FactoryRecordBytes(int Index, std::uint8_t (&Bytes)[kProgramRecordSize]) {
  TProgramRecord record{};  // padding bytes zero
  FillFactoryProgram(record, Index);
  RecordToBytes(record, Bytes);
}

std::string ProgramFileName(int Index) {
  char number[16];
  std::snprintf(number, sizeof number, "%02d ", Index + 1);
  return number + std::string(FactoryProgramNames[Index]) + ".qvp";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  const std::filesystem::path root(argv[1]);
  std::filesystem::create_directories(root / "Data");
  std::filesystem::create_directories(root / "Presets");
  TBatchDialogs dialogs;
  SetDialogService(&dialogs);

  bool complete = true;
  std::int32_t assignments[128];
  FillFactoryAssignments(assignments);
  complete &= WriteAssignmentFile((root / "Data" / "factory.qvm").string(), assignments);

  TPresetsFileManager manager;
  static std::uint8_t bank[kBankRecordsSize];
  for (int i = 0; i < kNumPrograms; ++i) {
    std::uint8_t record[kProgramRecordSize];
    FactoryRecordBytes(i, record);
    std::copy(std::begin(record), std::end(record), bank + i * kProgramRecordSize);
    complete &= manager.WriteProgramFile((root / "Presets" / ProgramFileName(i)).string(), record);
  }
  complete &= manager.WriteBankFile((root / "Presets" / "ZUL-5 Factory Bank.qvb").string(), bank);

  SetDialogService(nullptr);
  return complete ? 0 : 1;
}
