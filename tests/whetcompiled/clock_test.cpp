// SPDX-License-Identifier: MIT
// The clock of whole seconds: the time string of one reading, and CLOCK's
// mix of three readings.

#include <gtest/gtest.h>

#include <string>

#include "whetcompiled/clock.h"

namespace {

using whetcompiled::clockValue;
using whetcompiled::timeString;

std::string text(int h, int m, int s, int hh) { return timeString({h, m, s, hh}).text; }

TEST(WhetcompiledTimeString, RoundsTheSecondsOnHundredths) {
  EXPECT_EQ(text(10, 0, 0, 0), "10:00:00");
  EXPECT_EQ(text(10, 0, 0, 49), "10:00:00");
  EXPECT_EQ(text(10, 0, 0, 50), "10:00:01");
  EXPECT_EQ(text(10, 0, 59, 50), "10:01:00");  // carries into the minutes
  EXPECT_EQ(text(10, 59, 59, 99), "11:00:00");  // and the hours
  EXPECT_EQ(text(23, 59, 59, 49), "23:59:59");
  EXPECT_EQ(text(23, 59, 59, 50), "24:00:00");  // the hours are not wrapped
  EXPECT_EQ(text(0, 0, 0, 10), "00:00:00");
}

TEST(WhetcompiledClock, SecondsMinutesAndHoursFromThreeReadings) {
  auto at = [](int h, int m, int s, int hh) { return timeString({h, m, s, hh}); };
  auto seconds = [](whetcompiled::Single v) { return v.toHostDouble(); };
  EXPECT_EQ(seconds(clockValue(at(10, 0, 47, 0), at(10, 0, 47, 40), at(10, 0, 47, 80))), 36047.0);
  // Half a second before midnight the clock reads 86400, just after it 0.
  EXPECT_EQ(seconds(clockValue(at(23, 59, 59, 50), at(23, 59, 59, 70), at(23, 59, 59, 90))), 86400.0);
  EXPECT_EQ(seconds(clockValue(at(0, 0, 0, 10), at(0, 0, 0, 20), at(0, 0, 0, 30))), 0.0);
  // A minute turning between the readings mixes two times: the seconds of
  // 10:00:59 with the minute of 10:01 read a minute ahead.
  EXPECT_EQ(seconds(clockValue(at(10, 0, 59, 0), at(10, 1, 0, 0), at(10, 1, 0, 0))), 36119.0);
  // An hour turning between the minutes and the hours: an hour ahead.
  EXPECT_EQ(seconds(clockValue(at(10, 59, 59, 0), at(10, 59, 59, 40), at(11, 0, 0, 0))), 43199.0);
  // The hour read after midnight, the rest before it.
  EXPECT_EQ(seconds(clockValue(at(23, 59, 58, 0), at(23, 59, 58, 90), at(0, 0, 0, 0))), 3598.0);
}

}  // namespace
