#include "platform/window/WinWindowClass.h"

#include <map>
#include <mutex>
#include <string>

namespace {

std::mutex GClassLock;
std::map<std::wstring, int> GClassUsers;

}  // namespace

HINSTANCE ModuleInstance() {
  // The address of this very function lies in our module, whatever name the host loaded it by.
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ModuleInstance), &module);
  return module;
}

bool TWinClassUse::Acquire(const wchar_t* Name, WNDPROC Procedure) {
  if (FName != nullptr) return true;
  const std::lock_guard lock(GClassLock);
  int& users = GClassUsers[Name];
  if (users == 0) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_DBLCLKS;  // double-clicks come as messages of their own
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = ModuleInstance();
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.lpszClassName = Name;
    // No background brush: every pixel comes from the panel.
    if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
      GClassUsers.erase(Name);
      return false;
    }
  }
  ++users;
  FName = Name;
  return true;
}

void TWinClassUse::Release() {
  if (FName == nullptr) return;
  const std::lock_guard lock(GClassLock);
  if (--GClassUsers[FName] == 0) {
    UnregisterClassW(FName, ModuleInstance());
    GClassUsers.erase(FName);
  }
  FName = nullptr;
}
