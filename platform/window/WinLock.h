// A recursive lock of the Win32 API: a thread that holds it may take it again. The 32-bit
// cross-compiler's C++ library has no std::mutex, so the window code uses this on both.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

class TWinLock {
 public:
  TWinLock() { InitializeCriticalSection(&FSection); }
  ~TWinLock() { DeleteCriticalSection(&FSection); }
  TWinLock(const TWinLock&) = delete;
  TWinLock& operator=(const TWinLock&) = delete;

  void Enter() { EnterCriticalSection(&FSection); }
  bool TryEnter() { return TryEnterCriticalSection(&FSection) != FALSE; }
  void Leave() { LeaveCriticalSection(&FSection); }

 private:
  CRITICAL_SECTION FSection;
};

// Holds a TWinLock for its scope; with TryOnly it takes the lock only if no other thread has it.
class TWinLockHold {
 public:
  explicit TWinLockHold(TWinLock& Lock) : FLock(Lock), FHeld(true) { FLock.Enter(); }
  TWinLockHold(TWinLock& Lock, bool TryOnly) : FLock(Lock), FHeld(TryOnly ? Lock.TryEnter() : (Lock.Enter(), true)) {}
  ~TWinLockHold() {
    if (FHeld) FLock.Leave();
  }
  TWinLockHold(const TWinLockHold&) = delete;
  TWinLockHold& operator=(const TWinLockHold&) = delete;
  bool Held() const { return FHeld; }

 private:
  TWinLock& FLock;
  bool FHeld;
};
