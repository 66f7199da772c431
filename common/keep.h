#pragma once
// keep(v): an empty asm statement that claims to read and change v in its
// register. It costs no instruction, but the optimiser must compute every
// value handed to it, in order, and cannot fold a timed statement away,
// merge it with the next iteration or hoist it out of its loop. Used on
// every statement of the timed loops instead of volatile variables, which
// would add memory traffic to the measured work.

#include <cstdint>

inline void keep(float& v) { asm volatile("" : "+x"(v)); }
inline void keep(double& v) { asm volatile("" : "+x"(v)); }
inline void keep(long double& v) { asm volatile("" : "+t"(v)); }
inline void keep(std::int16_t& v) { asm volatile("" : "+r"(v)); }
inline void keep(std::int32_t& v) { asm volatile("" : "+r"(v)); }
inline void keep(std::int64_t& v) { asm volatile("" : "+r"(v)); }
inline void keep(std::uint32_t& v) { asm volatile("" : "+r"(v)); }
inline void keep(std::uint8_t& v) { asm volatile("" : "+q"(v)); }
// For memory the loop writes through a pointer: the asm may read it.
inline void keepMemory(const void* p) { asm volatile("" : : "r"(p) : "memory"); }
