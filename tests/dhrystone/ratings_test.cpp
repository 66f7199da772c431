// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "dhrystone/ratings.h"
#include "dhrystone/report.h"
#include "platform/console.h"

using dhrystone::computeRatings;
using dhrystone::Ratings;
using platform::format;

namespace {

TEST(DhryRatings, WorkedExample160000RunsIn5_77Seconds) {
  const Ratings r = computeRatings(160000, 5.77);
  // The console's and the record's formats.
  EXPECT_EQ(format("%12.2lf", r.Microseconds), "       36.06");
  EXPECT_EQ(format("%10.0lf", r.DhrystonesPerSecond), "     27730");
  EXPECT_EQ(format("%12.2lf", r.VaxMips), "       15.78");
  // 5.77e6 / 160000 is 36.0625 exactly: printed as 36.06, the tie going to
  // the even digit.
  EXPECT_EQ(r.Microseconds, 0x1.208p+5);
  EXPECT_EQ(r.DhrystonesPerSecond, 0x1.b1468b504e164p+14);
  EXPECT_EQ(r.VaxMips, 0x1.f9093b157b830p+3);
}

// Cases where another order of the operations, or dividing by 1757 instead
// of multiplying by the rounded constant, gives a different last bit.
TEST(DhryRatings, OperationsInTheirOrder) {
  // 0.07 s * 1e6 first, then / 10000; not 0.07 * (1e6 / 10000) = 7.000000000000001.
  EXPECT_EQ(computeRatings(10000, 0.07).Microseconds, 0x1.cp+2);
  const Ratings r = computeRatings(10000, 0.03);
  EXPECT_EQ(r.DhrystonesPerSecond, 0x1.4585555555556p+18);
  // Times the double nearest to 1/1757 (0x1.2a66488f5f24ep-11); / 1757 would give ...cb6.
  EXPECT_EQ(r.VaxMips, 0x1.7b6f44b923cb7p+7);
}

TEST(DhryRatings, CheckComparesWithTheRunsOfTheLastPass) {
  EXPECT_TRUE(dhrystone::checkPassed(160010, 160000));
  EXPECT_FALSE(dhrystone::checkPassed(160010, 800000));
  EXPECT_FALSE(dhrystone::checkPassed(160009, 160000));
}

}  // namespace
