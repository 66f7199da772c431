// SPDX-License-Identifier: MIT
// The seconds of the day as the clock forms them, rounded once to single.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "tests/support/float_bits.h"
#include "whetclassic/clock.h"

namespace whetclassic {
namespace {

using testsupport::bitsOf;

TEST(WhetclassicClock, SecondsOfDayRoundOnce) {
  struct Case {
    std::int16_t H, M, S, HS;
    std::uint32_t bits;
  };
  const Case cases[] = {
      {0, 0, 0, 1, 0x3C23D70A},     // 0.01
      {10, 0, 0, 50, 0x470CA080},   // 36000.5
      {18, 12, 16, 1, 0x47800001},  // 65536.01 -> 65536.0078125, steps of 2^-7
      {23, 59, 59, 99, 0x47A8BFFF}, // 86399.99 -> 86399.9921875
  };
  for (const Case& c : cases)
    EXPECT_EQ(bitsOf(secondsOfDay(c.H, c.M, c.S, c.HS)), c.bits)
        << c.H << ":" << c.M << ":" << c.S << "." << c.HS;
}

}  // namespace
}  // namespace whetclassic
