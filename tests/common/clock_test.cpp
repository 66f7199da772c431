// SPDX-License-Identifier: MIT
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

TEST(CommonClock, ACalibrationRunShowsAClockThatDoesNotKeepTime) {
  using common::ClockFault;
  const struct {
    double timeUsed, n1Seconds, processorSeconds;
    ClockFault fault;
  } cases[] = {
      {0.0, 0.0, 0.2, ClockFault::kNone},     // short: within the clock's resolution
      {0.0, 0.0, 0.3, ClockFault::kStands},   // a clock that stands still
      {0.02, 0.0, 1.5, ClockFault::kStands},  // one that crawls
      {3.0, 0.1, 0.01, ClockFault::kNone},    // a fast clock is believed
      // N1 counts a tenth of its clock time: 1.2 s + 9 x 0.1 s is the
      // 2.1 s that a busy working clock showed for 2.0 s of processor time.
      {1.2, 0.1, 2.0, ClockFault::kNone},
      // Midnight inside a run shorter than the 2 s target: no evidence.
      {-86399.0, 0.0, 1.9, ClockFault::kNone},
      {-86399.0, 0.0, 2.25, ClockFault::kNone},
      // Past the target and the allowance in processor time, the clock
      // still at or below it: set back, the run would go on for ever.
      {-86399.0, 0.0, 2.3, ClockFault::kGoesBack},
      {-4.23, -0.1, 40.0, ClockFault::kGoesBack},
  };
  for (const auto& c : cases)
    EXPECT_EQ(common::calibrationRunFault(c.timeUsed, c.n1Seconds, c.processorSeconds), c.fault)
        << c.timeUsed << " " << c.n1Seconds << " " << c.processorSeconds;
}

TEST(CommonClock, ACalibrationStepPastItsTargetInProcessorTimeOnly) {
  using common::ClockFault;
  // whetcompiled's whole seconds: target 9 s, allowance 2.5 s.
  EXPECT_EQ(common::calibrationStepFault(9.0, 11.5, 9.0, 2.5), ClockFault::kNone);
  EXPECT_EQ(common::calibrationStepFault(9.0, 11.6, 9.0, 2.5), ClockFault::kStands);
  EXPECT_EQ(common::calibrationStepFault(10.0, 40.0, 9.0, 2.5), ClockFault::kNone);  // ends anyway
  EXPECT_EQ(common::calibrationStepFault(-3.0, 11.6, 9.0, 2.5), ClockFault::kGoesBack);
  EXPECT_EQ(common::calibrationStepFault(-86390.0, 11.0, 9.0, 2.5), ClockFault::kNone);
}

}  // namespace
