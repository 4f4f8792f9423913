// Runs the panel's commands (load, save, about, resetting the MIDI assignments) so that their
// dialogs never hold up the host's thread. A command runs at once; when it asks for a dialog,
// it gets the cautious answer (Cancel, no file) and stops before doing anything, and the dialog
// is started without waiting. Once the editor's serve routine finds the dialog answered, the
// command runs again from the start and this time gets the recorded answers in order, up to the
// next question. Every question of these commands comes before anything they change, so the
// command ends exactly as if each dialog had waited for its answer.
//
// Messages a command shows are kept until the command has run to its end, then shown one after
// the other, as are messages that arose while no editor was open. One dialog is up at a time.
// Where the platform has no boxes of its own, messages and questions are drawn in the panel
// (PanelBox), which then takes every press until they are answered. A command started while a
// file dialog is up is not run: a box in the panel says that a dialog is open. A file dialog
// that nothing on the system can show is answered as cancelled, and a box says what to install.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialogs/DialogService.h"

class TDialogCommandRunner {
 public:
  TDialogCommandRunner() = default;
  ~TDialogCommandRunner();
  TDialogCommandRunner(const TDialogCommandRunner&) = delete;
  TDialogCommandRunner& operator=(const TDialogCommandRunner&) = delete;

  static constexpr const char* kDialogOpenText =
      "A file dialog is open. Finish or cancel it before starting another command.";
  static constexpr const char* kNoFileDialogText =
      "To load and save presets, install zenity or kdialog, or a desktop portal.";

  // Puts a message or a question up in the panel; set by the editor. Null: the platform's boxes.
  std::function<std::unique_ptr<TRunningDialog>(const TDialogRequest&)> PanelBox;

  void Run(std::function<void()> Command);
  // From the editor's serve routine: moves the dialog that is up on and starts the next one.
  void Poll();
  bool DialogUp() const { return FRunning != nullptr; }
  // The box saying that a dialog is open is up.
  bool NoticeUp() const { return FNotice != nullptr; }
  // The editor closes: the dialog that is up is ended, the waiting command dropped, and the
  // messages not shown yet go back to the inbox for the next editor.
  void Cancel();

 private:
  class TRecordingService;

  // Runs the waiting command with the answers so far.
  void Execute();
  void StartNext();
  void Finish(const TDialogResult& Result);
  std::unique_ptr<TRunningDialog> Start(const TDialogRequest& Request);
  bool InPanel(const TDialogRequest& Request) const;
  // A command was pressed while a dialog is up.
  void NoteBusy();

  std::function<void()> FCommand;
  std::vector<TDialogResult> FAnswers;  // the command's dialogs answered so far, in order
  std::optional<TDialogRequest> FAsked;   // the dialog the command waits for
  std::deque<std::string> FMessages;      // messages waiting to be shown
  std::unique_ptr<TRunningDialog> FRunning;
  bool FRunningIsMessage = false;
  bool FRunningInPanel = false;
  std::unique_ptr<TRunningDialog> FNotice;  // the box saying that a dialog is open
};
