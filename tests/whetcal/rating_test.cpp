// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "whetcal/rating.h"

namespace {

struct PassCase {
  std::int32_t passes;
  float timeUsed;
  std::int32_t expected;
};

TEST(WhetcalTimedRunPasses, AimsAtTheTargetAndStaysWithinBounds) {
  const PassCase cases[] = {
      {25, 2.5f, 1000},              // 100 * 25 / 2.5
      {1, 3.55f, 28},                // truncated, not rounded
      {1, 150.0f, 1},                // below 1 pass: at least 1
      {5, 2.01f, 248},               // 248.756... truncated
      // Beyond 16 bits: a current machine needs tens of thousands of passes
      // for 100 seconds; the count must not wrap to a 1-pass run.
      {625, 2.05f, 30487},
      {3125, 2.05f, 152439},
      {1953125, 2.01f, 97170398},
      // Beyond 32 bits: saturated at the largest count.
      {9765625, 0.01f, std::numeric_limits<std::int32_t>::max()},
      // A clock that never advanced keeps the count of the last step.
      {9765625, 0.0f, 9765625},
  };
  for (const PassCase& c : cases) {
    EXPECT_EQ(whetcal::timedRunPasses(c.passes, 100, c.timeUsed), c.expected)
        << c.passes << " passes in " << c.timeUsed << " s";
  }
}

TEST(WhetcalMwipsRating, IsPassesTimesScaleOverTenTimesTheTime) {
  EXPECT_EQ(whetcal::mwipsRating(1000, 100, 100.0f), 100.0f);
  EXPECT_EQ(whetcal::mwipsRating(28, 100, 3.55f), float(2800.0 / (double(3.55f) * 10.0)));
  EXPECT_EQ(whetcal::mwipsRating(28, 100, 0.0f), 0.0f);
}

}  // namespace
