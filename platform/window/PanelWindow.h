// A fixed-size window of the editor panel inside a window the host hands over. The window shows
// the panel's pixels, turns the platform's mouse events into calls of its client, and runs the
// client's regular work from whichever source comes first: the host's idle call, an event the
// host hands in, or a fallback of the window's own when the host stays silent (a thread on
// X11, a window timer on Windows, where the host's message loop runs the window).
//
// Everything the window does with its client happens under one lock of the window. Only code on
// the user-interface side takes it (the host's idle and event calls, the window's own thread),
// never the audio thread. The client's work never calls the host: it queues what the host must
// hear in an outlet, which the window empties after giving up its lock, on a thread the host
// called (the event procedure, the window procedure), or on its own thread only when the host
// has made no call at all for a long time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct TWindowRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

enum class TWindowButton { Left, Right, Middle };

// Keys and buttons held during a mouse event; the bits match the panel's shift state.
// wmDouble marks the second press of a double-click.
enum TWindowModifier : unsigned {
  wmShift = 1, wmAlt = 2, wmCtrl = 4, wmLeft = 8, wmRight = 16, wmMiddle = 32, wmDouble = 64
};

// The keys a text field needs; Character carries the text of a printable key.
enum class TWindowKey { Character, Enter, Escape, Backspace, Delete, Left, Right, Home, End };

// 32-bit pixels 0xAARRGGBB, opaque, rows from the top without padding.
struct TWindowPixels {
  int Width = 0;
  int Height = 0;
  const std::uint32_t* Pixels = nullptr;
};

// What the client's work queued for the host. Deliver runs with none of the window's locks held;
// it may call the host, which may call back into the plug-in.
class THostCallOutlet {
 public:
  virtual ~THostCallOutlet() = default;
  virtual void Deliver() = 0;
};

class TPanelWindowClient {
 public:
  virtual ~TPanelWindowClient() = default;
  // Coordinates are in window pixels; during a drag they may lie outside the window.
  virtual void MouseDown(TWindowButton Button, unsigned Shift, int X, int Y) = 0;
  virtual void MouseMove(unsigned Shift, int X, int Y) = 0;
  virtual void MouseUp(TWindowButton Button, unsigned Shift, int X, int Y) = 0;
  // Whole notches of the vertical wheel, Notches > 0 away from the user (upwards).
  virtual void MouseWheel(int Notches, unsigned Shift, int X, int Y) = 0;
  // Whether the client wants the keyboard now (a text entry is open); the window takes the input
  // focus only then and gives it back as soon as the client no longer wants it.
  virtual bool WantsKeyboard() const = 0;
  // A key pressed while the window had the focus; true when the client took it.
  virtual bool KeyDown(TWindowKey Key, char Character) = 0;
  // The regular work: timers, refresh from the plug-in, meters.
  virtual void Tick() = 0;
  // Brings the pixels up to date and appends the rectangles that changed.
  virtual void Paint(std::vector<TWindowRect>& Changed) = 0;
  virtual TWindowPixels Pixels() const = 0;
  // Tool tips, which a client may leave out (it then shows none).
  // The tool tip of whatever lies at (X, Y); empty for none.
  virtual std::string HintAt(int /*X*/, int /*Y*/) const { return {}; }
  // The pointer rested at (X, Y): the client draws the tool tip Text itself, until HideHint.
  virtual void ShowHint(int /*X*/, int /*Y*/, const std::string& /*Text*/) {}
  virtual void HideHint() {}
};

struct TPanelWindowOptions {
  // Serve the window by a fallback of our own (a thread on X11, a window timer on Windows) while
  // the host calls neither idle nor the event procedure.
  bool OwnPump = true;
  // How long the host may stay silent before that fallback serves, in milliseconds.
  int PumpAfterMilliseconds = 50;
  // How long the host must have made no call at all before that fallback also delivers what is
  // queued for the host (a host that never idles and hands in no events), in milliseconds.
  int PumpDeliversAfterMilliseconds = 500;
  // How long the pointer must rest before a tool tip shows, in milliseconds.
  int HintDelayMilliseconds = 500;
  // X11: upload through MIT shared memory when the server offers it.
  bool UseSharedMemory = true;
};

// The scale the desktop asks of applications, in percent (100 for none): GDK_SCALE, else the
// Xft.dpi resource, on X11; the DPI of the host's window Parent (or of the screen) on Windows.
int DesktopScalePercent(void* Parent);

class TPanelWindow {
 public:
  // Opens the window as a child of the host's window Parent, or answers null when the platform
  // has no window layer or the window cannot be made (no display, a parent that is gone).
  // HostCalls is delivered after every serve that runs on a host's call, except Idle, whose
  // caller delivers.
  static std::unique_ptr<TPanelWindow> Open(void* Parent, int Width, int Height, TPanelWindowClient& Client,
                                            const TPanelWindowOptions& Options,
                                            std::shared_ptr<THostCallOutlet> HostCalls);
  virtual ~TPanelWindow() = default;
  TPanelWindow(const TPanelWindow&) = delete;
  TPanelWindow& operator=(const TPanelWindow&) = delete;

  // The host's idle call: handles what is queued and repaints, unless another path is serving at
  // this moment (then it returns at once). Never waits for an event, and never delivers host
  // calls: the caller does, after it returns.
  virtual void Idle() = 0;
  // Runs Work on the client under the window's lock, for a host call that reaches the client
  // outside the window's own paths (a key the host hands to the editor); then brings the focus
  // and the pixels up to date. Work never calls the host.
  virtual void WithClient(const std::function<void()>& Work) = 0;
  // The platform's handle of the window (an X11 Window id, a Windows HWND), for tests and
  // diagnostics.
  virtual std::uintptr_t NativeHandle() const = 0;
  // How the pixels reach the screen: "shared memory", "put image", "DIB section" or "none".
  virtual const char* UploadMethod() const = 0;

 protected:
  TPanelWindow() = default;
};
