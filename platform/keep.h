// SPDX-License-Identifier: MIT
#pragma once
// keep(v): an empty asm statement that claims to read and change v in its
// register. It costs no instruction, but the optimiser must compute every
// value handed to it, in order, and cannot fold a timed statement away,
// merge it with the next iteration or hoist it out of its loop. Used on
// every statement of the timed loops instead of volatile variables, which
// would add memory traffic to the measured work.
//
// The register classes are the processor's: on x86-64 floating point lives
// in SSE registers ("x") and the x87 stack top ("t"); on aarch64 in the
// SIMD and floating-point registers ("w"). aarch64 has no extended type
// (its long double is a 128-bit software format), so no keep takes one
// there and the programs that compute in it are built for x86 only.

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#define PLATFORM_KEEP_FLOAT "+x"
#define PLATFORM_KEEP_BYTE "+q"
#elif defined(__aarch64__)
#define PLATFORM_KEEP_FLOAT "+w"
#define PLATFORM_KEEP_BYTE "+r"
#else
#error "keep() knows the registers of x86-64 and aarch64 only"
#endif

inline void keep(float& v) { asm volatile("" : PLATFORM_KEEP_FLOAT(v)); }
inline void keep(double& v) { asm volatile("" : PLATFORM_KEEP_FLOAT(v)); }
#if defined(__x86_64__) || defined(__i386__)
inline void keep(long double& v) { asm volatile("" : "+t"(v)); }
#endif
inline void keep(std::int16_t& v) { asm volatile("" : "+r"(v)); }
inline void keep(std::int32_t& v) { asm volatile("" : "+r"(v)); }
inline void keep(std::int64_t& v) { asm volatile("" : "+r"(v)); }
inline void keep(std::uint32_t& v) { asm volatile("" : "+r"(v)); }
inline void keep(std::uint64_t& v) { asm volatile("" : "+r"(v)); }
inline void keep(std::uint8_t& v) { asm volatile("" : PLATFORM_KEEP_BYTE(v)); }

#undef PLATFORM_KEEP_FLOAT
#undef PLATFORM_KEEP_BYTE

// keepStored(v): claims to read and change the single v in memory. The
// rounded value must be stored there and is loaded back for its next use,
// as an x87 program stores a single into its variable (fstp m32, then
// fld m32); it costs no instruction of its own, whereas keep(float&) would
// add a move through an SSE register to every statement.
inline void keepStored(float& v) { asm volatile("" : "+m"(v)); }

// For memory the loop writes through a pointer: the asm may read it.
inline void keepMemory(const void* p) { asm volatile("" : : "r"(p) : "memory"); }
