// The X side of a test host: its own connection, a top-level window the editor opens into,
// synthetic pointer and key input through XTest, and pictures of what is on screen.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

class TX11TestHost {
 public:
  TX11TestHost();
  ~TX11TestHost();
  TX11TestHost(const TX11TestHost&) = delete;
  TX11TestHost& operator=(const TX11TestHost&) = delete;

  bool Ready() const { return FDisplay != nullptr && FWindow != 0; }
  Display* Connection() const { return FDisplay; }
  Window HostWindow() const { return FWindow; }
  void* ParentHandle() const { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(FWindow)); }

  // Another top-level window, already destroyed when this returns: a parent that is gone.
  Window DestroyedWindow();
  // The windows the editor put into Parent.
  std::vector<Window> Children(Window Parent) const;

  // Pointer and keys, in coordinates of Target.
  void MoveTo(Window Target, int X, int Y);
  void Button(bool Pressed);
  // Notches of the wheel, upwards for Notches > 0; Horizontal turns it sideways (buttons 6, 7).
  void Wheel(int Notches, bool Horizontal = false);
  void Key(unsigned long KeySym, bool Pressed);
  void Flush() { XSync(FDisplay, False); }
  // Gives the host's window a new size, as a host does when an editor asks for one.
  void Resize(int Width, int Height);
  // The size of a window as the server has it.
  std::pair<int, int> SizeOf(Window Target) const;

  // The 0x00RRGGBB pixels of Width x Height at (0, 0) of Target.
  std::vector<std::uint32_t> Capture(Window Target, int Width, int Height) const;
  // Saves Pixels (Width x Height, 0x00RRGGBB) as a PNG file.
  static bool SavePng(const std::string& Path, const std::vector<std::uint32_t>& Pixels, int Width, int Height);

  // The address in a window's _XEventProc property, null if it has none.
  void (*EventProc(Window Target) const)(XEvent*);
  // Asks the server for Mask events of Target on the host's connection, as a host that
  // dispatches events to plug-in windows does.
  void Watch(Window Target, long Mask);
  // Hands every queued event of the host's connection for Target to Proc.
  void Dispatch(Window Target, void (*Proc)(XEvent*));

 private:
  Display* FDisplay = nullptr;
  Window FWindow = 0;
};

}  // namespace testsupport
