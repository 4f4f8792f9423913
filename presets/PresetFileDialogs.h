// The panel's Load, Save and Manual commands up to the point where a file operation of the
// plug-in takes over: the two preset dialogs with their initial folder, the choice between
// program and bank by extension, and the opening of the manual.
#pragma once

#include <string>

#include "platform/dialogs/DialogService.h"

enum class TPresetFileKind { None, Program, Bank };

// ".qvp" -> Program, ".qvb" -> Bank (case-sensitive, the extension of the last path component);
// anything else -> None.
TPresetFileKind PresetFileKind(const std::string& FileName);

// The open and save dialogs of one panel. Each keeps the initial folder it was last given.
class TPresetFileDialogs {
 public:
  TPresetFileDialogs();

  // Sets the dialog's initial folder to PresetDir when the settings could be opened (even when
  // the value is empty), then shows it. False when the user cancelled.
  bool ChooseFileToLoad(void* OwnerWindow, std::string& FileName);
  bool ChooseFileToSave(void* OwnerWindow, std::string& FileName);
  // The save dialog offers ProgramName as a program file name: characters a file name cannot
  // hold become "_", and nothing is offered for an empty name.
  void SuggestName(const std::string& ProgramName);

  const TFileDialogRequest& OpenPresets() const { return FOpenPresets; }
  const TFileDialogRequest& SavePresets() const { return FSavePresets; }

 private:
  TFileDialogRequest FOpenPresets;
  TFileDialogRequest FSavePresets;
};

// What the Manual command says when it cannot show the manual; the manual's path follows.
constexpr const char* kManualMissingText = "The manual is not where this installation names it:";
constexpr const char* kManualNotOpenedText =
    "Nothing on this system opens the manual (on Linux, install xdg-utils). Open it by hand:";

// Opens the document named by the Manual setting; does nothing when the value is empty. A file
// that is not there, or one the desktop cannot open, is said in a message with its path.
void OpenManual(void* OwnerWindow);
