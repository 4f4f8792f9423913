// The dialog service's Windows dialogs, shown for real and answered from a second thread: the
// message box with OK, the question with Yes and Cancel, and the panel's open and save dialogs
// (title, filter entries, initial folder from PresetDir, default extension).
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <dlgs.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/dialogs/DialogService.h"
#include "presets/PresetFileDialogs.h"
#include "windows/CheckSupport.h"
#include "windows/DialogCheck.h"

namespace {

constexpr auto kDialogWait = std::chrono::seconds(20);

// The top-level dialog of this process with Title, waited for.
HWND WaitForDialog(const char* Title) {
  const auto deadline = std::chrono::steady_clock::now() + kDialogWait;
  while (std::chrono::steady_clock::now() < deadline) {
    if (HWND window = FindWindowA("#32770", Title)) {
      DWORD process = 0;
      GetWindowThreadProcessId(window, &process);
      if (process == GetCurrentProcessId() && IsWindowVisible(window)) return window;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return nullptr;
}

std::string WindowText(HWND Window) {
  char text[1024] = {};
  GetWindowTextA(Window, text, sizeof text);
  return text;
}

// The ids of the push buttons of a dialog that a user can see.
std::vector<int> VisibleButtons(HWND Dialog) {
  std::vector<int> ids;
  for (HWND child = GetWindow(Dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    char className[32] = {};
    GetClassNameA(child, className, sizeof className);
    if (lstrcmpiA(className, "Button") == 0 && IsWindowVisible(child)) ids.push_back(GetDlgCtrlID(child));
  }
  return ids;
}

// Cancels one dialog window of this process (an EnumWindows callback: the system's calling
// convention, which a lambda does not have on 32-bit Windows).
BOOL CALLBACK CancelIfOwnDialog(HWND window, LPARAM) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  char className[16] = {};
  GetClassNameA(window, className, sizeof className);
  if (process == GetCurrentProcessId() && lstrcmpA(className, "#32770") == 0) {
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    PostMessageA(window, WM_CLOSE, 0, 0);
  }
  return TRUE;
}

// Cancels every dialog window of this process, so that a dialog the check did not expect
// cannot keep the program waiting for a user.
void CancelOwnDialogs() { EnumWindows(&CancelIfOwnDialog, 0); }

// Whether the dialog shows an icon: a visible icon control that holds an icon.
bool ShowsIcon(HWND Dialog) {
  for (HWND child = GetWindow(Dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    char className[32] = {};
    GetClassNameA(child, className, sizeof className);
    const auto style = static_cast<DWORD>(GetWindowLongPtrA(child, GWL_STYLE));
    if (lstrcmpiA(className, "Static") == 0 && IsWindowVisible(child) && (style & SS_TYPEMASK) == SS_ICON &&
        SendMessageA(child, STM_GETICON, 0, 0) != 0)
      return true;
  }
  return false;
}

// Runs Show on this thread while Answer, on a second thread, waits for the dialog called Title
// and deals with it. When no such dialog appears, whatever dialog did appear is cancelled.
template <typename TShow>
void WithAnswer(const char* Title, const std::function<void(HWND)>& Answer, TShow Show) {
  std::thread answering([&] {
    HWND dialog = WaitForDialog(Title);
    CHECK(dialog != nullptr, std::string("no dialog titled '") + Title + "' appeared");
    if (dialog != nullptr)
      Answer(dialog);
    else
      CancelOwnDialogs();
  });
  Show();
  answering.join();
}

void Press(HWND Dialog, int Button) { PostMessageA(Dialog, WM_COMMAND, MAKEWPARAM(Button, BN_CLICKED), 0); }

void CheckMessageBox() {
  WithAnswer("ZUL-5", [](HWND dialog) {
    const std::vector<int> buttons = VisibleButtons(dialog);
    CHECK(buttons == std::vector<int>{IDOK}, "the message box must have OK as its only button");
    CHECK(!ShowsIcon(dialog), "the message box must be a plain one, without icon");
    CHECK(WindowText(GetDlgItem(dialog, 0xFFFF)) == "Line one\r\nLine two",
          "message text: '" + WindowText(GetDlgItem(dialog, 0xFFFF)) + "'");
    Press(dialog, IDOK);
  }, [] { Dialogs().ShowMessage("Line one\nLine two"); });
}

void CheckQuestion() {
  for (const int pressed : {IDYES, IDCANCEL}) {
    TQuestionAnswer answer = TQuestionAnswer::Yes;
    WithAnswer("ZUL-5", [pressed](HWND dialog) {
      std::vector<int> buttons = VisibleButtons(dialog);
      std::sort(buttons.begin(), buttons.end());
      CHECK((buttons == std::vector<int>{IDCANCEL, IDYES}), "the question must offer exactly Yes and Cancel");
      CHECK(ShowsIcon(dialog), "the question must show the information icon");
      Press(dialog, pressed);
    }, [&] { answer = Dialogs().AskYesCancel("Overwrite?"); });
    CHECK(answer == (pressed == IDYES ? TQuestionAnswer::Yes : TQuestionAnswer::Cancel),
          pressed == IDYES ? "Yes was not answered as Yes" : "Cancel was not answered as Cancel");
  }
}

std::vector<std::string> ComboItems(HWND Combo) {
  std::vector<std::string> items;
  const auto count = SendMessageA(Combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    char text[256] = {};
    SendMessageA(Combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    items.emplace_back(text);
  }
  return items;
}

// Checks the filter entries, types Typed as the file name and presses OK.
std::function<void(HWND)> TypeName(const std::string& Typed) {
  return [Typed](HWND dialog) {
    const std::vector<std::string> filter = ComboItems(GetDlgItem(dialog, cmb1));
    CHECK((filter == std::vector<std::string>{"Program (*.qvp)", "Bank (*.qvb)"}), "file dialog filter entries");
    // The name field is an edit (edt1) or, in the explorer layout, a combo box (cmb13).
    HWND name = GetDlgItem(dialog, cmb13);
    if (name == nullptr) name = GetDlgItem(dialog, edt1);
    CHECK(name != nullptr, "file dialog has no name field");
    SetWindowTextA(name, Typed.c_str());
    Press(dialog, IDOK);
  };
}

void CheckFileDialogs(const std::filesystem::path& PresetDir) {
  TPresetFileDialogs dialogs;
  std::string chosen;
  bool accepted = false;
  WithAnswer("Open Program or Bank", TypeName("Bank One.qvb"),
             [&] { accepted = dialogs.ChooseFileToLoad(nullptr, chosen); });
  CHECK(accepted && std::filesystem::path(chosen) == PresetDir / "Bank One.qvb",
        "open dialog answered '" + chosen + "', not the name typed in PresetDir");

  accepted = false;
  WithAnswer("Save Program or Bank", TypeName("Typed Without Extension"),
             [&] { accepted = dialogs.ChooseFileToSave(nullptr, chosen); });
  CHECK(accepted && std::filesystem::path(chosen) == PresetDir / "Typed Without Extension.qvp",
        "save dialog answered '" + chosen + "': the default extension .qvp was not added");

  accepted = true;
  WithAnswer("Open Program or Bank", [](HWND dialog) { Press(dialog, IDCANCEL); },
             [&] { accepted = dialogs.ChooseFileToLoad(nullptr, chosen); });
  CHECK(!accepted, "a cancelled open dialog must answer false");
}

}  // namespace

void RunDialogChecks(const std::filesystem::path& scratch) {
  CheckMessageBox();
  CheckQuestion();
  CheckFileDialogs(scratch);
}
