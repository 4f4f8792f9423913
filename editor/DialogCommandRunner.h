// Runs the panel's commands (load, save, about, resetting the MIDI assignments) so that their
// dialogs never hold up the host's thread. A command runs at once; when it asks for a dialog,
// it gets the cautious answer (Cancel, no file) and stops before doing anything, and the dialog
// is started without waiting. Once the editor's serve routine finds the dialog answered, the
// command runs again from the start and this time gets the recorded answers in order, up to the
// next question. Every question of these commands comes before anything they change, so the
// command ends exactly as if each dialog had waited for its answer.
//
// Messages a command shows are kept until the command has run to its end, then shown one after
// the other, as are messages that arose while no editor was open. One dialog is up at a time;
// a command started while one is up is ignored, as a modal dialog would have kept the click off
// the panel.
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

  void Run(std::function<void()> Command);
  // From the editor's serve routine: moves the dialog that is up on and starts the next one.
  void Poll();
  bool DialogUp() const { return FRunning != nullptr; }
  // The editor closes: the dialog that is up is ended, the waiting command dropped, and the
  // messages not shown yet go back to the inbox for the next editor.
  void Cancel();

 private:
  class TRecordingService;

  // Runs the waiting command with the answers so far.
  void Execute();
  void StartNext();
  void Finish(const TDialogResult& Result);

  std::function<void()> FCommand;
  std::vector<TDialogResult> FAnswers;  // the command's dialogs answered so far, in order
  std::optional<TDialogRequest> FAsked;   // the dialog the command waits for
  std::deque<std::string> FMessages;      // messages waiting to be shown
  std::unique_ptr<TRunningDialog> FRunning;
  bool FRunningIsMessage = false;
};
