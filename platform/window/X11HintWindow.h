// A tool tip: a small framed box with one line of text, a child of the panel window placed near
// the pointer and kept inside the panel.
#pragma once

#include <X11/Xlib.h>

#include <string>

class TX11HintWindow {
 public:
  TX11HintWindow() = default;
  ~TX11HintWindow() = default;
  TX11HintWindow(const TX11HintWindow&) = delete;
  TX11HintWindow& operator=(const TX11HintWindow&) = delete;

  // Shows Text below (X, Y) of Panel, a window of PanelWidth x PanelHeight pixels.
  void Show(Display* Connection, Window Panel, int PanelWidth, int PanelHeight, int X, int Y, const std::string& Text);
  void Hide();
  bool Shown() const { return FWindow != 0; }
  const std::string& Text() const { return FText; }
  Window Handle() const { return FWindow; }
  // Draws the text again after an exposure of the tip.
  void Draw();

 private:
  Display* FDisplay = nullptr;
  Window FWindow = 0;
  GC FContext = nullptr;
  std::string FText;
  int FBaseline = 0;
};
