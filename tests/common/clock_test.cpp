#include <gtest/gtest.h>

#include "common/clock.h"
#include "common/clock_check.h"

namespace {

TEST(CommonClock, CountsHundredthsOfTheDay) {
  EXPECT_EQ(common::ticksOfDay(0, 0, 0, 0), 0u);
  EXPECT_EQ(common::ticksOfDay(10, 0, 1, 50), 3600150u);
  EXPECT_EQ(common::ticksOfDay(23, 59, 59, 99), 8639999u);
}

TEST(CommonClock, CorrectsOnceForMidnight) {
  EXPECT_EQ(common::ticksSince(100, 250), 150u);
  EXPECT_EQ(common::ticksSince(8639950, 30), 80u);  // 23:59:59.50 to 00:00:00.30
  EXPECT_EQ(common::ticksSince(500, 500), 0u);
}

TEST(CommonClock, ACalibrationRunShowsAClockThatDoesNotAdvance) {
  const struct {
    double timeUsed, n1Seconds, processorSeconds;
    bool stalled;
  } cases[] = {
      {0.0, 0.0, 0.2, false},    // short: within the clock's resolution
      {0.0, 0.0, 0.3, true},     // a clock that stands still
      {0.02, 0.0, 1.5, true},    // one that crawls
      {3.0, 0.1, 0.01, false},   // a fast clock is believed
      // N1 counts a tenth of its clock time: 1.2 s + 9 x 0.1 s is the
      // 2.1 s that a busy working clock showed for 2.0 s of processor time.
      {1.2, 0.1, 2.0, false},
      {-86399.0, 0.0, 5.0, false},  // midnight inside the run: no evidence
  };
  for (const auto& c : cases)
    EXPECT_EQ(common::calibrationRunStalled(c.timeUsed, c.n1Seconds, c.processorSeconds), c.stalled)
        << c.timeUsed << " " << c.n1Seconds << " " << c.processorSeconds;
}

}  // namespace
