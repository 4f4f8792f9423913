// An interval timer driven from outside: whoever owns the clock (the editor's idle call, a
// test) hands the elapsed milliseconds to Advance, and OnTimer runs once per full interval.
#pragma once

#include <functional>

class TDIBTimer {
 public:
  // At most this many events are delivered for one Advance, however long the gap was.
  static constexpr int kMaxEventsPerAdvance = 4;

  std::function<void()> OnTimer;

  int Interval() const { return FInterval; }
  void SetInterval(int Milliseconds) { FInterval = Milliseconds > 0 ? Milliseconds : 1; }
  bool Enabled() const { return FEnabled; }
  // Switching the timer on starts a new interval.
  void SetEnabled(bool Value) {
    if (Value && !FEnabled) FElapsed = 0;
    FEnabled = Value;
  }

  void Advance(int Milliseconds) {
    if (!FEnabled || Milliseconds <= 0) return;
    FElapsed += Milliseconds;
    for (int events = 0; FEnabled && FElapsed >= FInterval; ++events) {
      FElapsed -= FInterval;
      if (events == kMaxEventsPerAdvance) {
        FElapsed %= FInterval;
        break;
      }
      if (OnTimer) OnTimer();
    }
  }

 private:
  int FInterval = 1000;
  int FElapsed = 0;
  bool FEnabled = false;
};
