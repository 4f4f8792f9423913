// Floating-point environment control for code that runs on threads the host owns.
//
// The processing relies on IEEE results (infinities, NaN, denormals) and must never trap,
// whatever exceptions the host has unmasked on its thread. The guard masks every exception for
// the duration of a host call and gives the host its own control and status words back on
// return. Flush-to-zero and denormals-are-zero are left as the host set them.
#pragma once

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
#define ZUL5_FPU_X86 1
#include <xmmintrin.h>
#else
#include <cfenv>
#endif

namespace fpu {

#if defined(ZUL5_FPU_X86)

struct TFloatingPointState {
  unsigned int Mxcsr;
  unsigned short X87Control;
};

// x87 exception masks (IM DM ZM OM UM PM) and the SSE ones (bits 7 to 12 of MXCSR).
constexpr unsigned short kX87ExceptionMasks = 0x003F;
constexpr unsigned int kSseExceptionMasks = 0x1F80;

inline unsigned short ReadX87Control() {
  unsigned short cw = 0;
  __asm__ __volatile__("fnstcw %0" : "=m"(cw));
  return cw;
}

inline void WriteX87Control(unsigned short cw) { __asm__ __volatile__("fldcw %0" : : "m"(cw)); }

inline TFloatingPointState SaveFloatingPointState() { return {_mm_getcsr(), ReadX87Control()}; }

inline void RestoreFloatingPointState(const TFloatingPointState& state) {
  _mm_setcsr(state.Mxcsr);
  WriteX87Control(state.X87Control);
}

// Masks all six exceptions in both units; precision, rounding and denormal handling stay.
inline void MaskFloatingPointExceptions() {
  _mm_setcsr(_mm_getcsr() | kSseExceptionMasks);
  WriteX87Control(static_cast<unsigned short>(ReadX87Control() | kX87ExceptionMasks));
}

#else

struct TFloatingPointState {
  std::fenv_t Env;
};

inline TFloatingPointState SaveFloatingPointState() {
  TFloatingPointState s;
  std::fegetenv(&s.Env);
  return s;
}

inline void RestoreFloatingPointState(const TFloatingPointState& state) { std::fesetenv(&state.Env); }

inline void MaskFloatingPointExceptions() {
  std::fenv_t env;
  std::feholdexcept(&env);
}

#endif

// Masks all exceptions for its lifetime and restores the caller's state afterwards.
class TFloatingPointGuard {
 public:
  TFloatingPointGuard() : FSaved(SaveFloatingPointState()) { MaskFloatingPointExceptions(); }
  ~TFloatingPointGuard() { RestoreFloatingPointState(FSaved); }
  TFloatingPointGuard(const TFloatingPointGuard&) = delete;
  TFloatingPointGuard& operator=(const TFloatingPointGuard&) = delete;

 private:
  TFloatingPointState FSaved;
};

}  // namespace fpu
