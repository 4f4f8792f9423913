// When the host last called a window (idle or an event it handed in), readable from any
// thread: the window's fallback serves only while the host stays silent.
#pragma once

#include <atomic>
#include <chrono>

class THostCallClock {
 public:
  using TClock = std::chrono::steady_clock;

  void Note() { FLast.store(TClock::now().time_since_epoch().count(), std::memory_order_relaxed); }
  bool SilentFor(int Milliseconds) const {
    const TClock::time_point last{TClock::duration(FLast.load(std::memory_order_relaxed))};
    return TClock::now() - last >= std::chrono::milliseconds(Milliseconds);
  }

 private:
  std::atomic<TClock::rep> FLast{0};
};
