// Test helpers for the files and dialogs: a scripted dialog service, a temporary folder,
// scoped environment variables that keep every settings lookup inside that folder, and
// whole-file byte helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/dialogs/DialogService.h"

namespace testsupport {

using TBytes = std::vector<std::uint8_t>;

// Answers questions and file dialogs from a script and records everything it is asked.
// Installs itself as the dialog service for its lifetime.
class TScriptedDialogs final : public TDialogService {
 public:
  TScriptedDialogs() { SetDialogService(this); }
  ~TScriptedDialogs() override { SetDialogService(nullptr); }
  TScriptedDialogs(const TScriptedDialogs&) = delete;
  TScriptedDialogs& operator=(const TScriptedDialogs&) = delete;

  void ShowMessage(const std::string& Text) override { Messages.push_back(Text); }

  TQuestionAnswer AskYesCancel(const std::string& Text) override {
    Questions.push_back(Text);
    if (Answers.empty()) {
      ADD_FAILURE() << "unexpected question: " << Text;
      return TQuestionAnswer::Cancel;
    }
    const TQuestionAnswer answer = Answers.front();
    Answers.pop_front();
    return answer;
  }

  bool ChooseOpenFile(const TFileDialogRequest& Request, std::string& FileName) override {
    return Choose(Request, FileName);
  }
  bool ChooseSaveFile(const TFileDialogRequest& Request, std::string& FileName) override {
    return Choose(Request, FileName);
  }
  bool OpenDocument(const std::string& Path, void* /*OwnerWindow*/) override {
    OpenedDocuments.push_back(Path);
    return DocumentsOpen;
  }
  // Whether the desktop can open documents.
  bool DocumentsOpen = true;

  std::vector<std::string> Messages;
  std::vector<std::string> Questions;
  std::deque<TQuestionAnswer> Answers;
  // nullopt = the user cancels the dialog.
  std::deque<std::optional<std::string>> FileChoices;
  std::vector<TFileDialogRequest> FileRequests;
  std::vector<std::string> OpenedDocuments;

 private:
  bool Choose(const TFileDialogRequest& Request, std::string& FileName) {
    FileRequests.push_back(Request);
    if (FileChoices.empty() || !FileChoices.front()) {
      if (!FileChoices.empty()) FileChoices.pop_front();
      return false;
    }
    FileName = *FileChoices.front();
    FileChoices.pop_front();
    return true;
  }
};

// A fresh folder below the system's temporary folder, removed with everything in it.
class TTempFolder {
 public:
  TTempFolder() {
    std::random_device random;
    const auto base = std::filesystem::temp_directory_path();
    for (;;) {
      FPath = base / ("zul5-test-" + std::to_string(random()) + std::to_string(random()));
      if (std::filesystem::create_directory(FPath)) break;
    }
  }
  ~TTempFolder() {
    std::error_code error;
    std::filesystem::remove_all(FPath, error);
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  const std::filesystem::path& Path() const { return FPath; }
  std::string File(const std::string& Name) const { return (FPath / Name).string(); }

 private:
  std::filesystem::path FPath;
};

// Sets (or with nullopt unsets) an environment variable and restores it afterwards.
class TScopedEnvironment {
 public:
  TScopedEnvironment(std::string Name, const std::optional<std::string>& Value)
      : FName(std::move(Name)) {
    if (const char* old = std::getenv(FName.c_str())) FOld = old;
    Set(Value);
  }
  ~TScopedEnvironment() { Set(FOld); }
  TScopedEnvironment(const TScopedEnvironment&) = delete;
  TScopedEnvironment& operator=(const TScopedEnvironment&) = delete;

 private:
  void Set(const std::optional<std::string>& Value) {
    if (Value)
      setenv(FName.c_str(), Value->c_str(), 1);
    else
      unsetenv(FName.c_str());
  }
  std::string FName;
  std::optional<std::string> FOld;
};

// Points every settings lookup (override file, XDG home, XDG dirs, HOME) into Folder, so that
// no test reads the real configuration folders.
class TIsolatedSettings {
 public:
  explicit TIsolatedSettings(const std::filesystem::path& Folder)
      : FOverride("ZUL5_SETTINGS_FILE", (Folder / "settings.conf").string()),
        FConfigHome("XDG_CONFIG_HOME", (Folder / "config-home").string()),
        FConfigDirs("XDG_CONFIG_DIRS", (Folder / "config-dirs").string()),
        FHome("HOME", (Folder / "home").string()) {}

  // Writes the settings file that ZUL5_SETTINGS_FILE names.
  static void WriteSettingsFile(const std::filesystem::path& Folder, const std::string& Text) {
    std::ofstream(Folder / "settings.conf", std::ios::binary) << Text;
  }

 private:
  TScopedEnvironment FOverride;
  TScopedEnvironment FConfigHome;
  TScopedEnvironment FConfigDirs;
  TScopedEnvironment FHome;
};

inline TBytes ReadBytes(const std::string& FileName) {
  std::ifstream file(FileName, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& FileName, const TBytes& Bytes) {
  std::ofstream file(FileName, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
}

// Pseudo-random bytes, the same for the same seed.
inline TBytes RandomBytes(std::size_t Count, unsigned Seed) {
  std::mt19937 random(Seed);
  TBytes bytes(Count);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
  return bytes;
}

}  // namespace testsupport
