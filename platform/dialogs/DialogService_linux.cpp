// Linux dialogs. File dialogs: the desktop portal on the session bus first; where it is missing,
// zenity, else kdialog, attached to the host's window; where neither is, the answer says so and
// the editor tells the user what to install. Messages and questions shown without an editor use
// zenity or kdialog; without either, messages go to standard error and questions get the
// cautious answer Cancel. Programs run as child processes with an argument vector (never
// through a shell) when a display is present. Documents open with xdg-open, detached.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/dialogs/DialogService.h"
#include "platform/dialogs/MessageInbox.h"
#include "platform/dialogs/PortalFileDialog_linux.h"

extern char** environ;

namespace {

constexpr const char* kDialogTitle = "ZUL-5";
// A chosen file name is one line; anything longer than this is not a path we can use.
constexpr std::size_t kMaxProgramOutput = 64 * 1024;

std::string Environment(const char* Name) {
  const char* value = std::getenv(Name);
  return value != nullptr ? std::string(value) : std::string();
}

bool HasDisplay() {
  return !Environment("DISPLAY").empty() || !Environment("WAYLAND_DISPLAY").empty();
}

// Full path of an executable found along PATH, or "".
std::string FindInPath(const std::string& Program) {
  std::string path = Environment("PATH");
  if (path.empty()) path = "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= path.size()) {
    auto end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    const std::string dir = path.substr(start, end - start);
    start = end + 1;
    if (dir.empty() || dir.front() != '/') continue;
    const std::string candidate = dir + "/" + Program;
    struct stat info {};
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return {};
}

std::vector<char*> ArgumentPointers(std::vector<std::string>& Arguments) {
  std::vector<char*> pointers;
  pointers.reserve(Arguments.size() + 1);
  for (std::string& argument : Arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Closes a descriptor when it goes out of scope.
class TFileDescriptor {
 public:
  explicit TFileDescriptor(int Descriptor = -1) : FDescriptor(Descriptor) {}
  TFileDescriptor(const TFileDescriptor&) = delete;
  TFileDescriptor& operator=(const TFileDescriptor&) = delete;
  // Hands the descriptor on; it is no longer closed here.
  int Release() {
    const int descriptor = FDescriptor;
    FDescriptor = -1;
    return descriptor;
  }
  ~TFileDescriptor() { Close(); }
  int Get() const { return FDescriptor; }
  void Close() {
    if (FDescriptor >= 0) ::close(FDescriptor);
    FDescriptor = -1;
  }

 private:
  int FDescriptor;
};

class TSpawnActions {
 public:
  TSpawnActions() { FValid = posix_spawn_file_actions_init(&FActions) == 0; }
  TSpawnActions(const TSpawnActions&) = delete;
  TSpawnActions& operator=(const TSpawnActions&) = delete;
  ~TSpawnActions() {
    if (FValid) posix_spawn_file_actions_destroy(&FActions);
  }
  bool Valid() const { return FValid; }
  posix_spawn_file_actions_t* Get() { return &FActions; }

 private:
  posix_spawn_file_actions_t FActions{};
  bool FValid = false;
};

int WaitForExit(pid_t Child) {
  int status = 0;
  while (waitpid(Child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Starts Program with Arguments (Arguments[0] is the program name), standard input and error on
// /dev/null, and answers at once with the child and the read end of its standard output (-1 and
// -1 when it could not start).
std::pair<pid_t, int> SpawnProgram(const std::string& Program, std::vector<std::string> Arguments) {
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return {-1, -1};
  TFileDescriptor readEnd(pipeEnds[0]);
  TFileDescriptor writeEnd(pipeEnds[1]);
  TSpawnActions actions;
  if (!actions.Valid() ||
      posix_spawn_file_actions_addopen(actions.Get(), 0, "/dev/null", O_RDONLY, 0) != 0 ||
      posix_spawn_file_actions_adddup2(actions.Get(), writeEnd.Get(), 1) != 0 ||
      posix_spawn_file_actions_addopen(actions.Get(), 2, "/dev/null", O_WRONLY, 0) != 0)
    return {-1, -1};
  std::vector<char*> argv = ArgumentPointers(Arguments);
  pid_t child = 0;
  if (posix_spawn(&child, Program.c_str(), actions.Get(), nullptr, argv.data(), environ) != 0) return {-1, -1};
  return {child, readEnd.Release()};
}

// Runs Program like SpawnProgram, waits for it and answers its exit status (-1 when it could not
// run). Its standard output is collected into Output, without the trailing line break.
int RunProgram(const std::string& Program, std::vector<std::string> Arguments,
               std::string& Output) {
  Output.clear();
  const auto [child, output] = SpawnProgram(Program, std::move(Arguments));
  if (child < 0) return -1;
  TFileDescriptor readEnd(output);
  char buffer[4096];
  for (;;) {
    const ssize_t count = ::read(readEnd.Get(), buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    if (Output.size() < kMaxProgramOutput) Output.append(buffer, static_cast<std::size_t>(count));
  }
  readEnd.Close();
  const int status = WaitForExit(child);
  while (!Output.empty() && (Output.back() == '\n' || Output.back() == '\r')) Output.pop_back();
  return status;
}

// Starts Program detached from us (its own session, reaped by init), without waiting for it;
// false when it could not be started.
bool StartDetached(const std::string& Program, std::vector<std::string> Arguments) {
  TFileDescriptor devNull(::open("/dev/null", O_RDWR | O_CLOEXEC));
  if (devNull.Get() < 0) return false;
  std::vector<char*> argv = ArgumentPointers(Arguments);
  const char* path = Program.c_str();
  const int nullDescriptor = devNull.Get();

  // Only async-signal-safe calls between fork and exec: the host may run other threads.
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    const pid_t grandchild = fork();
    if (grandchild == 0) {
      setsid();
      dup2(nullDescriptor, 0);
      dup2(nullDescriptor, 1);
      dup2(nullDescriptor, 2);
      execve(path, argv.data(), environ);
      _exit(127);
    }
    _exit(grandchild < 0 ? 1 : 0);
  }
  return WaitForExit(child) == 0;
}

enum class TDialogProgram { None, Zenity, KDialog };

struct TDialogTool {
  TDialogProgram Kind = TDialogProgram::None;
  std::string Path;
};

TDialogTool FindDialogTool() {
  if (!HasDisplay()) return {};
  if (std::string zenity = FindInPath("zenity"); !zenity.empty())
    return {TDialogProgram::Zenity, zenity};
  if (std::string kdialog = FindInPath("kdialog"); !kdialog.empty())
    return {TDialogProgram::KDialog, kdialog};
  return {};
}

// The X11 window id a dialog is attached to, in decimal; "" for none.
std::string WindowId(const void* OwnerWindow) {
  if (OwnerWindow == nullptr) return {};
  return std::to_string(reinterpret_cast<std::uintptr_t>(OwnerWindow));
}

// Whether this zenity takes --attach (3.x does; some later versions dropped it). Asked once per
// program file and remembered.
bool ZenityTakesAttach(const std::string& Zenity) {
  static std::mutex lock;
  static std::map<std::string, bool> known;
  {
    std::lock_guard hold(lock);
    if (const auto found = known.find(Zenity); found != known.end()) return found->second;
  }
  std::string help;
  const bool takes = RunProgram(Zenity, {"zenity", "--help-general"}, help) == 0 &&
                     help.find("--attach") != std::string::npos;
  std::lock_guard hold(lock);
  known[Zenity] = takes;
  return takes;
}

// The name the dialog starts with: the initial folder, and for Save the suggested name in it.
std::string StartName(const TFileDialogRequest& Request, bool Save) {
  const std::string name = Save ? Request.SuggestedName : std::string();
  if (Request.InitialFolder.empty()) return name;
  return Request.InitialFolder + "/" + name;
}

std::vector<std::string> ZenityFileArguments(const std::string& Zenity, const TFileDialogRequest& Request,
                                             bool Save) {
  std::vector<std::string> arguments{"zenity", "--file-selection", "--title=" + Request.Title};
  if (Save) arguments.emplace_back("--save");
  if (const std::string start = StartName(Request, Save); !start.empty()) arguments.push_back("--filename=" + start);
  for (const dialogs::TFilterEntry& entry : dialogs::ParseFilter(Request.Filter))
    arguments.push_back("--file-filter=" + entry.Description + " | " + entry.Pattern);
  if (const std::string window = WindowId(Request.OwnerWindow); !window.empty() && ZenityTakesAttach(Zenity))
    arguments.push_back("--attach=" + window);
  return arguments;
}

std::vector<std::string> KDialogFileArguments(const TFileDialogRequest& Request, bool Save) {
  std::string filter;
  for (const dialogs::TFilterEntry& entry : dialogs::ParseFilter(Request.Filter)) {
    if (!filter.empty()) filter += '\n';
    filter += entry.Pattern + "|" + entry.Description;
  }
  std::vector<std::string> arguments{"kdialog", "--title", Request.Title};
  if (const std::string window = WindowId(Request.OwnerWindow); !window.empty()) {
    arguments.emplace_back("--attach");
    arguments.push_back(window);
  }
  const std::string start = StartName(Request, Save);
  arguments.emplace_back(Save ? "--getsavefilename" : "--getopenfilename");
  arguments.push_back(start.empty() ? std::string(".") : start);
  arguments.push_back(filter);
  return arguments;
}

std::vector<std::string> MessageArguments(const TDialogTool& Tool, const std::string& Text) {
  if (Tool.Kind == TDialogProgram::KDialog) return {"kdialog", "--title", kDialogTitle, "--msgbox", Text};
  return {"zenity", "--info", "--no-markup", std::string("--title=") + kDialogTitle, "--text=" + Text};
}

std::vector<std::string> QuestionArguments(const TDialogTool& Tool, const std::string& Text) {
  if (Tool.Kind == TDialogProgram::KDialog)
    return {"kdialog", "--title", kDialogTitle, "--yes-label", "Yes", "--no-label", "Cancel", "--yesno", Text};
  return {"zenity", "--question", "--no-markup", std::string("--title=") + kDialogTitle, "--ok-label=Yes",
          "--cancel-label=Cancel", "--text=" + Text};
}

std::vector<std::string> DialogArguments(const TDialogTool& Tool, const TDialogRequest& Request) {
  const std::string text = dialogs::WithLineBreaks(Request.Text, "\n");
  const bool zenity = Tool.Kind == TDialogProgram::Zenity;
  switch (Request.Kind) {
    case TDialogKind::Message: return MessageArguments(Tool, text);
    case TDialogKind::Question: return QuestionArguments(Tool, text);
    case TDialogKind::OpenFile:
      return zenity ? ZenityFileArguments(Tool.Path, Request.File, false) : KDialogFileArguments(Request.File, false);
    case TDialogKind::SaveFile:
      return zenity ? ZenityFileArguments(Tool.Path, Request.File, true) : KDialogFileArguments(Request.File, true);
  }
  return {};
}

// A dialog program running as our child. Poll reads what it wrote so far and reaps it once it
// has ended; a dialog still up when this object goes (the editor closed) is ended.
class TChildDialog final : public TRunningDialog {
 public:
  TChildDialog(const TDialogRequest& Request, pid_t Child, int Output)
      : FKind(Request.Kind), FDefaultExtension(Request.File.DefaultExtension), FChild(Child), FOutput(Output) {}
  ~TChildDialog() override {
    if (FChild <= 0) return;
    kill(FChild, SIGTERM);
    WaitForExit(FChild);
  }
  TChildDialog(const TChildDialog&) = delete;
  TChildDialog& operator=(const TChildDialog&) = delete;

  bool Poll(TDialogResult& Result) override {
    ReadAvailable();
    int status = 0;
    const pid_t ended = waitpid(FChild, &status, WNOHANG);
    if (ended == 0) return false;
    FChild = -1;
    ReadAvailable();
    while (!FText.empty() && (FText.back() == '\n' || FText.back() == '\r')) FText.pop_back();
    const bool succeeded = ended > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    Result = {};
    switch (FKind) {
      case TDialogKind::Message: Result.Accepted = true; break;
      case TDialogKind::Question: Result.Accepted = succeeded; break;
      case TDialogKind::OpenFile:
      case TDialogKind::SaveFile:
        Result.Accepted = succeeded && !FText.empty();
        if (!Result.Accepted) break;
        Result.FileName = FKind == TDialogKind::SaveFile
                              ? dialogs::WithDefaultExtension(FText, dialogs::FirstDefaultExtension(FDefaultExtension))
                              : FText;
        break;
    }
    return true;
  }

 private:
  void ReadAvailable() {
    char buffer[4096];
    for (;;) {
      const ssize_t count = ::read(FOutput.Get(), buffer, sizeof buffer);
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) return;
      if (FText.size() < kMaxProgramOutput) FText.append(buffer, static_cast<std::size_t>(count));
    }
  }

  TDialogKind FKind;
  std::string FDefaultExtension;
  pid_t FChild;
  TFileDescriptor FOutput;
  std::string FText;
};

// A dialog that could not be shown: its text goes to standard error and it answers No at once;
// a file dialog says that nothing could show it.
class TUnshownDialog final : public TRunningDialog {
 public:
  explicit TUnshownDialog(TDialogKind Kind) : FKind(Kind) {}
  bool Poll(TDialogResult& Result) override {
    Result = {};
    Result.Accepted = FKind == TDialogKind::Message;
    Result.Unavailable = FKind == TDialogKind::OpenFile || FKind == TDialogKind::SaveFile;
    return true;
  }

 private:
  TDialogKind FKind;
};

// Shows Request with zenity or kdialog, or says that it could not.
std::unique_ptr<TRunningDialog> StartProgramDialog(const TDialogRequest& Request) {
  const TDialogTool tool = FindDialogTool();
  if (tool.Kind != TDialogProgram::None) {
    const auto [child, output] = SpawnProgram(tool.Path, DialogArguments(tool, Request));
    if (child > 0) {
      fcntl(output, F_SETFL, fcntl(output, F_GETFL) | O_NONBLOCK);
      return std::make_unique<TChildDialog>(Request, child, output);
    }
  }
  if (Request.Kind == TDialogKind::Message || Request.Kind == TDialogKind::Question)
    std::fprintf(stderr, "%s: %s\n", kDialogTitle, dialogs::WithLineBreaks(Request.Text, "\n").c_str());
  else
    std::fprintf(stderr, "%s: no file dialog available (a desktop portal, or zenity or kdialog with a display)\n",
                 kDialogTitle);
  return std::make_unique<TUnshownDialog>(Request.Kind);
}

// A file dialog: the portal's while it works, else a program's from the moment the portal
// turns out to be missing or refuses.
class TFileDialogChain final : public TRunningDialog {
 public:
  explicit TFileDialogChain(TDialogRequest Request) : FRequest(std::move(Request)) {
    FPortal = TPortalFileDialog::Start(FRequest.File, FRequest.Kind == TDialogKind::SaveFile);
    if (FPortal == nullptr) FProgram = StartProgramDialog(FRequest);
  }

  bool Poll(TDialogResult& Result) override {
    if (FPortal != nullptr) {
      switch (FPortal->Poll(Result)) {
        case TPortalState::Pending: return false;
        case TPortalState::Answered: return true;
        case TPortalState::Failed:
          FPortal.reset();
          FProgram = StartProgramDialog(FRequest);
          break;
      }
    }
    return FProgram->Poll(Result);
  }

 private:
  TDialogRequest FRequest;
  std::unique_ptr<TPortalFileDialog> FPortal;
  std::unique_ptr<TRunningDialog> FProgram;
};

class TLinuxDialogService final : public TDialogService {
 public:
  // Never waits: an open editor shows the message with Start; without one it goes to standard
  // error and waits for the next editor.
  void ShowMessage(const std::string& Text) override { message_inbox::Post(dialogs::WithLineBreaks(Text, "\n")); }

  std::unique_ptr<TRunningDialog> Start(const TDialogRequest& Request) override {
    if (Request.Kind == TDialogKind::OpenFile || Request.Kind == TDialogKind::SaveFile)
      return std::make_unique<TFileDialogChain>(Request);
    return StartProgramDialog(Request);
  }

  // An editor draws its own boxes: a program's box may open behind the host's window.
  bool HasOwnBoxes() const override { return false; }

  TQuestionAnswer AskYesCancel(const std::string& Text) override {
    const std::string text = dialogs::WithLineBreaks(Text, "\n");
    const TDialogTool tool = FindDialogTool();
    std::string output;
    int status = -1;
    if (tool.Kind == TDialogProgram::Zenity)
      status = RunProgram(tool.Path,
                          {"zenity", "--question", "--no-markup",
                           std::string("--title=") + kDialogTitle, "--ok-label=Yes",
                           "--cancel-label=Cancel", "--text=" + text},
                          output);
    else if (tool.Kind == TDialogProgram::KDialog)
      status = RunProgram(tool.Path,
                          {"kdialog", "--title", kDialogTitle, "--yes-label", "Yes", "--no-label",
                           "Cancel", "--yesno", text},
                          output);
    else
      std::fprintf(stderr, "%s: %s\n(no dialog available: answered Cancel)\n", kDialogTitle,
                   text.c_str());
    return status == 0 ? TQuestionAnswer::Yes : TQuestionAnswer::Cancel;
  }

  bool ChooseOpenFile(const TFileDialogRequest& Request, std::string& FileName) override {
    return ChooseFile(Request, false, FileName);
  }

  bool ChooseSaveFile(const TFileDialogRequest& Request, std::string& FileName) override {
    if (!ChooseFile(Request, true, FileName)) return false;
    FileName = dialogs::WithDefaultExtension(
        FileName, dialogs::FirstDefaultExtension(Request.DefaultExtension));
    return true;
  }

  bool OpenDocument(const std::string& Path, void* /*OwnerWindow*/) override {
    if (Path.empty()) return false;
    const std::string opener = FindInPath("xdg-open");
    return !opener.empty() && StartDetached(opener, {"xdg-open", Path});
  }

 private:
  static bool ChooseFile(const TFileDialogRequest& Request, bool Save, std::string& FileName) {
    const TDialogTool tool = FindDialogTool();
    if (tool.Kind == TDialogProgram::None) {
      std::fprintf(stderr, "%s: no file dialog available (zenity or kdialog with a display)\n",
                   kDialogTitle);
      return false;
    }
    std::string chosen;
    const int status = RunProgram(tool.Path,
                                  tool.Kind == TDialogProgram::Zenity
                                      ? ZenityFileArguments(tool.Path, Request, Save)
                                      : KDialogFileArguments(Request, Save),
                                  chosen);
    if (status != 0 || chosen.empty()) return false;
    FileName = chosen;
    return true;
  }
};

}  // namespace

TDialogService& PlatformDialogService() {
  static TLinuxDialogService service;
  return service;
}
