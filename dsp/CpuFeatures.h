// Run-time check for the instruction-set extensions of the dsp library's vector kernels; the
// library itself is built for the baseline instruction set.
#pragma once

namespace dsp_cpu {

// AVX2 with FMA, checked once per process.
inline bool HasAvx2Fma() {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  static const bool supported = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return supported;
#else
  return false;
#endif
}

// AVX-512 Foundation with the 128- and 256-bit forms (VL), on top of AVX2 with FMA; the
// compiler's check includes the operating system's support for the mask and vector state.
inline bool HasAvx512Vl() {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  static const bool supported =
      HasAvx2Fma() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
  return supported;
#else
  return false;
#endif
}

}  // namespace dsp_cpu
