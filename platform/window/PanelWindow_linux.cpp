// The panel window on X11. Each open window has its own connection to the X server; every use of
// that connection happens under the window's lock, from the host's idle call, from the event
// procedure a host may call (published in the _XEventProc property), or from the window's own
// thread when neither has come for a while. Nothing here waits for an event: only what is
// already queued is handled. Every group of requests that may fail runs inside an error trap
// and is synchronised before the trap ends, so no error of ours reaches the host's handler.
//
// The locks, and why they cannot deadlock:
// - GRegistryLock is held only to find a window's serve slot (or to add or remove one); nothing
//   else is locked or called while it is held.
// - A slot's Lock (the window's lock) is held while serving: reading events, the client's work
//   (the panel and the plug-in object), painting. None of that takes another lock of ours for
//   longer than a leaf access, waits for a thread, or calls the host: what the host must hear is
//   queued and delivered after the lock is given up. So whoever holds it finishes on its own,
//   and whoever waits for it (the event procedure, a closing window) waits a bounded time.
// - The pump's Lock guards only its stop and in-host-call flags. Closing never waits for the
//   pump while it is inside a host call: it leaves the thread to finish on its own.
// A host that holds a lock of its own while calling us, and takes the same lock in its automate
// handler, therefore never meets one of our locks on the way round.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/entry/EntryGuard.h"
#include "platform/window/PanelWindow.h"
#include "platform/window/HintHover.h"
#include "platform/window/HostCallClock.h"
#include "platform/window/X11ErrorTrap.h"
#include "platform/window/X11PanelImage.h"

namespace {

constexpr long kEventMask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            EnterWindowMask | LeaveWindowMask | StructureNotifyMask;
// Keys are selected only while a text entry is open: at every other time they pass our window
// by and reach the host's (with a focus that follows the pointer too).
constexpr long kTypingEventMask = kEventMask | KeyPressMask;
// Beyond this many rectangles an upload sends their union.
constexpr std::size_t kMaxUploadRects = 8;
constexpr auto kPumpPeriod = std::chrono::milliseconds(10);

unsigned ShiftFromState(unsigned State) {
  unsigned shift = 0;
  if (State & ShiftMask) shift |= wmShift;
  if (State & ControlMask) shift |= wmCtrl;
  if (State & Mod1Mask) shift |= wmAlt;
  if (State & Button1Mask) shift |= wmLeft;
  if (State & Button2Mask) shift |= wmMiddle;
  if (State & Button3Mask) shift |= wmRight;
  return shift;
}

// Buttons 1 to 3; the wheel's buttons are taken apart (WheelNotches).
bool ButtonFromNumber(unsigned Number, TWindowButton& Button, unsigned& Bit) {
  switch (Number) {
    case Button1: Button = TWindowButton::Left; Bit = wmLeft; return true;
    case Button2: Button = TWindowButton::Middle; Bit = wmMiddle; return true;
    case Button3: Button = TWindowButton::Right; Bit = wmRight; return true;
    default: return false;
  }
}

// The vertical wheel: button 4 one notch up, 5 one down. 6 and 7 (horizontal) count as none.
int WheelNotches(unsigned Number) {
  switch (Number) {
    case Button4: return 1;
    case Button5: return -1;
    default: return 0;
  }
}

// The key of a text field that KeySym is, with its character; false for a key the panel
// does not use.
bool EntryKey(KeySym Symbol, const char* Text, int TextLength, TWindowKey& Key, char& Character) {
  Character = '\0';
  switch (Symbol) {
    case XK_Return: case XK_KP_Enter: Key = TWindowKey::Enter; return true;
    case XK_Escape: Key = TWindowKey::Escape; return true;
    case XK_BackSpace: Key = TWindowKey::Backspace; return true;
    case XK_Delete: case XK_KP_Delete: Key = TWindowKey::Delete; return true;
    case XK_Left: case XK_KP_Left: Key = TWindowKey::Left; return true;
    case XK_Right: case XK_KP_Right: Key = TWindowKey::Right; return true;
    case XK_Home: case XK_KP_Home: Key = TWindowKey::Home; return true;
    case XK_End: case XK_KP_End: Key = TWindowKey::End; return true;
    default: break;
  }
  if (TextLength != 1 || Text[0] < ' ' || Text[0] > '~') return false;
  Key = TWindowKey::Character;
  Character = Text[0];
  return true;
}

// Two presses of the same button this close in time and place make a double-click.
constexpr Time kDoubleClickMilliseconds = 400;
constexpr int kDoubleClickDistance = 4;

TWindowRect Union(const std::vector<TWindowRect>& Rects) {
  TWindowRect all = Rects.front();
  for (const TWindowRect& r : Rects) {
    all.Left = std::min(all.Left, r.Left);
    all.Top = std::min(all.Top, r.Top);
    all.Right = std::max(all.Right, r.Right);
    all.Bottom = std::max(all.Bottom, r.Bottom);
  }
  return all;
}

class TX11PanelWindow;

// What an event procedure call needs to find a window and serve it safely while the window may
// be closing on another thread: the window's lock, and the window itself until it closes.
struct TServeSlot {
  std::mutex Lock;
  TX11PanelWindow* Owner = nullptr;  // null once the window is closing; guarded by Lock
  Window Id = 0;                      // our window, fixed once registered
};

// The open windows, so that the event procedure finds the one an event is for.
std::mutex GRegistryLock;
std::vector<std::shared_ptr<TServeSlot>> GRegistry;

std::shared_ptr<TServeSlot> FindSlot(Window Id) {
  const std::lock_guard registry(GRegistryLock);
  for (const std::shared_ptr<TServeSlot>& slot : GRegistry)
    if (slot->Id == Id) return slot;
  return nullptr;
}

// The window's own thread and its way out: closing never waits for it while it is inside a
// host call, so what it uses then is shared with it.
struct TPumpControl {
  std::mutex Lock;
  std::condition_variable Wake;
  bool Stop = false;
  bool InHostCall = false;
};

class TX11PanelWindow final : public TPanelWindow {
 public:
  TX11PanelWindow(TPanelWindowClient& Client, const TPanelWindowOptions& Options, int Width, int Height,
                  std::shared_ptr<THostCallOutlet> HostCalls)
      : FClient(Client), FOptions(Options), FWidth(Width), FHeight(Height), FHostCallOutlet(std::move(HostCalls)) {}
  ~TX11PanelWindow() override;

  bool Create(Window Parent);
  void Idle() override;
  void WithClient(const std::function<void()>& Work) override;
  std::uintptr_t NativeHandle() const override { return FWindow; }
  const char* UploadMethod() const override { return FImage.Method(); }

  // The function published in _XEventProc.
  static void EventProc(XEvent* Event);

 private:
  bool CreateWindow(Window Parent);
  void PublishEventProc();
  void StartPump();
  void StopPump();
  // One round of the own thread; false when it is to stop.
  bool PumpRound(TPumpControl& Control);
  void NoteHostCall() { FHostCalls.Note(); }
  bool HostSilent() const { return FHostCalls.SilentFor(FOptions.PumpAfterMilliseconds); }
  bool HostGone() const { return FHostCalls.SilentFor(FOptions.PumpDeliversAfterMilliseconds); }
  // The event procedure's work on this window, under the slot's lock.
  void ServeEvent(const XEvent& Event);

  // Everything below runs under the slot's lock.
  void ServeLocked();
  void DrainEvents();
  void TakeLatestMotion(XEvent& Event);
  void HandleEvent(const XEvent& Event);
  void HandleButton(const XButtonEvent& Event, bool Pressed);
  bool IsDoubleClick(const XButtonEvent& Event);
  void HandleKey(XKeyEvent Event);
  // Takes the input focus while the client wants the keyboard and gives it back after.
  void UpdateFocus();
  void GiveFocusBack();
  void TrackHover(int X, int Y, unsigned State);
  void UpdateHint();
  void Upload();
  void DestroyResources();

  TPanelWindowClient& FClient;
  TPanelWindowOptions FOptions;
  int FWidth, FHeight;
  Display* FDisplay = nullptr;
  Window FWindow = 0;
  bool FWindowAlive = false;
  GC FContext = nullptr;
  TX11PanelImage FImage;
  std::vector<TWindowRect> FExposed;

  // Hover for the tool tip.
  THintHover FHover;
  // The last press, to tell a double-click.
  unsigned FLastPressButton = 0;
  Time FLastPressTime = 0;
  int FLastPressX = 0, FLastPressY = 0;
  bool FLastPressWasDouble = false;
  // The focus window before we took the focus for a text entry; valid while FHoldsFocus.
  bool FHoldsFocus = false;
  Window FPreviousFocus = None;
  Window FParent = 0;

  std::shared_ptr<TServeSlot> FSlot = std::make_shared<TServeSlot>();
  std::shared_ptr<THostCallOutlet> FHostCallOutlet;
  THostCallClock FHostCalls;
  std::thread FPump;
  std::shared_ptr<TPumpControl> FPumpControl = std::make_shared<TPumpControl>();
};

bool TX11PanelWindow::Create(Window Parent) {
  FDisplay = XOpenDisplay(nullptr);
  if (FDisplay == nullptr) return false;
  if (!CreateWindow(Parent)) return false;
  PublishEventProc();
  FSlot->Owner = this;
  FSlot->Id = FWindow;
  {
    std::lock_guard registry(GRegistryLock);
    GRegistry.push_back(FSlot);
  }
  NoteHostCall();
  {
    std::lock_guard lock(FSlot->Lock);
    ServeLocked();  // the first picture, before the host's first idle
  }
  if (FOptions.OwnPump) StartPump();
  return true;
}

bool TX11PanelWindow::CreateWindow(Window Parent) {
  FParent = Parent;
  TX11ErrorTrap trap(FDisplay);
  XWindowAttributes parent{};
  // A parent the host has destroyed already makes this fail instead of ending the host.
  if (XGetWindowAttributes(FDisplay, Parent, &parent) == 0 || !trap.Sync()) return false;
  XSetWindowAttributes attributes{};
  attributes.event_mask = kEventMask;
  attributes.background_pixmap = None;  // no flash of a background before the first upload
  attributes.border_pixel = 0;
  FWindow = XCreateWindow(FDisplay, Parent, 0, 0, static_cast<unsigned>(FWidth), static_cast<unsigned>(FHeight), 0,
                          CopyFromParent, InputOutput, CopyFromParent,
                          CWEventMask | CWBackPixmap | CWBorderPixel, &attributes);
  if (!trap.Sync()) {
    FWindow = 0;
    return false;
  }
  FWindowAlive = true;
  FContext = XCreateGC(FDisplay, FWindow, 0, nullptr);
  const bool imageMade = FImage.Create(FDisplay, parent.visual, parent.depth, FWidth, FHeight,
                                       FOptions.UseSharedMemory);
  XMapWindow(FDisplay, FWindow);
  return trap.Sync() && imageMade;
}

void TX11PanelWindow::PublishEventProc() {
  // The address in two 32-bit halves, low half first: format 32 carries 32 bits per item.
  const auto address = reinterpret_cast<std::uintptr_t>(&TX11PanelWindow::EventProc);
  long halves[2] = {static_cast<long>(address & 0xFFFFFFFFu),
                    static_cast<long>((static_cast<std::uint64_t>(address) >> 32) & 0xFFFFFFFFu)};
  const Atom property = XInternAtom(FDisplay, "_XEventProc", False);
  TX11ErrorTrap trap(FDisplay);
  XChangeProperty(FDisplay, FWindow, property, property, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(halves), 2);
  trap.Sync();
}

TX11PanelWindow::~TX11PanelWindow() {
  StopPump();
  {
    std::lock_guard registry(GRegistryLock);
    GRegistry.erase(std::remove(GRegistry.begin(), GRegistry.end(), FSlot), GRegistry.end());
  }
  // Waits only for an event procedure call that is serving this window, which calls no host.
  std::lock_guard lock(FSlot->Lock);
  FSlot->Owner = nullptr;
  DestroyResources();
}

void TX11PanelWindow::DestroyResources() {
  if (FDisplay == nullptr) return;
  GiveFocusBack();
  {
    TX11ErrorTrap trap(FDisplay);
    FImage.Destroy();
    if (FContext != nullptr) XFreeGC(FDisplay, FContext);
    FContext = nullptr;
    if (FWindow != 0 && FWindowAlive) XDestroyWindow(FDisplay, FWindow);
    FWindow = 0;
    FWindowAlive = false;
    trap.Sync();
  }
  XCloseDisplay(FDisplay);
  FDisplay = nullptr;
}

// ---------------------------------------------------------------------------------------------
// The three ways in: idle, event procedure, own thread

void TX11PanelWindow::Idle() {
  NoteHostCall();
  std::unique_lock lock(FSlot->Lock, std::try_to_lock);
  if (!lock.owns_lock()) return;  // our thread is serving right now
  ServeLocked();
}

void TX11PanelWindow::WithClient(const std::function<void()>& Work) {
  std::lock_guard lock(FSlot->Lock);
  if (FDisplay == nullptr) return;
  Work();
  UpdateFocus();
  Upload();
}

void TX11PanelWindow::EventProc(XEvent* Event) {
  GuardedEntry([Event] {
    if (Event == nullptr) return;
    const std::shared_ptr<TServeSlot> slot = FindSlot(Event->xany.window);
    if (slot == nullptr) return;
    std::shared_ptr<THostCallOutlet> hostCalls;
    {
      std::lock_guard lock(slot->Lock);
      if (slot->Owner == nullptr) return;  // closing
      slot->Owner->ServeEvent(*Event);
      hostCalls = slot->Owner->FHostCallOutlet;
    }
    if (hostCalls != nullptr) hostCalls->Deliver();
  });
}

void TX11PanelWindow::ServeEvent(const XEvent& Event) {
  NoteHostCall();
  // An event the host read from our own connection is handled as it is; an event of the host's
  // connection only tells us that something happened, and our queue says what.
  if (Event.xany.display == FDisplay)
    HandleEvent(Event);
  else if (Event.type == Expose && Event.xany.window == FWindow)
    FExposed.push_back({Event.xexpose.x, Event.xexpose.y, Event.xexpose.x + Event.xexpose.width,
                        Event.xexpose.y + Event.xexpose.height});
  ServeLocked();
}

void TX11PanelWindow::StartPump() {
  FPump = std::thread([this, control = FPumpControl] {
    GuardedEntry([&] {
      while (PumpRound(*control)) {
      }
    });
  });
}

// Stops the own thread. A thread inside a host call is not waited for: it finds the stop when
// the host returns and ends without touching the window again.
void TX11PanelWindow::StopPump() {
  if (!FPump.joinable()) return;
  bool inHostCall = false;
  {
    std::lock_guard lock(FPumpControl->Lock);
    FPumpControl->Stop = true;
    inHostCall = FPumpControl->InHostCall;
  }
  FPumpControl->Wake.notify_all();
  if (inHostCall)
    FPump.detach();
  else
    FPump.join();
}

bool TX11PanelWindow::PumpRound(TPumpControl& Control) {
  {
    std::unique_lock wait(Control.Lock);
    if (Control.Wake.wait_for(wait, kPumpPeriod, [&] { return Control.Stop; })) return false;
  }
  if (HostSilent()) {
    std::unique_lock lock(FSlot->Lock, std::try_to_lock);
    if (lock.owns_lock() && FSlot->Owner != nullptr) ServeLocked();
  }
  if (!HostGone()) return true;
  // A host that makes no call at all: deliver its notifications ourselves, with no lock held.
  const std::shared_ptr<THostCallOutlet> hostCalls = FHostCallOutlet;
  {
    std::lock_guard lock(Control.Lock);
    if (Control.Stop) return false;
    Control.InHostCall = true;
  }
  if (hostCalls != nullptr) hostCalls->Deliver();
  std::lock_guard lock(Control.Lock);
  Control.InHostCall = false;
  return !Control.Stop;
}

// ---------------------------------------------------------------------------------------------
// Serving: events, the client's work, the tool tip, the upload

void TX11PanelWindow::ServeLocked() {
  if (FDisplay == nullptr) return;
  DrainEvents();
  FClient.Tick();
  UpdateFocus();
  UpdateHint();
  Upload();
}

void TX11PanelWindow::UpdateFocus() {
  const bool wanted = FWindowAlive && FClient.WantsKeyboard();
  if (wanted == FHoldsFocus) return;
  if (!wanted) {
    GiveFocusBack();
    return;
  }
  TX11ErrorTrap trap(FDisplay);
  int revert = 0;
  XGetInputFocus(FDisplay, &FPreviousFocus, &revert);
  XSelectInput(FDisplay, FWindow, kTypingEventMask);
  XSetInputFocus(FDisplay, FWindow, RevertToParent, CurrentTime);
  FHoldsFocus = trap.Sync();
  if (!FHoldsFocus) {
    TX11ErrorTrap undo(FDisplay);
    XSelectInput(FDisplay, FWindow, kEventMask);
    undo.Sync();
  }
}

// To the window that had it (or back to following the pointer), or, when that is gone or no
// window had it, to the host's window that holds ours.
void TX11PanelWindow::GiveFocusBack() {
  if (!FHoldsFocus) return;
  FHoldsFocus = false;
  if (FWindowAlive) {
    TX11ErrorTrap trap(FDisplay);
    XSelectInput(FDisplay, FWindow, kEventMask);
    trap.Sync();
  }
  const bool had = FPreviousFocus != None && FPreviousFocus != FWindow;
  for (const Window target : {had ? FPreviousFocus : FParent, FParent}) {
    TX11ErrorTrap trap(FDisplay);
    XSetInputFocus(FDisplay, target, RevertToPointerRoot, CurrentTime);
    if (trap.Sync()) return;
  }
  TX11ErrorTrap trap(FDisplay);
  XSetInputFocus(FDisplay, PointerRoot, RevertToPointerRoot, CurrentTime);
  trap.Sync();
}

void TX11PanelWindow::HandleKey(XKeyEvent Event) {
  char text[8] = {};
  KeySym symbol = NoSymbol;
  const int length = XLookupString(&Event, text, sizeof text - 1, &symbol, nullptr);
  TWindowKey key = TWindowKey::Character;
  char character = '\0';
  if (EntryKey(symbol, text, length, key, character)) FClient.KeyDown(key, character);
}

void TX11PanelWindow::DrainEvents() {
  // XPending reads what has arrived without waiting; XNextEvent then only takes from the queue.
  while (XPending(FDisplay) > 0) {
    XEvent event;
    XNextEvent(FDisplay, &event);
    if (event.type == MotionNotify) TakeLatestMotion(event);
    HandleEvent(event);
  }
}

// A drag sets its value from the distance to where it began, so of a run of queued moves with
// the same keys and buttons only the last one matters.
void TX11PanelWindow::TakeLatestMotion(XEvent& Event) {
  while (XEventsQueued(FDisplay, QueuedAlready) > 0) {
    XEvent next;
    XPeekEvent(FDisplay, &next);
    if (next.type != MotionNotify || next.xmotion.window != Event.xmotion.window ||
        next.xmotion.state != Event.xmotion.state)
      return;
    XNextEvent(FDisplay, &Event);
  }
}

void TX11PanelWindow::HandleEvent(const XEvent& Event) {
  if (Event.xany.window != FWindow) return;
  switch (Event.type) {
    case Expose:
      FExposed.push_back({Event.xexpose.x, Event.xexpose.y, Event.xexpose.x + Event.xexpose.width,
                          Event.xexpose.y + Event.xexpose.height});
      break;
    case ButtonPress: HandleButton(Event.xbutton, true); break;
    case KeyPress: HandleKey(Event.xkey); break;
    case ButtonRelease: HandleButton(Event.xbutton, false); break;
    case MotionNotify:
      TrackHover(Event.xmotion.x, Event.xmotion.y, Event.xmotion.state);
      FClient.MouseMove(ShiftFromState(Event.xmotion.state), Event.xmotion.x, Event.xmotion.y);
      break;
    case EnterNotify: TrackHover(Event.xcrossing.x, Event.xcrossing.y, Event.xcrossing.state); break;
    case LeaveNotify:
      FHover.Stop(FClient);
      break;
    case DestroyNotify:
      // The host destroyed its window and ours with it.
      if (Event.xdestroywindow.window == FWindow) FWindowAlive = false;
      break;
    default: break;
  }
}

// X reports the keys and buttons held before the event; the panel expects a press to include
// its button and a release to leave it out. While a button is held, X keeps sending the
// pointer's events to our window even outside it (the implicit grab of a press).
void TX11PanelWindow::HandleButton(const XButtonEvent& Event, bool Pressed) {
  if (const int notches = WheelNotches(Event.button); notches != 0) {
    if (Pressed) FClient.MouseWheel(notches, ShiftFromState(Event.state), Event.x, Event.y);
    return;
  }
  TWindowButton button;
  unsigned bit = 0;
  if (!ButtonFromNumber(Event.button, button, bit)) return;
  FHover.Stop(FClient);
  const unsigned shift = ShiftFromState(Event.state);
  if (Pressed) {
    FClient.MouseDown(button, shift | bit | (IsDoubleClick(Event) ? wmDouble : 0u), Event.x, Event.y);
  } else {
    // A press that became a drag starts no double-click.
    if (std::abs(Event.x - FLastPressX) > kDoubleClickDistance || std::abs(Event.y - FLastPressY) > kDoubleClickDistance)
      FLastPressButton = 0;
    FClient.MouseUp(button, shift & ~bit, Event.x, Event.y);
  }
}

// The second press of a pair; a third press starts a new pair.
bool TX11PanelWindow::IsDoubleClick(const XButtonEvent& Event) {
  const bool isDouble = !FLastPressWasDouble && Event.button == FLastPressButton &&
                        Event.time - FLastPressTime <= kDoubleClickMilliseconds &&
                        std::abs(Event.x - FLastPressX) <= kDoubleClickDistance &&
                        std::abs(Event.y - FLastPressY) <= kDoubleClickDistance;
  FLastPressButton = Event.button;
  FLastPressTime = Event.time;
  FLastPressX = Event.x;
  FLastPressY = Event.y;
  FLastPressWasDouble = isDouble;
  return isDouble;
}

void TX11PanelWindow::TrackHover(int X, int Y, unsigned State) {
  if ((State & (Button1Mask | Button2Mask | Button3Mask)) != 0) return;
  FHover.Moved(FClient, X, Y);
}

void TX11PanelWindow::UpdateHint() {
  if (FWindowAlive) FHover.ShowWhenDue(FClient, FOptions.HintDelayMilliseconds);
}

void TX11PanelWindow::Upload() {
  std::vector<TWindowRect> rects;
  rects.swap(FExposed);
  FClient.Paint(rects);
  if (rects.empty() || !FWindowAlive) return;
  if (rects.size() > kMaxUploadRects) rects = {Union(rects)};
  const TWindowPixels pixels = FClient.Pixels();
  TX11ErrorTrap trap(FDisplay);
  for (const TWindowRect& area : rects) FImage.Put(FWindow, FContext, pixels, area);
  // Also the point after which the shared image may be written again.
  trap.Sync();
}

}  // namespace

std::unique_ptr<TPanelWindow> TPanelWindow::Open(void* Parent, int Width, int Height, TPanelWindowClient& Client,
                                                 const TPanelWindowOptions& Options,
                                                 std::shared_ptr<THostCallOutlet> HostCalls) {
  if (Parent == nullptr) return nullptr;
  auto window = std::make_unique<TX11PanelWindow>(Client, Options, Width, Height, std::move(HostCalls));
  if (!window->Create(static_cast<Window>(reinterpret_cast<std::uintptr_t>(Parent)))) return nullptr;
  return window;
}
