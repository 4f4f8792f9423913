// Windows dialogs: message boxes, the common open and save dialogs and the shell's "open" verb.
//
// The Yes/Cancel question uses a task dialog with exactly the buttons Yes and Cancel and the
// information icon when comctl32 offers TaskDialog (version 6); otherwise it falls back to a
// message box with Yes and No (MB_YESNO | MB_ICONINFORMATION), where only Yes counts as Yes.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <commdlg.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "platform/dialogs/DialogService.h"

namespace {

constexpr const char* kDialogTitle = "ZUL-5";
constexpr DWORD kFileNameCapacity = 4096;

// TaskDialog as comctl32 version 6 exports it; declared here because it is looked up at run
// time (a plug-in cannot rely on the host having activated version 6).
using TTaskDialogFunction = HRESULT(WINAPI*)(HWND, HINSTANCE, PCWSTR, PCWSTR, PCWSTR, int, PCWSTR,
                                             int*);
constexpr int kTaskDialogYesButton = 0x0002;     // TDCBF_YES_BUTTON
constexpr int kTaskDialogCancelButton = 0x0008;  // TDCBF_CANCEL_BUTTON
const PCWSTR kTaskDialogInformationIcon = MAKEINTRESOURCEW(-3);  // TD_INFORMATION_ICON

std::wstring Widen(const std::string& Text) {
  if (Text.empty()) return {};
  const int length = MultiByteToWideChar(CP_ACP, 0, Text.c_str(), -1, nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, Text.c_str(), -1, wide.data(), length);
  wide.resize(static_cast<std::size_t>(length - 1));
  return wide;
}

// Answers IDYES or IDCANCEL, or 0 when no task dialog is available.
int AskWithTaskDialog(const std::string& Text) {
  HMODULE library = LoadLibraryA("comctl32.dll");
  if (library == nullptr) return 0;
  int button = 0;
  const auto taskDialog =
      reinterpret_cast<TTaskDialogFunction>(reinterpret_cast<void*>(GetProcAddress(library, "TaskDialog")));
  if (taskDialog != nullptr) {
    const std::wstring title = Widen(kDialogTitle);
    const std::wstring content = Widen(Text);
    if (FAILED(taskDialog(nullptr, nullptr, title.c_str(), nullptr, content.c_str(),
                          kTaskDialogYesButton | kTaskDialogCancelButton,
                          kTaskDialogInformationIcon, &button)))
      button = 0;
  }
  FreeLibrary(library);
  return button;
}

// "Description|Pattern|..." becomes the double-zero-terminated list the common dialogs expect.
std::vector<char> NativeFilter(const std::string& Filter) {
  std::vector<char> native;
  for (const dialogs::TFilterEntry& entry : dialogs::ParseFilter(Filter)) {
    native.insert(native.end(), entry.Description.begin(), entry.Description.end());
    native.push_back('\0');
    native.insert(native.end(), entry.Pattern.begin(), entry.Pattern.end());
    native.push_back('\0');
  }
  native.push_back('\0');
  native.push_back('\0');
  return native;
}

bool RunFileDialog(const TFileDialogRequest& Request, bool Save, std::string& FileName) {
  std::vector<char> filter = NativeFilter(Request.Filter);
  std::vector<char> file(kFileNameCapacity, '\0');
  // The save dialog appends the extension of the selected filter entry, or this one, to a
  // name typed without extension.
  const std::string defaultExtension = dialogs::FirstDefaultExtension(Request.DefaultExtension);

  OPENFILENAMEA dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = static_cast<HWND>(Request.OwnerWindow);
  dialog.lpstrFilter = filter.data();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = kFileNameCapacity;
  dialog.lpstrTitle = Request.Title.c_str();
  dialog.lpstrInitialDir = Request.InitialFolder.empty() ? nullptr : Request.InitialFolder.c_str();
  dialog.lpstrDefExt = defaultExtension.empty() ? nullptr : defaultExtension.c_str();
  // The host's current folder is left alone; the file writer asks its own overwrite question.
  dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR;

  const BOOL chosen = Save ? GetSaveFileNameA(&dialog) : GetOpenFileNameA(&dialog);
  if (!chosen) return false;
  FileName = file.data();
  return !FileName.empty();
}

class TWindowsDialogService final : public TDialogService {
 public:
  void ShowMessage(const std::string& Text) override {
    const std::string text = dialogs::WithLineBreaks(Text, "\r\n");
    MessageBoxA(nullptr, text.c_str(), kDialogTitle, MB_OK | MB_TASKMODAL | MB_SETFOREGROUND);
  }

  TQuestionAnswer AskYesCancel(const std::string& Text) override {
    const std::string text = dialogs::WithLineBreaks(Text, "\r\n");
    int answer = AskWithTaskDialog(text);
    if (answer == 0)
      answer = MessageBoxA(nullptr, text.c_str(), kDialogTitle,
                           MB_YESNO | MB_ICONINFORMATION | MB_TASKMODAL | MB_SETFOREGROUND);
    return answer == IDYES ? TQuestionAnswer::Yes : TQuestionAnswer::Cancel;
  }

  bool ChooseOpenFile(const TFileDialogRequest& Request, std::string& FileName) override {
    return RunFileDialog(Request, false, FileName);
  }

  bool ChooseSaveFile(const TFileDialogRequest& Request, std::string& FileName) override {
    return RunFileDialog(Request, true, FileName);
  }

  bool OpenDocument(const std::string& Path, void* OwnerWindow) override {
    if (Path.empty()) return false;
    // ShellExecute's result is a number above 32 on success.
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteA(static_cast<HWND>(OwnerWindow), "open", Path.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    return result > 32;
  }
};

}  // namespace

TDialogService& PlatformDialogService() {
  static TWindowsDialogService service;
  return service;
}
