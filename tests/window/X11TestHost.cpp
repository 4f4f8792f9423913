/*
 * Opens its own X connection and, when the XTest extension is present, a mapped 600x480 top-level
 * window; both are kept in FDisplay and FWindow, which every other method uses. Pointer, wheel and
 * key input is faked through XTest, and each such call ends with XSync so the server has handled
 * it before the test goes on. Capture reads a window's pixels, SavePng writes them to a file
 * through cairo, and EventProc, Watch and Dispatch let a test read a window's _XEventProc address
 * and pass this connection's queued events to a procedure.
 */
#include "window/X11TestHost.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <cairo.h>

#include <cstring>

namespace testsupport {

namespace {

constexpr int kHostWidth = 600;
constexpr int kHostHeight = 480;

}  // namespace

TX11TestHost::TX11TestHost() {
  FDisplay = XOpenDisplay(nullptr);
  if (FDisplay == nullptr) return;
  int event = 0, error = 0, major = 0, minor = 0;
  // Without XTest no window is made, so Ready() is false; the display stays open until the
  // destructor closes it.
  if (!XTestQueryExtension(FDisplay, &event, &error, &major, &minor)) return;
  const int screen = DefaultScreen(FDisplay);
  FWindow = XCreateSimpleWindow(FDisplay, RootWindow(FDisplay, screen), 0, 0, kHostWidth, kHostHeight, 0,
                                BlackPixel(FDisplay, screen), 0x303030);
  XMapWindow(FDisplay, FWindow);
  XSync(FDisplay, False);
}

TX11TestHost::~TX11TestHost() {
  if (FDisplay == nullptr) return;
  if (FWindow != 0) XDestroyWindow(FDisplay, FWindow);
  XCloseDisplay(FDisplay);
}

Window TX11TestHost::DestroyedWindow() {
  const Window gone = XCreateSimpleWindow(FDisplay, DefaultRootWindow(FDisplay), 0, 0, 10, 10, 0, 0, 0);
  XDestroyWindow(FDisplay, gone);
  // The sync makes the server process the destroy before the id is returned, so the id names no
  // live window.
  XSync(FDisplay, False);
  return gone;
}

std::vector<Window> TX11TestHost::Children(Window Parent) const {
  XSync(FDisplay, False);
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  std::vector<Window> found;
  // If the query fails, the result is an empty vector.
  if (XQueryTree(FDisplay, Parent, &root, &parent, &children, &count) != 0) found.assign(children, children + count);
  if (children != nullptr) XFree(children);
  return found;
}

void TX11TestHost::MoveTo(Window Target, int X, int Y) {
  int rootX = 0, rootY = 0;
  Window child = 0;
  // XTest motion takes root coordinates, so the Target-local point is translated first: Target at
  // root (100, 50) with X=10, Y=20 moves the pointer to (110, 70).
  XTranslateCoordinates(FDisplay, Target, DefaultRootWindow(FDisplay), X, Y, &rootX, &rootY, &child);
  XTestFakeMotionEvent(FDisplay, DefaultScreen(FDisplay), rootX, rootY, CurrentTime);
  Flush();
}

void TX11TestHost::Button(bool Pressed) {
  // Always button 1.
  XTestFakeButtonEvent(FDisplay, 1, Pressed ? True : False, CurrentTime);
  Flush();
}

void TX11TestHost::Wheel(int Notches, bool Horizontal) {
  // Notches=-3 with Horizontal false gives button 5, pressed and released three times; Notches=0
  // sends nothing and only syncs.
  const unsigned button = Horizontal ? (Notches > 0 ? 6u : 7u) : (Notches > 0 ? 4u : 5u);
  for (int i = 0; i < (Notches > 0 ? Notches : -Notches); ++i) {
    XTestFakeButtonEvent(FDisplay, button, True, CurrentTime);
    XTestFakeButtonEvent(FDisplay, button, False, CurrentTime);
  }
  Flush();
}

void TX11TestHost::Key(unsigned long KeySym, bool Pressed) {
  XTestFakeKeyEvent(FDisplay, XKeysymToKeycode(FDisplay, KeySym), Pressed ? True : False, CurrentTime);
  Flush();
}

std::vector<std::uint32_t> TX11TestHost::Capture(Window Target, int Width, int Height) const {
  std::vector<std::uint32_t> pixels;
  XImage* image = XGetImage(FDisplay, Target, 0, 0, static_cast<unsigned>(Width), static_cast<unsigned>(Height),
                            AllPlanes, ZPixmap);
  if (image == nullptr) return pixels;
  pixels.reserve(static_cast<std::size_t>(Width) * Height);
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x) pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu);
  XDestroyImage(image);
  return pixels;
}

bool TX11TestHost::SavePng(const std::string& Path, const std::vector<std::uint32_t>& Pixels, int Width,
                           int Height) {
  // Pixels must hold Width*Height values; each row of Width*4 bytes goes into a cairo row that may
  // be wider (stride), and flush before writing and mark_dirty after bracket the direct access to
  // the surface data.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, Width, Height);
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < Height; ++y)
    std::memcpy(data + static_cast<std::size_t>(y) * stride, Pixels.data() + static_cast<std::size_t>(y) * Width,
                static_cast<std::size_t>(Width) * 4);
  cairo_surface_mark_dirty(surface);
  const bool saved = cairo_surface_write_to_png(surface, Path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return saved;
}

void (*TX11TestHost::EventProc(Window Target) const)(XEvent*) {
  // With only_if_exists set, an atom that was never interned means no window can carry the
  // property.
  const Atom property = XInternAtom(FDisplay, "_XEventProc", True);
  if (property == None) return nullptr;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(FDisplay, Target, property, 0, 2, False, AnyPropertyType, &type, &format, &count,
                         &remaining, &data) != Success ||
      data == nullptr)
    return nullptr;
  std::uint64_t address = 0;
  // Up to two 32-bit items are read, the first as the low half and the second as the high half;
  // Xlib hands format-32 data back as longs, so each is cut to 32 bits, and items 0x1000 and 0x7F
  // give 0x0000007F00001000. Any other format or no items leaves the address 0.
  if (format == 32 && count >= 1) {
    const long* halves = reinterpret_cast<const long*>(data);
    address = static_cast<std::uint32_t>(halves[0]);
    if (count >= 2) address |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(halves[1])) << 32;
  }
  XFree(data);
  return reinterpret_cast<void (*)(XEvent*)>(static_cast<std::uintptr_t>(address));
}

void TX11TestHost::Watch(Window Target, long Mask) {
  // Sets this connection's event mask on Target.
  XSelectInput(FDisplay, Target, Mask);
  Flush();
}

void TX11TestHost::Dispatch(Window Target, void (*Proc)(XEvent*)) {
  // Drains only what is already queued; events for other windows, or all of them when Proc is
  // null, are taken off the queue and dropped.
  while (XPending(FDisplay) > 0) {
    XEvent event;
    XNextEvent(FDisplay, &event);
    if (event.xany.window == Target && Proc != nullptr) Proc(&event);
  }
}

}  // namespace testsupport

namespace testsupport {

void TX11TestHost::Resize(int Width, int Height) {
  XResizeWindow(FDisplay, FWindow, static_cast<unsigned>(Width), static_cast<unsigned>(Height));
  // The sync lets a following SizeOf see the new size.
  XSync(FDisplay, False);
}

std::pair<int, int> TX11TestHost::SizeOf(Window Target) const {
  Window root = 0;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  // A failed query answers {0, 0}.
  if (XGetGeometry(FDisplay, Target, &root, &x, &y, &width, &height, &border, &depth) == 0) return {0, 0};
  return {static_cast<int>(width), static_cast<int>(height)};
}

}  // namespace testsupport
