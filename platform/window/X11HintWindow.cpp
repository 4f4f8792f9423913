/*
 * Shows one line of text in a bordered child of the panel window near the pointer. Show measures
 * the text with the graphics context's font, creates and maps the window, and draws the text once.
 * Draw writes it again at the stored baseline, and Hide frees the window and the context.
 */
#include "platform/window/X11HintWindow.h"

#include <algorithm>

namespace {

constexpr int kPadding = 3;
constexpr int kBelowPointer = 20;
constexpr unsigned long kBackground = 0xFFFFE1;  // pale yellow
constexpr unsigned long kInk = 0x000000;

}  // namespace

void TX11HintWindow::Show(Display* Connection, Window Panel, int PanelWidth, int PanelHeight, int X, int Y,
                          const std::string& Text) {
  Hide();
  FDisplay = Connection;
  FText = Text;
  FContext = XCreateGC(FDisplay, Panel, 0, nullptr);
  XSetForeground(FDisplay, FContext, kInk);
  // The server's default font of the context, which every X server has.
  XFontStruct* font = XQueryFont(FDisplay, XGContextFromGC(FContext));
  // Fallback sizes when the font cannot be queried: 6 pixels a character, 10 above and 3 below the
  // baseline.
  int textWidth = static_cast<int>(Text.size()) * 6;
  int ascent = 10, descent = 3;
  if (font != nullptr) {
    textWidth = XTextWidth(font, Text.data(), static_cast<int>(Text.size()));
    ascent = font->ascent;
    descent = font->descent;
    XFreeFontInfo(nullptr, font, 1);
  }
  const int width = textWidth + 2 * kPadding;
  const int height = ascent + descent + 2 * kPadding;
  FBaseline = kPadding + ascent;
  // The 2 extra pixels are the one-pixel border on each side, which lies outside width and height.
  const int left = std::clamp(X, 0, std::max(0, PanelWidth - width - 2));
  const int top = Y + kBelowPointer + height + 2 <= PanelHeight ? Y + kBelowPointer : std::max(0, Y - height - 4);
  FWindow = XCreateSimpleWindow(FDisplay, Panel, left, top, static_cast<unsigned>(width),
                                static_cast<unsigned>(height), 1, kInk, kBackground);
  XSelectInput(FDisplay, FWindow, ExposureMask);
  XMapRaised(FDisplay, FWindow);
  Draw();
}

void TX11HintWindow::Draw() {
  if (FWindow == 0) return;
  XDrawString(FDisplay, FWindow, FContext, kPadding, FBaseline, FText.data(), static_cast<int>(FText.size()));
}

void TX11HintWindow::Hide() {
  if (FWindow == 0) return;
  XDestroyWindow(FDisplay, FWindow);
  XFreeGC(FDisplay, FContext);
  FWindow = 0;
  FContext = nullptr;
  FText.clear();
}
