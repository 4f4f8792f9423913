// When a window's tool tip is due: the pointer has rested on the panel, no button held, for the
// delay. Each rest is looked at once, so a place without a tip is not asked again and again.
#pragma once

#include <chrono>

class THintHover {
 public:
  using TClock = std::chrono::steady_clock;

  // The pointer moved to (X, Y) with no button held: a new rest begins.
  void Moved(int X, int Y) {
    FHovering = true;
    FChecked = false;
    FX = X;
    FY = Y;
    FSince = TClock::now();
  }
  // The pointer left, or a button went down.
  void Stop() { FHovering = false; }
  // True once per rest, when it has lasted DelayMilliseconds.
  bool Due(int DelayMilliseconds) {
    if (!FHovering || FChecked) return false;
    if (TClock::now() - FSince < std::chrono::milliseconds(DelayMilliseconds)) return false;
    FChecked = true;
    return true;
  }
  int X() const { return FX; }
  int Y() const { return FY; }

 private:
  bool FHovering = false;
  bool FChecked = false;
  int FX = 0, FY = 0;
  TClock::time_point FSince{};
};
