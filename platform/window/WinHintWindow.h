// A tool tip on Windows: a small framed box with one line of text, a child of the panel window
// placed near the pointer and kept inside the panel. It lets the mouse through to the panel.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>

#include "platform/window/WinWindowClass.h"

class TWinHintWindow {
 public:
  TWinHintWindow() = default;
  ~TWinHintWindow() { Hide(); }
  TWinHintWindow(const TWinHintWindow&) = delete;
  TWinHintWindow& operator=(const TWinHintWindow&) = delete;

  // Shows Text below (X, Y) of Panel, a window of PanelWidth x PanelHeight pixels.
  void Show(HWND Panel, int PanelWidth, int PanelHeight, int X, int Y, const std::string& Text);
  void Hide();
  bool Shown() const { return FWindow != nullptr; }
  const std::string& Text() const { return FText; }
  HWND Handle() const { return FWindow; }

 private:
  static LRESULT CALLBACK Procedure(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);
  void Draw(HWND Window) const;

  TWinClassUse FClass;
  HWND FWindow = nullptr;
  std::string FText;
};
