// The guard at every way into the plug-in from outside: the host's dispatcher, process and
// parameter calls, the entry point, the X11 event procedure, the Windows window procedure and
// timer, and the window's own thread. For the length of the call it sets the floating-point
// state the plug-in relies on (every exception masked; the caller's state comes back on
// return), and it stops every C++ exception at the boundary, so none ever unwinds into a host
// or ends a thread of ours. What the entry answers then is the fallback it names.
#pragma once

#include <type_traits>
#include <utility>

#include "platform/fpu/FloatingPointGuard.h"

class TEntryGuard {
 public:
  TEntryGuard() = default;
  TEntryGuard(const TEntryGuard&) = delete;
  TEntryGuard& operator=(const TEntryGuard&) = delete;

  // Runs Body and answers its result, or Fallback when it throws.
  template <typename TBody, typename TResult = std::invoke_result_t<TBody&>>
    requires(!std::is_void_v<TResult>)
  TResult Run(TBody&& Body, TResult Fallback) noexcept {
    try {
      return Body();
    } catch (...) {
      return Fallback;
    }
  }

  // Runs Body; an exception ends it there.
  template <typename TBody>
    requires std::is_void_v<std::invoke_result_t<TBody&>>
  void Run(TBody&& Body) noexcept {
    try {
      Body();
    } catch (...) {
    }
  }

 private:
  fpu::TFloatingPointGuard FFloatingPoint;
};

// One guarded entry in one line: GuardedEntry([&] { ... }) or GuardedEntry([&] { ... }, 0).
template <typename TBody, typename... TFallback>
auto GuardedEntry(TBody&& Body, TFallback&&... Fallback) noexcept {
  TEntryGuard guard;
  return guard.Run(std::forward<TBody>(Body), std::forward<TFallback>(Fallback)...);
}
