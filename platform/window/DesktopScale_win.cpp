// The desktop's scale on Windows: the DPI of the host's window, which follows the monitor it is
// on for a host that is aware of monitors' DPI (GetDpiForWindow, Windows 10 1607 on, looked up
// at run time), else the screen's DPI (96 is 100 %).
#include <windows.h>

#include "platform/window/PanelWindow.h"

int DesktopScalePercent(void* Parent) {
  constexpr int kBaseDpi = 96;
  using TGetDpiForWindow = UINT(WINAPI*)(HWND);
  UINT dpi = 0;
  if (HMODULE user = GetModuleHandleA("user32.dll"); user != nullptr && Parent != nullptr) {
    const auto getDpi = reinterpret_cast<TGetDpiForWindow>(reinterpret_cast<void*>(GetProcAddress(user, "GetDpiForWindow")));
    if (getDpi != nullptr) dpi = getDpi(static_cast<HWND>(Parent));
  }
  if (dpi == 0) {
    HDC screen = GetDC(nullptr);
    dpi = static_cast<UINT>(GetDeviceCaps(screen, LOGPIXELSX));
    ReleaseDC(nullptr, screen);
  }
  return dpi > 0 ? MulDiv(static_cast<int>(dpi), 100, kBaseDpi) : 100;
}
