// SPDX-License-Identifier: MIT
// The calibration table, the final multiplier, RATE and the speed rating,
// and the run-time error line.

#include <gtest/gtest.h>

#include <cstdio>
#include <string_view>

#include "whetcompiled/constants.h"
#include "whetcompiled/program.h"

namespace {

using whetcompiled::Double;
using whetcompiled::Single;

Single seconds(int s) { return Single::fromInteger(s); }
Double whole(std::int64_t n) { return Double::fromInteger(n); }

TEST(WhetcompiledCalibration, ScalesTheMultiplierByTheTable) {
  struct Case {
    int total;
    std::int64_t loop;
    std::int64_t next;  // 0: the calibration ends
  };
  const Case cases[] = {
      {1, 1, 12},   {0, 1, 12},     {-86390, 4, 48},  // 1 or less, also after midnight
      {2, 1, 6},    {3, 11, 44},    {5, 12, 28},      // int(2.4 * 12): 2.4 is the single 2.4000001
      {5, 4, 9},    {7, 12, 21},    {7, 6, 11},       // int(1.7 * 12) + 1
      {8, 28, 43},  {9, 1, 2},      {9, 3, 4},        // int(1.2 * 3) + 1 = 4
      {4, 28, 0},   {6, 21, 0},     {10, 48, 0},
      {11, 12, 0},  {16, 1, 0},
  };
  for (const Case& c : cases) {
    Double next = whole(-1);
    const bool scaled = whetcompiled::nextLoop(seconds(c.total), whole(c.loop), next);
    EXPECT_EQ(scaled, c.next != 0) << c.total << " s at " << c.loop;
    if (scaled) {
      EXPECT_EQ(next.word, whole(c.next).word) << c.total << " s at " << c.loop;
    }
  }
}

TEST(WhetcompiledCalibration, FinalMultiplierAndSpeed) {
  EXPECT_EQ(whetcompiled::finalLoop(whole(12), seconds(11)).word, whole(196).word);
  EXPECT_EQ(whetcompiled::finalLoop(whole(1), seconds(16)).word, whole(11).word);
  EXPECT_EQ(whetcompiled::finalLoop(whole(43), seconds(4)).word, whole(1935).word);
  // single(0.1 * (864 - 48)) / (11 - 10): 0.1 is the single 0.100000001490116.
  EXPECT_EQ(whetcompiled::speedRating(whole(864), whole(48), seconds(11), seconds(10)).toHostDouble(),
            double(float(816 * double(0.1f))));
  EXPECT_EQ(whetcompiled::speedRating(whole(196), whole(12), seconds(10), seconds(11)).toHostDouble(),
            -double(float(184 * double(0.1f))));
}

TEST(WhetcompiledRate, MillionsOfOperationsPerSecondOrZero) {
  using namespace whetcompiled;
  TM = seconds(2);
  R = Single::fromInteger(2112);
  RATE();
  // (0.000001 * 2112) / 2, each step rounded to single.
  EXPECT_EQ(R.toHostDouble(), double(float(double(float(double(0.000001f) * 2112)) / 2)));
  for (int t : {0, -59}) {
    TM = seconds(t);
    R = Single::fromInteger(2112);
    RATE();
    EXPECT_TRUE(R.isZero()) << t;
  }
}

// The death test's screen goes to stderr, where EXPECT_EXIT reads it.
void toStandardError(std::string_view bytes) { std::fwrite(bytes.data(), 1, bytes.size(), stderr); }

TEST(WhetcompiledRuntimeError, PrintsTheErrorAndExitsWithStatusOne) {
  EXPECT_EXIT(
      {
        whetcompiled::screen.setSink(toStandardError);
        whetcompiled::setRuntimeErrorHandler(whetcompiled::stopWithRuntimeError);
        whetcompiled::screen.text("     SPEED");  // a line begun, then the error
        (void)whetcompiled::speedRating(whole(11), whole(1), seconds(16), seconds(16));
      },
      ::testing::ExitedWithCode(1),
      // GoogleTest reads a death test's output back as text, which on
      // Windows drops the CR; the end-to-end tests see the real bytes.
      "^     SPEED\r?\nDivision by zero at address 0000:0000\r?\n\r?\n$");
}

}  // namespace
