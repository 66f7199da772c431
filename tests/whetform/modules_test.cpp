// SPDX-License-Identifier: MIT
// whetform's modules and run arithmetic in its numeric environment: the
// check values as bit patterns, the final pass count and the rating at
// their limits, and the floating-point traps.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/keep.h"
#include "platform/x87.h"
#include "tests/support/float_bits.h"
#include "whetform/calibration.h"
#include "whetform/modules.h"
#include "whetform/numeric.h"
#include "whetform/record_output.h"
#include "whetform/report.h"
#include "whetform/run.h"

namespace {

using testsupport::bitsOf;

// Runs each test with the program's x87 control word (and its trap
// message), and puts the previous word back afterwards.
class WhetformNumericEnvironment : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = platform::x87ControlWord();
    whetform::enterNumericEnvironment();
  }
  void TearDown() override { platform::setX87ControlWord(saved_); }

 private:
  std::uint16_t saved_ = 0;
};

TEST(WhetformConstants, AreTheSinglesOfTheBenchmark) {
  EXPECT_EQ(bitsOf(whetform::kT), 0x3EFFFFF8u);
  EXPECT_EQ(bitsOf(whetform::kT1), 0x3F000004u);
  EXPECT_EQ(bitsOf(whetform::kT2), 0x40000000u);
  EXPECT_EQ(bitsOf(whetform::kDuration), 0x42C80000u);
  EXPECT_EQ(bitsOf(whetform::kMflopsMarker), 0x47C34F80u);
  EXPECT_EQ(std::strlen(whetform::kCompilerText), 38u);
  EXPECT_EQ(std::strlen(whetform::kOptionsText), 38u);
}

TEST_F(WhetformNumericEnvironment, ControlWordHasExtendedPrecisionAndUnmaskedTraps) {
  const std::uint16_t word = platform::x87ControlWord();
  EXPECT_EQ(word & platform::kX87PrecisionControl, 0x0300);
  EXPECT_EQ(word & platform::kX87RoundingControl, 0);
  EXPECT_EQ(word & 0x3F, platform::kX87DenormalMask | platform::kX87UnderflowMask |
                             platform::kX87PrecisionMask);
}

TEST_F(WhetformNumericEnvironment, OnePassGivesTheCheckValues) {
  whetform::runModules(1, 100, 1.0f);
  // Held in extended through N5's and N8's passes, with N5 running N5
  // iterations; narrower temporaries change N2, N5, N6 and N8.
  const std::uint32_t expected[9] = {0,          0xBF8FF7D1, 0xBF8FB631, 0x3F800000, 0x41400000,
                                     0x3EFF86A0, 0x3F7FFFFE, 0x40400000, 0x3F403E9B};
  const char* const printed[9] = {"",
                                  "    -1.12475000000000000",
                                  "    -1.12274800000000000",
                                  "     1.00000000000000000",
                                  "    12.00000000000000000",
                                  "      .49907400000000000",
                                  "      .99999990000000000",
                                  "     3.00000000000000000",
                                  "      .75095530000000000"};
  for (int m = 1; m <= 8; ++m) {
    EXPECT_EQ(bitsOf(whetform::moduleResults[m].result), expected[m]) << "N" << m;
    EXPECT_EQ(whetform::editF(whetform::moduleResults[m].result, 24, 17), printed[m]) << "N" << m;
  }
  EXPECT_EQ(std::string(whetform::moduleResults[5].label, 18), "N5 sin,cos etc.   ");
  EXPECT_NE(whetform::checkSum, 0.0f);
  // T is back at its starting value after every module, and the library
  // functions left the control word as they found it.
  EXPECT_EQ(bitsOf(whetform::T), 0x3EFFFFF8u);
  EXPECT_EQ(platform::x87ControlWord() & 0x0F3F, whetform::kControlWord);
}

TEST_F(WhetformNumericEnvironment, NoPassLeavesTheStartingValues) {
  whetform::runModules(0, 100, 1.0f);
  const float expected[9] = {0, -1.0f, -1.0f, 1.0f, 0.0f, 0.5f, 1.0f, 3.0f, 0.75f};
  for (int m = 1; m <= 8; ++m) EXPECT_EQ(whetform::moduleResults[m].result, expected[m]) << "N" << m;
  EXPECT_EQ(whetform::checkSum, 4.25f);
}

TEST_F(WhetformNumericEnvironment, FinalPassCountNeverTraps) {
  struct Case {
    std::int32_t passes;
    float timeUsed;
    std::int32_t expected;
  };
  constexpr std::int32_t kLargest = std::numeric_limits<std::int32_t>::max();
  const Case cases[] = {
      {1, 3.55f, 28},                   // 100 / 3.55 = 28.17
      {1, 2.0f, 50},
      {25, 75.2f, 33},
      {1, 1000.0f, 1},                  // below one pass
      {5, -86396.45f, 1},               // a calibration run across midnight
      {9765625, 0.0f, 9765625},         // ten runs without a clock tick
      {9765625, 0.46f, 2122961918},     // just inside 32 bits
      {9765625, 0.45f, kLargest},       // just beyond
      {9765625, 0.01f, kLargest},
      {21474836, 100.0f, 21474836},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(whetform::finalPassCount(c.passes, 100.0f, c.timeUsed), c.expected)
        << c.passes << " passes in " << c.timeUsed << " s";
  }
}

TEST_F(WhetformNumericEnvironment, RatingFormsPassesTimesScaleBeyond32Bits) {
  EXPECT_EQ(whetform::editF(whetform::rating(28, 100, 3.55f), 9, 3), "   78.873");
  EXPECT_EQ(whetform::rating(28, 100, 0.0f), 0.0f);
  EXPECT_EQ(whetform::rating(28, 100, -86396.45f), 0.0f);
  // 2147483647 x 100 / 10 = 21474836470, the single 21474836480.
  EXPECT_EQ(whetform::rating(std::numeric_limits<std::int32_t>::max(), 100, 1.0f),
            21474836480.0f);
}

TEST_F(WhetformNumericEnvironment, MaskedExceptionsDoNotTrap) {
  whetform::Extended tiny = 1e-4000L;
  keep(tiny);
  whetform::Extended product = tiny * tiny;  // underflow
  keep(product);
  whetform::Extended third = whetform::Extended(1) / 3;  // precision
  keep(third);
  EXPECT_EQ(product, 0.0L);
  EXPECT_GT(third, 0.0L);
}

using WhetformTrapDeathTest = WhetformNumericEnvironment;

TEST_F(WhetformTrapDeathTest, EndsTheProgramWithItsMessage) {
  whetform::Extended zero = 0, one = 1, huge = 1e300L, big = 1e20L;
  keep(zero), keep(one), keep(huge), keep(big);
  EXPECT_EXIT(
      {
        whetform::Extended q = one / zero;
        keep(q);
        platform::waitForX87();
      },
      ::testing::ExitedWithCode(whetform::kFloatingPointErrorStatus),
      "Floating-point error: division by zero - Program terminated\\.");
  EXPECT_EXIT(
      {
        float f = float(huge);
        keep(f);
        platform::waitForX87();
      },
      ::testing::ExitedWithCode(whetform::kFloatingPointErrorStatus), "Floating-point error: overflow");
  // The unguarded pass-count conversion would fail like this.
  EXPECT_EXIT(
      {
        std::int32_t n = std::int32_t(big);
        keep(n);
        platform::waitForX87();
      },
      ::testing::ExitedWithCode(whetform::kFloatingPointErrorStatus),
      "Floating-point error: invalid operation");
}

}  // namespace
