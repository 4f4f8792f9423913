/*
 * Fills the two preset dialog requests and hands them to the dialog service. Titles and filters
 * are set once in the constructor. The initial folder from PresetDir and the owner window are set
 * before each showing, and the save name is set by SuggestName. PresetFileKind classifies a chosen
 * name. OpenManual checks the Manual setting's path before asking the desktop to open it.
 */
#include "presets/PresetFileDialogs.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/settings/Settings.h"

namespace {

constexpr const char* kPresetFilter = "Program (*.qvp)|*.qvp|Bank (*.qvb)|*.qvb";

void TakePresetFolder(TFileDialogRequest& Dialog) {
  std::string folder;
  // When ReadSetting fails, the folder from an earlier call stays in the request.
  if (ReadSetting("PresetDir", folder)) Dialog.InitialFolder = folder;
}

}  // namespace

TPresetFileKind PresetFileKind(const std::string& FileName) {
  const auto nameStart = FileName.find_last_of("/\\");
  const auto dot = FileName.rfind('.');
  // A dot before the last separator belongs to a folder name: "dir.v1/name" gives None, and
  // "a.QVP" gives None as well.
  if (dot == std::string::npos || (nameStart != std::string::npos && dot < nameStart))
    return TPresetFileKind::None;
  const std::string extension = FileName.substr(dot);
  if (extension == ".qvp") return TPresetFileKind::Program;
  if (extension == ".qvb") return TPresetFileKind::Bank;
  return TPresetFileKind::None;
}

TPresetFileDialogs::TPresetFileDialogs() {
  FOpenPresets.Title = "Open Program or Bank";
  FOpenPresets.Filter = kPresetFilter;
  FSavePresets.Title = "Save Program or Bank";
  FSavePresets.Filter = kPresetFilter;
  FSavePresets.DefaultExtension = "*.qvp|*.qvb";
}

bool TPresetFileDialogs::ChooseFileToLoad(void* OwnerWindow, std::string& FileName) {
  TakePresetFolder(FOpenPresets);
  FOpenPresets.OwnerWindow = OwnerWindow;
  return Dialogs().ChooseOpenFile(FOpenPresets, FileName);
}

bool TPresetFileDialogs::ChooseFileToSave(void* OwnerWindow, std::string& FileName) {
  TakePresetFolder(FSavePresets);
  FSavePresets.OwnerWindow = OwnerWindow;
  return Dialogs().ChooseSaveFile(FSavePresets, FileName);
}

void TPresetFileDialogs::SuggestName(const std::string& ProgramName) {
  std::string name;
  for (const char c : ProgramName) {
    const bool unsafe = static_cast<unsigned char>(c) < ' ' || std::strchr("/\\:*?\"<>|", c) != nullptr;
    name += unsafe ? '_' : c;
  }
  while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
  while (!name.empty() && (name.front() == ' ' || name.front() == '.')) name.erase(0, 1);
  FSavePresets.SuggestedName = name.empty() ? std::string() : name + ".qvp";
}

void OpenManual(void* OwnerWindow) {
  std::string manual;
  ReadSetting("Manual", manual);
  if (manual.empty()) return;
  std::error_code error;
  // With the error_code overload, a failed check counts as a missing file instead of throwing.
  if (!std::filesystem::exists(std::filesystem::u8path(manual), error)) {
    Dialogs().ShowMessage(std::string(kManualMissingText) + "\n" + manual);
    return;
  }
  if (!Dialogs().OpenDocument(manual, OwnerWindow))
    Dialogs().ShowMessage(std::string(kManualNotOpenedText) + "\n" + manual);
}
