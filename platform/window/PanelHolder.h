// A plain child window that holds the panel's window inside a host's window, for hosts that keep
// the handle of the window they were given: the panel's own window is made anew when its zoom
// step changes, the holder stays, and only its size follows.
#pragma once

#include <cstdint>
#include <memory>

class TPanelHolder {
 public:
  // A holder of Width x Height inside the host's window Parent; null when there is no display or
  // the parent is gone.
  static std::unique_ptr<TPanelHolder> Open(void* Parent, int Width, int Height);
  virtual ~TPanelHolder() = default;
  TPanelHolder(const TPanelHolder&) = delete;
  TPanelHolder& operator=(const TPanelHolder&) = delete;

  // The window the panel opens into, and that the host is handed.
  virtual void* Handle() const = 0;
  // Gives the holder a new size, also as the size it asks of the window manager; false when the
  // server refused.
  virtual bool Resize(int Width, int Height) = 0;
  // Gives the holder a new size without asking anyone for it: a host's window larger than the
  // panel is filled with the holder's background, the colour of the panel's frame, instead of
  // showing an undrawn margin. The panel stays at the top left.
  virtual bool Fill(int Width, int Height) = 0;
  // The size of the host's window the holder lies in; false when the server cannot tell. A host
  // may agree to a size and never follow.
  virtual bool HostWindowSize(int& Width, int& Height) const = 0;

 protected:
  TPanelHolder() = default;
};
