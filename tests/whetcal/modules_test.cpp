// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "tests/support/float_bits.h"
#include "whetcal/run.h"

namespace {

using testsupport::bitsOf;

// The label is compared with its padding. The pattern holds the bits of a single, so the
// comparison is exact to the last bit, with no tolerance.
struct Expected {
  const char* label;
  std::uint32_t pattern;
};

// Entry 0 stays blank so that module numbers 1 to 8 index both this table and moduleResults. As
// examples of the patterns, 0x41400000 is 12.0 and 0x40400000 is 3.0.
TEST(WhetcalModules, CheckValuesOfOnePassAtScale100) {
  // Temporaries narrower than double change N1, N2 and N6; a dropped or
  // reordered statement changes the others.
  const Expected expected[9] = {{},
                                {"N1 floating point", 0xBF8FF7D1},
                                {"N2 floating point", 0xBF8FB631},
                                {"N3 if then else  ", 0x3F800000},
                                {"N4 fixed point   ", 0x41400000},
                                {"N5 sin,cos etc.  ", 0x3EFF8309},
                                {"N6 floating point", 0x3F7FFFFE},
                                {"N7 assignments   ", 0x40400000},
                                {"N8 exp,sqrt etc. ", 0x3F4048A8}};
  whetcal::runModules(1, 100, 1);
  for (int i = 1; i <= 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(whetcal::moduleResults[i].label, expected[i].label);
    EXPECT_EQ(bitsOf(whetcal::moduleResults[i].result), expected[i].pattern) << std::hex
        << bitsOf(whetcal::moduleResults[i].result);
  }
}

// moduleResults outlives a call. The first call, as step 1, stores the N1 result; the second, as
// step 2 without passes, must leave it alone while its own total starts afresh.
TEST(WhetcalModules, LaterStepsKeepTheResultsButResetTheCheckSum) {
  whetcal::runModules(1, 100, 1);
  const whetcal::RunTotals totals = whetcal::runModules(0, 100, 2);
  EXPECT_EQ(bitsOf(whetcal::moduleResults[1].result), 0xBF8FF7D1u);
  // With no pass the check values are the starting values.
  EXPECT_EQ(totals.checkSum, 4.25f);
}

// Run as step 1, so results stored by an earlier test are replaced. The sum is -1 - 1 + 1 + 0 +
// 0.5 + 1 + 3 + 0.75 = 4.25.
TEST(WhetcalModules, ZeroPassesGiveTheStartingValues) {
  const whetcal::RunTotals totals = whetcal::runModules(0, 100, 1);
  const float start[9] = {0, -1.0f, -1.0f, 1.0f, 0.0f, 0.5f, 1.0f, 3.0f, 0.75f};
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(whetcal::moduleResults[i].result, start[i]) << i;
  EXPECT_EQ(totals.checkSum, 4.25f);
}

// One million operations in 0.5 s rate 2.000 million per second; the kind decides only which
// column shows the rate.
TEST(WhetcalRecordModule, TimedRunPrintsTheModuleLineWithItsRate) {
  struct Case {
    whetcal::ModuleKind kind;
    float seconds;
    const char* line;
  } cases[] = {
      {whetcal::kRatedInMflops, 0.5f,
       "N6 floating point      0.99999988079071045         2.000              0.500\r\n"},
      {whetcal::kRatedInMops, 0.5f,
       "N6 floating point      0.99999988079071045                   2.000    0.500\r\n"},
      // A clock that did not advance rates the module 0.
      {whetcal::kRatedInMops, 0.0f,
       "N6 floating point      0.99999988079071045                   0.000    0.000\r\n"},
  };
  for (const Case& c : cases) {
    whetcal::recordModule("N6 floating point", 1000000.0f, c.kind, 0.99999988079071045f,
                            c.seconds, 1, 6);
    ::testing::internal::CaptureStdout();
    // Capture starts after the first call, so only the output of this one, with 0 as its sixth
    // argument, is compared.
    whetcal::recordModule("N6 floating point", 1000000.0f, c.kind, 0.99999988079071045f,
                            c.seconds, 0, 6);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.line);
    const whetcal::ModuleResult& m = whetcal::moduleResults[6];
    // A module rated in MFLOPS carries the marker in mops in place of a rate, and one rated in
    // MOPS must not.
    EXPECT_EQ(m.mops == whetcal::kMflopsMarker, c.kind == whetcal::kRatedInMflops);
  }
}

}  // namespace
