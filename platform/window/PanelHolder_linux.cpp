/*
 * Makes the X11 child window that holds the panel, on a display connection of its own that Create
 * opens and the destructor closes. The window's background is the frame colour, so any area the
 * panel leaves uncovered shows that colour. Each operation brackets its requests with a
 * TX11ErrorTrap and answers what the trap's Sync reports, so a refused request becomes a false
 * answer. Resize also updates the size hints; Fill only resizes.
 */
#include "platform/window/PanelHolder.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/window/X11ErrorTrap.h"

namespace {

// The colour of the panel's outer frame (a 24-bit visual's pixel).
constexpr unsigned long kFrameColour = 0x232528;

class TX11PanelHolder final : public TPanelHolder {
 public:
  // The display can be open with no window when Create failed, because Create resets FWindow to 0
  // then; the trap's result is ignored here, and the display is closed either way.
  ~TX11PanelHolder() override {
    if (FDisplay == nullptr) return;
    if (FWindow != 0) {
      TX11ErrorTrap trap(FDisplay);
      XDestroyWindow(FDisplay, FWindow);
      trap.Sync();
    }
    XCloseDisplay(FDisplay);
  }

  bool Create(Window Parent, int Width, int Height) {
    FDisplay = XOpenDisplay(nullptr);
    if (FDisplay == nullptr) return false;
    TX11ErrorTrap trap(FDisplay);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = kFrameColour;
    attributes.border_pixel = 0;
    FWindow = XCreateWindow(FDisplay, Parent, 0, 0, static_cast<unsigned>(Width), static_cast<unsigned>(Height), 0,
                            CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWBorderPixel, &attributes);
    // A bad Parent surfaces at this Sync; zeroing FWindow keeps the destructor from destroying a
    // window that never existed.
    if (!trap.Sync()) {
      FWindow = 0;
      return false;
    }
    // The hints are set before mapping, so they are in place when the window appears.
    AskSize(Width, Height);
    XMapWindow(FDisplay, FWindow);
    return trap.Sync();
  }

  void* Handle() const override { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(FWindow)); }

  bool Resize(int Width, int Height) override {
    TX11ErrorTrap trap(FDisplay);
    AskSize(Width, Height);
    XResizeWindow(FDisplay, FWindow, static_cast<unsigned>(Width), static_cast<unsigned>(Height));
    return trap.Sync();
  }

  bool Fill(int Width, int Height) override {
    TX11ErrorTrap trap(FDisplay);
    XResizeWindow(FDisplay, FWindow, static_cast<unsigned>(Width), static_cast<unsigned>(Height));
    return trap.Sync();
  }

  bool HostWindowSize(int& Width, int& Height) const override {
    TX11ErrorTrap trap(FDisplay);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    XWindowAttributes attributes{};
    // The parent XQueryTree reports is the host's window the holder lies in; the children list is
    // freed whatever the outcome.
    const bool asked = XQueryTree(FDisplay, FWindow, &root, &parent, &children, &count) != 0 &&
                       XGetWindowAttributes(FDisplay, parent, &attributes) != 0;
    if (children != nullptr) XFree(children);
    if (!trap.Sync() || !asked) return false;
    Width = attributes.width;
    Height = attributes.height;
    return true;
  }

 private:
  // Hosts that wrap an embedded window read its size from these hints.
  void AskSize(int Width, int Height) {
    XSizeHints hints{};
    hints.flags = PSize | PMinSize | PBaseSize;
    hints.width = hints.min_width = hints.base_width = Width;
    hints.height = hints.min_height = hints.base_height = Height;
    XSetWMNormalHints(FDisplay, FWindow, &hints);
  }

  Display* FDisplay = nullptr;
  Window FWindow = 0;
};

}  // namespace

std::unique_ptr<TPanelHolder> TPanelHolder::Open(void* Parent, int Width, int Height) {
  if (Parent == nullptr || Width <= 0 || Height <= 0) return nullptr;
  auto holder = std::make_unique<TX11PanelHolder>();
  if (!holder->Create(static_cast<Window>(reinterpret_cast<std::uintptr_t>(Parent)), Width, Height)) return nullptr;
  return holder;
}
