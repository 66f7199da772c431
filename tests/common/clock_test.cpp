#include <gtest/gtest.h>

#include "common/clock.h"

namespace {

TEST(CommonClock, CountsHundredthsOfTheDay) {
  EXPECT_EQ(ticksOfDay(0, 0, 0, 0), 0u);
  EXPECT_EQ(ticksOfDay(10, 0, 1, 50), 3600150u);
  EXPECT_EQ(ticksOfDay(23, 59, 59, 99), 8639999u);
}

TEST(CommonClock, CorrectsOnceForMidnight) {
  EXPECT_EQ(ticksSince(100, 250), 150u);
  EXPECT_EQ(ticksSince(8639950, 30), 80u);  // 23:59:59.50 to 00:00:00.30
  EXPECT_EQ(ticksSince(500, 500), 0u);
}

}  // namespace
