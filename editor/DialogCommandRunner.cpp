#include "editor/DialogCommandRunner.h"

#include <utility>

#include "platform/dialogs/MessageInbox.h"

// Answers a command's dialogs from the recorded answers; the first dialog without one is noted
// and answered cautiously, and so is every dialog after it.
class TDialogCommandRunner::TRecordingService final : public TDialogService {
 public:
  TRecordingService(TDialogService& Real, const std::vector<TDialogResult>& Answers)
      : FReal(Real), FAnswers(Answers) {}

  std::optional<TDialogRequest> Asked;
  std::vector<std::string> Messages;

  void ShowMessage(const std::string& Text) override { Messages.push_back(Text); }
  TQuestionAnswer AskYesCancel(const std::string& Text) override {
    const TDialogResult* answer = Answer({TDialogKind::Question, Text, {}});
    return answer != nullptr && answer->Accepted ? TQuestionAnswer::Yes : TQuestionAnswer::Cancel;
  }
  bool ChooseOpenFile(const TFileDialogRequest& Request, std::string& FileName) override {
    return ChooseFile({TDialogKind::OpenFile, {}, Request}, FileName);
  }
  bool ChooseSaveFile(const TFileDialogRequest& Request, std::string& FileName) override {
    return ChooseFile({TDialogKind::SaveFile, {}, Request}, FileName);
  }
  bool OpenDocument(const std::string& Path, void* OwnerWindow) override { return FReal.OpenDocument(Path, OwnerWindow); }

 private:
  bool ChooseFile(const TDialogRequest& Request, std::string& FileName) {
    const TDialogResult* answer = Answer(Request);
    if (answer == nullptr || !answer->Accepted) return false;
    FileName = answer->FileName;
    return true;
  }
  const TDialogResult* Answer(const TDialogRequest& Request) {
    if (!Asked && FNext < FAnswers.size()) return &FAnswers[FNext++];
    if (!Asked) Asked = Request;
    return nullptr;
  }

  TDialogService& FReal;
  const std::vector<TDialogResult>& FAnswers;
  std::size_t FNext = 0;
};

TDialogCommandRunner::~TDialogCommandRunner() { Cancel(); }

void TDialogCommandRunner::Run(std::function<void()> Command) {
  Poll();  // a dialog answered since the last serve is not up any more
  if (FCommand || FRunning) {
    NoteBusy();
    return;
  }
  FCommand = std::move(Command);
  FAnswers.clear();
  Execute();
  StartNext();
}

void TDialogCommandRunner::Execute() {
  TRecordingService recording(Dialogs(), FAnswers);
  {
    TThreadDialogService scope(recording);
    FCommand();
  }
  FAsked = recording.Asked;
  if (FAsked) return;  // runs again once the dialog has answered
  FCommand = nullptr;
  FAnswers.clear();
  FMessages.insert(FMessages.end(), recording.Messages.begin(), recording.Messages.end());
}

void TDialogCommandRunner::NoteBusy() {
  // A box in the panel keeps every press off the commands; only a dialog outside it can be up.
  if (!PanelBox || FNotice || FRunningInPanel || !FRunning) return;
  FNotice = PanelBox({TDialogKind::Message, kDialogOpenText, {}});
}

bool TDialogCommandRunner::InPanel(const TDialogRequest& Request) const {
  const bool box = Request.Kind == TDialogKind::Message || Request.Kind == TDialogKind::Question;
  return box && PanelBox && !Dialogs().HasOwnBoxes();
}

std::unique_ptr<TRunningDialog> TDialogCommandRunner::Start(const TDialogRequest& Request) {
  FRunningInPanel = InPanel(Request);
  return FRunningInPanel ? PanelBox(Request) : Dialogs().Start(Request);
}

void TDialogCommandRunner::StartNext() {
  // The notice holds the panel's one box until it is answered.
  if (FRunning || FNotice) return;
  if (FAsked) {
    FRunning = Start(*FAsked);
    FRunningIsMessage = false;
    return;
  }
  for (std::string& message : message_inbox::Take()) FMessages.push_back(std::move(message));
  if (FMessages.empty()) return;
  FRunning = Start({TDialogKind::Message, FMessages.front(), {}});
  FMessages.pop_front();
  FRunningIsMessage = true;
}

void TDialogCommandRunner::Poll() {
  if (FNotice) {
    TDialogResult answered;
    if (FNotice->Poll(answered)) FNotice.reset();
  }
  if (FRunning) {
    TDialogResult result;
    if (!FRunning->Poll(result)) return;
    Finish(result);
  }
  StartNext();
}

void TDialogCommandRunner::Finish(const TDialogResult& Result) {
  FRunning.reset();
  FRunningInPanel = false;
  if (FRunningIsMessage) return;
  FAnswers.push_back(Result);
  FAsked.reset();
  Execute();
  if (Result.Unavailable && PanelBox) FMessages.push_front(kNoFileDialogText);
}

void TDialogCommandRunner::Cancel() {
  FNotice.reset();
  FRunning.reset();
  FRunningInPanel = false;
  // Messages not shown yet wait for the next editor.
  for (const std::string& message : FMessages) message_inbox::Post(message);
  FMessages.clear();
  FCommand = nullptr;
  FAnswers.clear();
  FAsked.reset();
}
