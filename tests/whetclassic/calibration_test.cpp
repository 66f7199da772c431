// SPDX-License-Identifier: MIT
// The calibration arithmetic: the totals, the one-second test, the final
// multiplier and the rating. Expected values were worked out independently
// with exact rational arithmetic rounded as the program rounds (64-bit
// significand for intermediates, 24 bits where a single is stored).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "tests/support/float_bits.h"
#include "whetclassic/calibration.h"
#include "whetclassic/modules.h"

namespace whetclassic {
namespace {

using testsupport::bitsOf;
using testsupport::fromBits;

const float kJustOverOne = fromBits(0x3F800001);  // 1.00000012

TEST(WhetclassicCalibration, MultipliersGoOnToOneBillion) {
  EXPECT_EQ(kCalibrationSteps, 10);
  EXPECT_EQ(calibrationMultiplier(1), 1);
  EXPECT_EQ(calibrationMultiplier(5), 10000);
  EXPECT_EQ(calibrationMultiplier(10), 1000000000);
}

TEST(WhetclassicCalibration, TotalsRoundEveryPartialSum) {
  struct Case {
    float times[8];
    std::uint32_t totalBits;
  };
  const float nextAfterEighth = fromBits(0x3E000001);
  const Case cases[] = {
      // Exactly one second.
      {{0.125f, 0.125f, 0.125f, 0.125f, 0.125f, 0.125f, 0.125f, 0.125f}, 0x3F800000},
      // The excess of the last time is lost in the rounding of the sum.
      {{0.125f, 0.125f, 0.125f, 0.125f, 0.125f, 0.125f, 0.125f, nextAfterEighth}, 0x3F800000},
      // Eight times 0.1f: 0.80000007 (the exact sum is 0.80000001).
      {{0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f}, 0x3F4CCCCE},
      // Midnight inside line N2.
      {{0.75f, -86399.25f, 0.75f, 0.75f, 0.75f, 0.75f, 0.75f, 0.75f}, 0xC7A8BD00},  // -86394.0
  };
  for (const Case& c : cases) EXPECT_EQ(bitsOf(totalSeconds(c.times)), c.totalBits);
}

TEST(WhetclassicCalibration, VerdictOnOneCall) {
  struct Case {
    float TIME1;
    double processorSeconds;
    CalibrationVerdict verdict;
  };
  const Case cases[] = {
      // Exactly 1.0 s does not end the calibration; the next single does.
      {1.0f, 0.9, CalibrationVerdict::kTryNext},
      {kJustOverOne, 1.0, CalibrationVerdict::kFound},
      {4.0f, 0.001, CalibrationVerdict::kFound},  // a fast clock is believed
      {0.0f, 0.0, CalibrationVerdict::kTryNext},  // a short call
      {0.0f, 0.2, CalibrationVerdict::kTryNext},  // within the clock's resolution
      // A stopped or crawling clock: the call used more processor time
      // than the clock says passed.
      {0.0f, 0.3, CalibrationVerdict::kClockStopped},
      {0.5f, 0.8, CalibrationVerdict::kClockStopped},
      {1.0f, 6.0, CalibrationVerdict::kClockStopped},
      // Midnight inside a call shorter than the calibration's second: try
      // the next multiplier.
      {-86399.5f, 0.6, CalibrationVerdict::kTryNext},
      // A negative total for a call longer than that: the clock went back.
      {-86394.0f, 6.0, CalibrationVerdict::kClockGoesBack},
      {-2.0f, 1.3, CalibrationVerdict::kClockGoesBack},
  };
  for (const Case& c : cases)
    EXPECT_EQ(judgeCalibrationCall(c.TIME1, c.processorSeconds), c.verdict)
        << c.TIME1 << " " << c.processorSeconds;
}

TEST(WhetclassicCalibration, FinalMultiplier) {
  struct Case {
    float TIME1;
    std::int64_t N;
    std::int64_t NLOOP;
  };
  const Case cases[] = {
      {1.25f, 1, 144},
      {1.3f, 1, 138},  // 180 / 1.29999995 = 138.46
      {kJustOverOne, 1, 179},
      // 180 / 1.00558662 = 178.9999943, which would round to 179.0 in
      // single: the quotient is truncated unrounded.
      {fromBits(0x3F80B710), 1, 178},
      {6.0f, 10, 300},
      {180.0f, 1, 1},
      {fromBits(0x43340001), 1, 0},  // just over 180 s
      {200.0f, 1, 0},
      // Beyond 32 bits.
      {6.0f, 100000, 3000000},
      {kJustOverOne, 1000000000, 179000000000},
  };
  for (const Case& c : cases) EXPECT_EQ(finalMultiplier(c.TIME1, c.N), c.NLOOP) << c.TIME1;
}

TEST(WhetclassicCalibration, OverallSpeed) {
  struct Case {
    float TIME1, TIME2;
    std::int64_t NLOOP, N;
    std::uint32_t speedBits;
  };
  const Case cases[] = {
      {1.25f, 180.0f, 144, 1, 0x3DA3D70B},        // 0.080000006
      {1.3f, 179.25f, 138, 1, 0x3D9DABD8},        // 0.076987922
      {6.0f, 180.0f, 3000000, 100000, 0x44D05555},  // 1666.6666
      {4.0f, 4.0f, 45, 1, 0},                      // no time over the calibration
      {6.0f, -86394.0f, 30, 1, 0},                 // midnight inside the final run
  };
  for (const Case& c : cases)
    EXPECT_EQ(bitsOf(overallSpeed(c.TIME1, c.TIME2, c.NLOOP, c.N, 1)), c.speedBits)
        << c.TIME1 << " " << c.TIME2;
  // NLOOP = 0 after a call longer than 180 s: (0 - 1) x 0 is a zero.
  EXPECT_EQ(overallSpeed(200.0f, 200.0f, 0, 1, 1), 0.0f);
}

}  // namespace
}  // namespace whetclassic
