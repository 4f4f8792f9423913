/*
 * Shows one line of text in a framed child of the panel, below the pointer or above it when there
 * is no room below. Show sizes the box and creates the window with this as its creation parameter.
 * Procedure keeps that pointer so each WM_PAINT reaches Draw, which paints FText. Show calls Hide
 * first, so one object holds at most one hint.
 */
#include "platform/window/WinHintWindow.h"

#include <algorithm>

namespace {

constexpr wchar_t kClassName[] = L"ZUL5HintWindow";
constexpr int kPadding = 3;
constexpr int kBelowPointer = 20;
constexpr int kBorder = 1;
const COLORREF kBackground = RGB(0xFF, 0xFF, 0xE1);  // pale yellow
const COLORREF kInk = RGB(0, 0, 0);

HFONT HintFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

// The client size the text needs.
SIZE TextBox(HWND Panel, const std::string& Text) {
  // Fallback when no device context is had: 6 pixels a character, 13 high; "Hello" gives 30 x 13,
  // so a box of 36 x 19.
  SIZE size{static_cast<LONG>(Text.size()) * 6, 13};
  if (HDC context = GetDC(Panel)) {
    const HGDIOBJ previous = SelectObject(context, HintFont());
    TEXTMETRICA metrics{};
    if (GetTextMetricsA(context, &metrics)) size.cy = metrics.tmHeight;
    GetTextExtentPoint32A(context, Text.data(), static_cast<int>(Text.size()), &size);
    SelectObject(context, previous);
    ReleaseDC(Panel, context);
  }
  return {size.cx + 2 * kPadding, size.cy + 2 * kPadding};
}

}  // namespace

void TWinHintWindow::Show(HWND Panel, int PanelWidth, int PanelHeight, int X, int Y, const std::string& Text) {
  Hide();
  if (!FClass.Acquire(kClassName, &TWinHintWindow::Procedure)) return;
  const SIZE box = TextBox(Panel, Text);
  const int width = box.cx + 2 * kBorder;
  const int height = box.cy + 2 * kBorder;
  // Keeps the box inside the panel's width: with PanelWidth 200, width 50 and X 180, left becomes
  // 150; a panel narrower than the box puts it at 0.
  const int left = std::clamp(X, 0, std::max(0, PanelWidth - width));
  // Below the pointer if it fits, else above it: Y 100, height 21 and PanelHeight 130 give 141 >
  // 130, so top is 100 - 21 - 2 = 77.
  const int top = Y + kBelowPointer + height <= PanelHeight ? Y + kBelowPointer : std::max(0, Y - height - 2);
  // Set before the window exists so the first WM_PAINT already has the text.
  FText = Text;
  FWindow = CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_BORDER | WS_CLIPSIBLINGS, left, top, width, height,
                            Panel, nullptr, ModuleInstance(), this);
  if (FWindow == nullptr) {
    FText.clear();
    return;
  }
  SetWindowTextA(FWindow, Text.c_str());  // not drawn (no caption), but readable by tools and tests
  SetWindowPos(FWindow, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
}

void TWinHintWindow::Hide() {
  if (FWindow == nullptr) return;
  // The panel beneath is painted again from its bitmap.
  if (IsWindow(FWindow)) DestroyWindow(FWindow);
  FWindow = nullptr;
  FText.clear();
}

void TWinHintWindow::Draw(HWND Window) const {
  PAINTSTRUCT paint;
  HDC context = BeginPaint(Window, &paint);
  RECT client;
  GetClientRect(Window, &client);
  const HBRUSH background = CreateSolidBrush(kBackground);
  FillRect(context, &client, background);
  DeleteObject(background);
  const HGDIOBJ previous = SelectObject(context, HintFont());
  SetBkMode(context, TRANSPARENT);
  SetTextColor(context, kInk);
  TextOutA(context, kPadding, kPadding, FText.data(), static_cast<int>(FText.size()));
  SelectObject(context, previous);
  EndPaint(Window, &paint);
}

LRESULT CALLBACK TWinHintWindow::Procedure(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
  if (Message == WM_NCCREATE) {
    const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(LParam);
    // Stored at the first message that carries the creation parameter; messages before it find no
    // object and go to DefWindowProcW.
    SetWindowLongPtrW(Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
  }
  const auto* hint = reinterpret_cast<const TWinHintWindow*>(GetWindowLongPtrW(Window, GWLP_USERDATA));
  switch (Message) {
    case WM_NCHITTEST: return HTTRANSPARENT;  // the panel beneath takes the mouse
    // Draw fills the whole client itself, so no erase is needed.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
      if (hint != nullptr) {
        hint->Draw(Window);
        return 0;
      }
      break;
    // Clears the pointer so messages after this point never reach the object.
    case WM_NCDESTROY: SetWindowLongPtrW(Window, GWLP_USERDATA, 0); break;
    default: break;
  }
  return DefWindowProcW(Window, Message, WParam, LParam);
}
