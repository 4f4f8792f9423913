// The panel window on Windows: a borderless child of the host's window with a class of our own.
// Windows hands a window's messages to the thread that made it, the host's user-interface
// thread, whose message loop the host runs; so there is no thread of ours. The regular work
// runs from the host's idle call, and from a timer of the window while the host stays silent
// longer than the options allow (hosts that never call idle, or only rarely).
//
// The panel's pixels live in a DIB section; the rectangles the client reports as changed are
// copied into it and invalidated, and WM_PAINT draws from it. Everything done with the client
// runs under the window's lock. The lock is recursive because Windows calls the window
// procedure again from inside calls we make (SetCapture, ReleaseCapture, DestroyWindow), and a
// modal loop of a dialog may dispatch our messages while the client's work is running; the
// client's work itself is never entered twice. What the client queued for the host is delivered
// when the outermost window procedure call has given the lock up: every message arrives on the
// host's user-interface thread, so that is the host's thread, with none of our locks held.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <windowsx.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/entry/EntryGuard.h"
#include "platform/window/HintHover.h"
#include "platform/window/HostCallClock.h"
#include "platform/window/PanelWindow.h"
#include "platform/window/WinPanelBitmap.h"
#include "platform/window/WinWindowClass.h"

namespace {

constexpr wchar_t kClassName[] = L"ZUL5PanelWindow";
constexpr UINT_PTR kServeTimer = 1;
// How often the timer looks whether the host has gone silent, in milliseconds.
constexpr UINT kTimerPeriod = 20;

unsigned ShiftFromKeyState(WPARAM KeyState) {
  unsigned shift = 0;
  if (KeyState & MK_SHIFT) shift |= wmShift;
  if (KeyState & MK_CONTROL) shift |= wmCtrl;
  if (KeyState & MK_LBUTTON) shift |= wmLeft;
  if (KeyState & MK_MBUTTON) shift |= wmMiddle;
  if (KeyState & MK_RBUTTON) shift |= wmRight;
  // Mouse messages do not carry Alt; the keyboard state of this thread does.
  if (GetKeyState(VK_MENU) < 0) shift |= wmAlt;
  return shift;
}

struct TButtonMessage {
  UINT Down, Up, DoubleClick;
  TWindowButton Button;
  unsigned Bit;
};
constexpr TButtonMessage kButtonMessages[] = {
    {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, TWindowButton::Left, wmLeft},
    {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK, TWindowButton::Middle, wmMiddle},
    {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, TWindowButton::Right, wmRight},
};

const TButtonMessage* FindButtonMessage(UINT Message) {
  for (const TButtonMessage& entry : kButtonMessages)
    if (entry.Down == Message || entry.Up == Message || entry.DoubleClick == Message) return &entry;
  return nullptr;
}

class TWinPanelWindow final : public TPanelWindow {
 public:
  TWinPanelWindow(TPanelWindowClient& Client, const TPanelWindowOptions& Options, int Width, int Height,
                  std::shared_ptr<THostCallOutlet> HostCalls)
      : FClient(Client), FOptions(Options), FWidth(Width), FHeight(Height), FHostCallOutlet(std::move(HostCalls)) {}
  ~TWinPanelWindow() override;

  bool Create(HWND Parent);
  void Idle() override;
  void WithClient(const std::function<void()>& Work) override;
  std::uintptr_t NativeHandle() const override { return reinterpret_cast<std::uintptr_t>(FWindow); }
  const char* UploadMethod() const override { return FBitmap.Valid() ? "DIB section" : "none"; }

 private:
  static LRESULT CALLBACK Procedure(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);
  LRESULT Handle(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);
  LRESULT HandleLocked(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);
  void NoteHostCall() { FHostCalls.Note(); }
  bool HostSilent() const { return FHostCalls.SilentFor(FOptions.PumpAfterMilliseconds); }

  // Everything below runs under FLock.
  void ServeLocked();
  void Paint();
  void HandleButton(const TButtonMessage& Entry, bool Pressed, unsigned Extra, WPARAM KeyState, int X, int Y);
  void HandleWheel(WPARAM WParam, LPARAM LParam);
  // The keys of a text entry: WM_KEYDOWN for the editing keys, WM_CHAR for characters.
  bool HandleKeyDown(WPARAM VirtualKey);
  bool HandleCharacter(WPARAM Character);
  // Takes the keyboard focus while the client wants it and gives it back after.
  void UpdateFocus();
  void HandleMove(WPARAM KeyState, int X, int Y);
  void EndDrag();
  void TrackHover(int X, int Y);
  void UpdateHint();
  void Upload();

  TPanelWindowClient& FClient;
  TPanelWindowOptions FOptions;
  int FWidth, FHeight;
  HWND FWindow = nullptr;
  TWinClassUse FClass;
  TWinPanelBitmap FBitmap;
  bool FWindowAlive = false;
  bool FServing = false;
  bool FClosing = false;
  bool FUploadAll = true;  // the bitmap does not hold the panel yet

  // The buttons held since their press on our window, and where the pointer was last.
  unsigned FHeld = 0;
  int FWheelDelta = 0;  // a part of a notch the wheel has turned so far
  HWND FPreviousFocus = nullptr;  // who had the focus before a text entry took it
  bool FHoldsFocus = false;
  // Where the last press was, and whether it stayed a click (a drag starts no double-click).
  int FPressX = 0, FPressY = 0;
  bool FPressWasDouble = false;
  bool FLastPressWasClick = false;
  int FPointerX = 0, FPointerY = 0;

  // Hover for the tool tip.
  THintHover FHover;
  bool FLeaveTracked = false;  // Windows tells us when the pointer leaves

  // Takes the window's lock and counts its holders, so that the outermost one is known.
  class THold {
   public:
    // With TryOnly the lock is taken only if no other thread holds it.
    explicit THold(TWinPanelWindow& Window, bool TryOnly = false)
        : FWindow(Window), FLock(Window.FLock, std::defer_lock) {
      if (TryOnly)
        FLock.try_lock();
      else
        FLock.lock();
      if (FLock.owns_lock()) FOutermost = FWindow.FDepth++ == 0;
    }
    ~THold() {
      if (FLock.owns_lock()) --FWindow.FDepth;
    }
    THold(const THold&) = delete;
    THold& operator=(const THold&) = delete;
    bool Held() const { return FLock.owns_lock(); }
    bool Outermost() const { return FOutermost; }

   private:
    TWinPanelWindow& FWindow;
    std::unique_lock<std::recursive_mutex> FLock;
    bool FOutermost = false;
  };

  std::recursive_mutex FLock;
  int FDepth = 0;  // holders of FLock, nested ones included; read and written under it
  std::shared_ptr<THostCallOutlet> FHostCallOutlet;
  THostCallClock FHostCalls;
};

bool TWinPanelWindow::Create(HWND Parent) {
  if (!IsWindow(Parent)) return false;
  if (!FClass.Acquire(kClassName, &TWinPanelWindow::Procedure)) return false;
  if (!FBitmap.Create(FWidth, FHeight)) return false;
  THold hold(*this);
  // Children clipped out: the panel's painting must not cover the tool tip.
  // The window procedure learns FWindow with the creation's first message.
  if (CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0, FWidth,
                      FHeight, Parent, nullptr, ModuleInstance(), this) == nullptr)
    return false;
  NoteHostCall();
  ServeLocked();  // the first picture, before the host's first idle
  if (FOptions.OwnPump) SetTimer(FWindow, kServeTimer, kTimerPeriod, nullptr);
  return true;
}

TWinPanelWindow::~TWinPanelWindow() {
  THold hold(*this);
  FClosing = true;  // from here on, messages no longer reach the client
  FHeld = 0;
  if (FHoldsFocus && FWindowAlive && GetFocus() == FWindow)
    SetFocus(FPreviousFocus != nullptr && IsWindow(FPreviousFocus) ? FPreviousFocus : GetParent(FWindow));
  FHoldsFocus = false;
  if (FWindowAlive) {
    KillTimer(FWindow, kServeTimer);
    if (GetCapture() == FWindow) ReleaseCapture();
    DestroyWindow(FWindow);
  }
  FWindow = nullptr;
  FBitmap.Destroy();
}

void TWinPanelWindow::Idle() {
  NoteHostCall();
  THold hold(*this, true);
  if (!hold.Held()) return;  // another thread is serving right now
  ServeLocked();
}

void TWinPanelWindow::WithClient(const std::function<void()>& Work) {
  THold hold(*this);
  if (FClosing) return;
  Work();
  UpdateFocus();
  Upload();
}

LRESULT CALLBACK TWinPanelWindow::Procedure(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
  return GuardedEntry(
      [&]() -> LRESULT {
        if (Message == WM_NCCREATE) {
          auto* creating =
              static_cast<TWinPanelWindow*>(reinterpret_cast<const CREATESTRUCTW*>(LParam)->lpCreateParams);
          SetWindowLongPtrW(Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creating));
          creating->FWindow = Window;
          creating->FWindowAlive = true;
        }
        auto* self = reinterpret_cast<TWinPanelWindow*>(GetWindowLongPtrW(Window, GWLP_USERDATA));
        if (Message == WM_NCDESTROY) SetWindowLongPtrW(Window, GWLP_USERDATA, 0);
        if (self == nullptr) return DefWindowProcW(Window, Message, WParam, LParam);
        return self->Handle(Window, Message, WParam, LParam);
      },
      LRESULT{0});
}

LRESULT TWinPanelWindow::Handle(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
  LRESULT result = 0;
  bool outermost = false;
  {
    THold hold(*this);
    outermost = hold.Outermost();
    result = HandleLocked(Window, Message, WParam, LParam);
  }
  // The outermost call on the host's thread, with the lock given up: tell the host now.
  if (outermost && FHostCallOutlet != nullptr) FHostCallOutlet->Deliver();
  return result;
}

LRESULT TWinPanelWindow::HandleLocked(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
  // Mouse input while the client's work runs can only come from a modal loop inside it, which
  // keeps the mouse off the panel anyway.
  const bool takesInput = FWindowAlive && !FClosing && !FServing;
  const int x = GET_X_LPARAM(LParam);  // signed: a drag may leave the window on any side
  const int y = GET_Y_LPARAM(LParam);
  if (const TButtonMessage* entry = FindButtonMessage(Message)) {
    // The second press of a double-click comes as a message of its own; it counts only when
    // the first press stayed a click.
    const bool doubleClick = Message == entry->DoubleClick && FLastPressWasClick;
    if (takesInput) HandleButton(*entry, Message != entry->Up, doubleClick ? wmDouble : 0u, WParam, x, y);
    return 0;
  }
  switch (Message) {
    case WM_ERASEBKGND: return 1;  // the bitmap covers everything
    case WM_PAINT: Paint(); return 0;
    case WM_MOUSEMOVE:
      if (takesInput) HandleMove(WParam, x, y);
      return 0;
    case WM_MOUSEWHEEL:
      // Sent to the window with the keyboard focus (or, where the system does so, the one under
      // the pointer): handled wherever it reaches us. Horizontal turns (WM_MOUSEHWHEEL) are not.
      if (takesInput) HandleWheel(WParam, LParam);
      return 0;
    case WM_KEYDOWN:
      if (FHoldsFocus && takesInput && HandleKeyDown(WParam)) return 0;
      break;
    case WM_CHAR:
      if (FHoldsFocus && takesInput && HandleCharacter(WParam)) return 0;
      break;
    case WM_MOUSELEAVE:
      FLeaveTracked = false;
      FHover.Stop(FClient);
      return 0;
    case WM_CAPTURECHANGED:
      // Another window took the mouse (a dialog, the host, the system): the drag ends here.
      if (takesInput) EndDrag();
      return 0;
    case WM_TIMER:
      if (WParam == kServeTimer && !FClosing && HostSilent()) ServeLocked();
      return 0;
    case WM_DESTROY:
      // With the host's window, or by our destructor. The client's work goes on with the
      // host's idle calls; only the window is gone.
      KillTimer(Window, kServeTimer);
      FHeld = 0;
      FWindowAlive = false;
      return 0;
    default: break;
  }
  return DefWindowProcW(Window, Message, WParam, LParam);
}

// ---------------------------------------------------------------------------------------------
// Mouse

// A press takes the mouse, so that moves and the release reach us even outside the window; the
// panel expects a press to include its button and a release to leave it out.
void TWinPanelWindow::HandleButton(const TButtonMessage& Entry, bool Pressed, unsigned Extra, WPARAM KeyState, int X,
                                   int Y) {
  FHover.Stop(FClient);
  FPointerX = X;
  FPointerY = Y;
  const unsigned shift = ShiftFromKeyState(KeyState);
  if (Pressed) {
    FPressX = X;
    FPressY = Y;
    FPressWasDouble = (Extra & wmDouble) != 0;
    if (GetCapture() != FWindow) SetCapture(FWindow);
    FHeld |= Entry.Bit;
    FClient.MouseDown(Entry.Button, shift | Entry.Bit | Extra, X, Y);
  } else {
    if ((FHeld & Entry.Bit) == 0) return;  // pressed elsewhere, or the drag already ended
    FHeld &= ~Entry.Bit;
    FLastPressWasClick = !FPressWasDouble && std::abs(X - FPressX) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                         std::abs(Y - FPressY) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    FClient.MouseUp(Entry.Button, shift & ~Entry.Bit, X, Y);
    if (FHeld == 0 && GetCapture() == FWindow) ReleaseCapture();
  }
  UpdateFocus();
  Upload();
}

// Whole notches from the deltas, which some devices send in fractions of a notch; the position
// comes in screen coordinates.
void TWinPanelWindow::HandleWheel(WPARAM WParam, LPARAM LParam) {
  FWheelDelta += GET_WHEEL_DELTA_WPARAM(WParam);
  const int notches = FWheelDelta / WHEEL_DELTA;
  FWheelDelta -= notches * WHEEL_DELTA;
  if (notches == 0) return;
  POINT at{GET_X_LPARAM(LParam), GET_Y_LPARAM(LParam)};
  ScreenToClient(FWindow, &at);
  FClient.MouseWheel(notches, ShiftFromKeyState(GET_KEYSTATE_WPARAM(WParam)), at.x, at.y);
  Upload();
}

void TWinPanelWindow::HandleMove(WPARAM KeyState, int X, int Y) {
  FPointerX = X;
  FPointerY = Y;
  if ((KeyState & (MK_LBUTTON | MK_MBUTTON | MK_RBUTTON)) == 0) TrackHover(X, Y);
  FClient.MouseMove(ShiftFromKeyState(KeyState), X, Y);
  Upload();
}

// Releases every held button where the pointer was last, as if the user had let go there.
void TWinPanelWindow::EndDrag() {
  for (const TButtonMessage& entry : kButtonMessages) {
    if ((FHeld & entry.Bit) == 0) continue;
    FHeld &= ~entry.Bit;
    FClient.MouseUp(entry.Button, FHeld, FPointerX, FPointerY);
  }
  Upload();
}

// ---------------------------------------------------------------------------------------------
// Tool tip

void TWinPanelWindow::TrackHover(int X, int Y) {
  if (!FLeaveTracked) {
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, FWindow, 0};
    FLeaveTracked = TrackMouseEvent(&track) != FALSE;
  }
  FHover.Moved(FClient, X, Y);
}

void TWinPanelWindow::UpdateHint() {
  if (FWindowAlive) FHover.ShowWhenDue(FClient, FOptions.HintDelayMilliseconds);
}

// ---------------------------------------------------------------------------------------------
// The client's work and the pixels

void TWinPanelWindow::ServeLocked() {
  if (FServing || FClosing) return;  // entered again from a modal loop inside the client's work
  FServing = true;
  FClient.Tick();
  FServing = false;
  UpdateFocus();
  UpdateHint();
  Upload();
}

void TWinPanelWindow::UpdateFocus() {
  const bool wanted = FWindowAlive && !FClosing && FClient.WantsKeyboard();
  if (wanted == FHoldsFocus) return;
  FHoldsFocus = wanted;
  if (wanted) {
    FPreviousFocus = SetFocus(FWindow);
  } else if (GetFocus() == FWindow) {
    // Back to who had it; when that is gone, to the host's window that holds ours.
    SetFocus(FPreviousFocus != nullptr && IsWindow(FPreviousFocus) ? FPreviousFocus : GetParent(FWindow));
  }
}

bool TWinPanelWindow::HandleKeyDown(WPARAM VirtualKey) {
  TWindowKey key = TWindowKey::Character;
  switch (VirtualKey) {
    case VK_RETURN: key = TWindowKey::Enter; break;
    case VK_ESCAPE: key = TWindowKey::Escape; break;
    case VK_BACK: key = TWindowKey::Backspace; break;
    case VK_DELETE: key = TWindowKey::Delete; break;
    case VK_LEFT: key = TWindowKey::Left; break;
    case VK_RIGHT: key = TWindowKey::Right; break;
    case VK_HOME: key = TWindowKey::Home; break;
    case VK_END: key = TWindowKey::End; break;
    default: return false;  // characters come as WM_CHAR
  }
  const bool taken = FClient.KeyDown(key, '\0');
  UpdateFocus();
  Upload();
  return taken;
}

bool TWinPanelWindow::HandleCharacter(WPARAM Character) {
  if (Character < 0x20 || Character > 0x7E) return Character == '\r' || Character == 0x1B || Character == '\b';
  const bool taken = FClient.KeyDown(TWindowKey::Character, static_cast<char>(Character));
  Upload();
  return taken;
}

void TWinPanelWindow::Upload() {
  if (FServing || FClosing || !FWindowAlive) return;
  std::vector<TWindowRect> changed;
  FClient.Paint(changed);
  if (FUploadAll) {
    changed = {{0, 0, FWidth, FHeight}};
    FUploadAll = false;
  }
  if (changed.empty()) return;
  const TWindowPixels pixels = FClient.Pixels();
  for (const TWindowRect& area : changed) {
    FBitmap.Put(pixels, area);
    const RECT invalid{area.Left, area.Top, area.Right, area.Bottom};
    InvalidateRect(FWindow, &invalid, FALSE);
  }
}

void TWinPanelWindow::Paint() {
  PAINTSTRUCT paint;
  HDC context = BeginPaint(FWindow, &paint);
  if (context != nullptr) FBitmap.Draw(context, paint.rcPaint);
  EndPaint(FWindow, &paint);
}

}  // namespace

std::unique_ptr<TPanelWindow> TPanelWindow::Open(void* Parent, int Width, int Height, TPanelWindowClient& Client,
                                                 const TPanelWindowOptions& Options,
                                                 std::shared_ptr<THostCallOutlet> HostCalls) {
  if (Parent == nullptr) return nullptr;
  auto window = std::make_unique<TWinPanelWindow>(Client, Options, Width, Height, std::move(HostCalls));
  if (!window->Create(static_cast<HWND>(Parent))) return nullptr;
  return window;
}
