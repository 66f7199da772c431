// SPDX-License-Identifier: MIT
#pragma once
// A single's bit pattern and back: check values are compared by their
// bits, so that a difference in the last place is never rounded away.

#include <cstdint>
#include <cstring>

namespace testsupport {

inline std::uint32_t bitsOf(float v) {
  std::uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

inline float fromBits(std::uint32_t b) {
  float v;
  std::memcpy(&v, &b, sizeof v);
  return v;
}

}  // namespace testsupport
