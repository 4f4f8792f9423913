// Message boxes, questions, file dialogs and the opening of documents.
//
// All user interaction of the plug-in goes through one TDialogService, reached with Dialogs().
// The platform implementation is used unless a test (or a batch tool) installs another with
// SetDialogService. None of these calls may be made on the audio thread: they block until the
// user answers.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum class TQuestionAnswer { Yes, Cancel };

struct TFileDialogRequest {
  std::string Title;
  // Pairs of description and pattern separated by vertical bars, for example
  // "Program (*.qvp)|*.qvp|Bank (*.qvb)|*.qvb".
  std::string Filter;
  // Folder the dialog opens in; empty lets the platform choose.
  std::string InitialFolder;
  // Default extension text, for example "*.qvp|*.qvb"; the first extension in it is the one the
  // save dialog adds to a name typed without extension. Empty: none.
  std::string DefaultExtension;
  // The name the save dialog offers, without folder; empty: none.
  std::string SuggestedName;
  // Native window that owns the dialog (HWND on Windows, the X11 window id on Linux); may be null.
  void* OwnerWindow = nullptr;
};

// One dialog to run without waiting for it.
enum class TDialogKind { Message, Question, OpenFile, SaveFile };

struct TDialogRequest {
  TDialogKind Kind = TDialogKind::Message;
  std::string Text;          // message and question
  TFileDialogRequest File;   // open and save
};

struct TDialogResult {
  bool Accepted = false;  // Yes, OK, or a file was chosen
  std::string FileName;
  // No dialog could be shown at all (nothing on the system to show it with); not accepted.
  bool Unavailable = false;
};

// A dialog that is up; Poll answers true once the user has answered, with the answer in Result.
class TRunningDialog {
 public:
  virtual ~TRunningDialog() = default;
  virtual bool Poll(TDialogResult& Result) = 0;
};

class TDialogService {
 public:
  virtual ~TDialogService() = default;

  // A plain message with an OK button. Line breaks may be written as "\r", "\n" or "\r\n".
  virtual void ShowMessage(const std::string& Text) = 0;
  // A question of the information kind with the buttons Yes and Cancel.
  virtual TQuestionAnswer AskYesCancel(const std::string& Text) = 0;
  // The open and save dialogs: true with the chosen name, false when the user cancelled.
  virtual bool ChooseOpenFile(const TFileDialogRequest& Request, std::string& FileName) = 0;
  virtual bool ChooseSaveFile(const TFileDialogRequest& Request, std::string& FileName) = 0;
  // Asks the desktop to open a document (any file it knows how to open). False when nothing on
  // the system could be asked to; whether the document then opened is not known.
  virtual bool OpenDocument(const std::string& Path, void* OwnerWindow) = 0;
  // False where the platform has no message boxes of its own that stay above the host, so that
  // an editor draws them itself.
  virtual bool HasOwnBoxes() const { return true; }
  // Shows Request without waiting for the answer. This version runs the waiting call at once and
  // has its answer ready for the first Poll; the Linux service runs a child process instead.
  virtual std::unique_ptr<TRunningDialog> Start(const TDialogRequest& Request);
};

// The service in use: the one installed with SetDialogService, else the platform's.
TDialogService& Dialogs();
// Installs a service (not owned); nullptr goes back to the platform's.
void SetDialogService(TDialogService* Service);

// Routes the calling thread's dialogs to Service for the lifetime of this object (the editor does
// this while a panel command runs), ahead of any installed service.
class TThreadDialogService {
 public:
  explicit TThreadDialogService(TDialogService& Service);
  ~TThreadDialogService();
  TThreadDialogService(const TThreadDialogService&) = delete;
  TThreadDialogService& operator=(const TThreadDialogService&) = delete;

 private:
  TDialogService* FPrevious;
};
// The platform implementation (Windows dialogs, or zenity/kdialog on Linux).
TDialogService& PlatformDialogService();

namespace dialogs {

// Replaces every line break ("\r\n", "\r" or "\n") by LineBreak.
std::string WithLineBreaks(std::string_view Text, std::string_view LineBreak);

struct TFilterEntry {
  std::string Description;
  std::string Pattern;
};
// Splits "Description|Pattern|Description|Pattern"; a description without pattern is dropped.
std::vector<TFilterEntry> ParseFilter(std::string_view Filter);

// The first extension named in a default-extension text, without "*." or ".":
// "*.qvp|*.qvb" -> "qvp".
std::string FirstDefaultExtension(std::string_view DefaultExtension);

// FileName with "." + Extension appended when its last path component has no extension.
std::string WithDefaultExtension(const std::string& FileName, std::string_view Extension);

// A chosen save name completed with an extension: the one of the filter entry FilterIndex
// (0-based) of Request's filter when the dialog reported it, else the default extension.
std::string SaveNameWithExtension(const std::string& FileName, const TFileDialogRequest& Request, int FilterIndex);

}  // namespace dialogs
