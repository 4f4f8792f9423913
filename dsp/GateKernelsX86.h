// The hold cascade's kernels for x86 processors, chosen at run time (the library itself is
// built for the baseline instruction set): one for AVX2 with FMA, one that also uses AVX-512's
// masked operations (AVX-512F and VL), which take the converging choice of each step into its
// rounding addition. Both compile GateCascadeX86.inl and give the same bits.
#pragma once

#include <cstdint>

#include "dsp/CpuFeatures.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define ZUL5_GATE_KERNELS_X86 1
#include <immintrin.h>

#define ZUL5_CASCADE_ISA avx2
#define ZUL5_CASCADE_TARGET __attribute__((target("avx2,fma")))
#define ZUL5_CASCADE_MASKS 0
#include "dsp/GateCascadeX86.inl"
#undef ZUL5_CASCADE_ISA
#undef ZUL5_CASCADE_TARGET
#undef ZUL5_CASCADE_MASKS

#define ZUL5_CASCADE_ISA avx512
#define ZUL5_CASCADE_TARGET __attribute__((target("avx2,fma,avx512f,avx512vl")))
#define ZUL5_CASCADE_MASKS 1
#include "dsp/GateCascadeX86.inl"
#undef ZUL5_CASCADE_ISA
#undef ZUL5_CASCADE_TARGET
#undef ZUL5_CASCADE_MASKS

#endif
