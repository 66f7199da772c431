// SPDX-License-Identifier: MIT
// End-to-end runs of the real whetclassic binary with its clock driven by
// libfaketime: each clock read advances the time by a fixed step, so every
// line time, the calibration, the final multiplier and every rate are
// known exactly. Expected texts are written as the program's records: each
// "\n" below is a CR LF on the wire, and a record's "\n" comes before it.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/text_compare.h"
#include "tests/support/break_run.h"

using testsupport::crlf;
using testsupport::RunOptions;
using testsupport::RunResult;

namespace {

const std::string kStart =
    "\n"
    "\n"
    "\n       SINGLE PRECISION FORTRAN WHETSTONE BENCHMARK PC VERSION"
    "\n"
    "\n          Running time should normally be about 3 minutes."
    "\n"
    "\n";
const std::string kHeading =
    "\n       LOOP CONTENT                MFLOPS       MOPS   TOTAL SECS"
    "\n";
const std::string kSpeedZero =
    "\n"
    "\n      SPEED =   0.00000 MILLION WHETSTONE INSTRUCTIONS PER SECOND"
    "\n"
    "\n";
const std::string kEnd = "\n";  // after the end line on standard error
const std::string kEndLine = "\nExecution terminated : 0\n";
const std::string kClockWentBack =
    "Warning: the clock went back during the run (midnight, or the clock was set back); the "
    "ratings include that\n";

// 0.5 s per read: every line of calibration call 1 (N = 1) takes 0.5 s,
// TIME1 = 4.0 > 1.0, NLOOP = trunc(180 / 4) x 1 = 45; the final call's
// lines take 0.5 s too, so TIME2 = TIME1 and SPEED = 0.
const char* const kHalfSecond = "@2026-03-05 10:00:00 i0.5";
const std::vector<std::string> kHalfSecondLines = {
    "\n       N1  FLOATING POINT          0.0173                0.500000",
    "\n       N2  FLOATING POINT          0.1210                0.500000",
    "\n       N3  IF THEN ELSE                        0.0931    0.500000",
    "\n       N4  FIXED POINT                         0.2835    0.500000",
    "\n       N5  SIN,COS,ATAN,FL.PT.                 0.0749    0.500000",
    "\n       N6  FLOATING POINT          0.4855                0.500000",
    "\n       N7  ASSIGNS                             0.1663    0.500000",
    "\n       N8  EXP,SQRT,ALOG,FL.PT.                0.0335    0.500000",
};

// 0.75 s per read from 23:59:58: line N2 of call 1 starts at 23:59:59.50
// and ends at 00:00:00.25, so its time is -86399.25 and TIME1 < 0; call 2
// (N = 10) totals 6.0, NLOOP = 30 x 10 = 300.
const char* const kMidnightInCalibration = "@2026-03-05 23:59:58 i0.75";
const std::vector<std::string> kMidnightInCalibrationLines = {
    "\n       N1  FLOATING POINT          0.0768                0.750000",
    "\n       N2  FLOATING POINT          0.5376                0.750000",
    "\n       N3  IF THEN ELSE                        0.4140    0.750000",
    "\n       N4  FIXED POINT                         1.2600    0.750000",
    "\n       N5  SIN,COS,ATAN,FL.PT.                 0.3328    0.750000",
    "\n       N6  FLOATING POINT          2.1576                0.750000",
    "\n       N7  ASSIGNS                             0.7392    0.750000",
    "\n       N8  EXP,SQRT,ALOG,FL.PT.                0.1488    0.750000",
};

// 25 s per read: call 1 totals 200 s, NLOOP = trunc(0.9) x 1 = 0, so no
// module loop runs in the final call and every rate is 0.
const char* const kLongCall = "@2026-03-05 10:00:00 i25";
const std::vector<std::string> kLongCallLines = {
    "\n       N1  FLOATING POINT          0.0000               25.000000",
    "\n       N2  FLOATING POINT          0.0000               25.000000",
    "\n       N3  IF THEN ELSE                        0.0000   25.000000",
    "\n       N4  FIXED POINT                         0.0000   25.000000",
    "\n       N5  SIN,COS,ATAN,FL.PT.                 0.0000   25.000000",
    "\n       N6  FLOATING POINT          0.0000               25.000000",
    "\n       N7  ASSIGNS                             0.0000   25.000000",
    "\n       N8  EXP,SQRT,ALOG,FL.PT.                0.0000   25.000000",
};

// 0.75 s per read from 23:59:46: calibration (N = 1) totals 6.0, NLOOP =
// 30; in the final call line N2 runs from 23:59:59.50 to 00:00:00.25: its
// time -86399.25 does not fit its field and its rate is 0; TIME2 < TIME1,
// so SPEED = 0.
const char* const kMidnightInFinalRun = "@2026-03-05 23:59:46 i0.75";
const std::vector<std::string> kMidnightInFinalRunLines = {
    "\n       N1  FLOATING POINT          0.0077                0.750000",
    "\n       N2  FLOATING POINT          0.0000              **********",
    "\n       N3  IF THEN ELSE                        0.0414    0.750000",
    "\n       N4  FIXED POINT                         0.1260    0.750000",
    "\n       N5  SIN,COS,ATAN,FL.PT.                 0.0333    0.750000",
    "\n       N6  FLOATING POINT          0.2158                0.750000",
    "\n       N7  ASSIGNS                             0.0739    0.750000",
    "\n       N8  EXP,SQRT,ALOG,FL.PT.                0.0149    0.750000",
};

// A clock that never moves: every call totals 0 s. The calibration gives
// up as soon as a call has used more processor time than that (well within
// a second here), the final call runs no module loop, SPEED = 0; stderr
// says why, and the exit status is not 0.
const char* const kStoppedClock = "2026-03-05 10:00:00";
const std::vector<std::string> kStoppedClockLines = {
    "\n       N1  FLOATING POINT          0.0000                0.000000",
    "\n       N2  FLOATING POINT          0.0000                0.000000",
    "\n       N3  IF THEN ELSE                        0.0000    0.000000",
    "\n       N4  FIXED POINT                         0.0000    0.000000",
    "\n       N5  SIN,COS,ATAN,FL.PT.                 0.0000    0.000000",
    "\n       N6  FLOATING POINT          0.0000                0.000000",
    "\n       N7  ASSIGNS                             0.0000    0.000000",
    "\n       N8  EXP,SQRT,ALOG,FL.PT.                0.0000    0.000000",
};

std::string joined(const std::vector<std::string>& lines, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += lines[i];
  return text;
}

std::string completeRun(const std::vector<std::string>& lines) {
  return crlf(kStart + kHeading + joined(lines, 8) + kSpeedZero + kEnd);
}

RunResult run(const char* fakeTime) {
  RunOptions options;
  options.stdinMode = testsupport::StdinMode::DevNull;
  options.fakeTime = fakeTime;
  options.timeoutSeconds = 120;
  return testsupport::runProgram(WHETCLASSIC_PATH, options);
}

struct Schedule {
  const char* name;
  const char* fakeTime;
  const std::vector<std::string>* lines;
  bool clockStopped = false;
  bool acrossMidnight = false;  // warned about on stderr
};

void PrintTo(const Schedule& s, std::ostream* os) { *os << s.name << " (" << s.fakeTime << ")"; }

class WhetclassicRun : public ::testing::TestWithParam<Schedule> {};

TEST_P(WhetclassicRun, WholeOutputAndExitCode) {
  const Schedule& s = GetParam();
  RunResult r = run(s.fakeTime);
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exitCode, s.clockStopped ? 3 : 0);
  EXPECT_SAME_TEXT(completeRun(*s.lines), r.out);
  const std::string stopped =
      s.clockStopped ? "The clock does not advance: the run was ended early with ratings of 0\n" : "";
  const std::string wentBack = s.acrossMidnight ? kClockWentBack : "";
  EXPECT_SAME_TEXT(crlf(stopped + wentBack + kEndLine), r.err);
}

INSTANTIATE_TEST_SUITE_P(
    WhetclassicSchedules, WhetclassicRun,
    ::testing::Values(Schedule{"CalibratedAtOne", kHalfSecond, &kHalfSecondLines},
                      Schedule{"MidnightInCalibration", kMidnightInCalibration,
                               &kMidnightInCalibrationLines, false, true},
                      Schedule{"CallLongerThan180Seconds", kLongCall, &kLongCallLines},
                      Schedule{"MidnightInFinalRun", kMidnightInFinalRun,
                               &kMidnightInFinalRunLines, false, true},
                      Schedule{"StoppedClock", kStoppedClock, &kStoppedClockLines, true}),
    [](const ::testing::TestParamInfo<Schedule>& info) { return std::string(info.param.name); });

// Ctrl-Break: the run ends at once with the break line on standard error,
// the pending CR LF on standard output and exit code 254.
TEST(WhetclassicBreak, EndsTheRunAtOnce) {
  struct Case {
    const char* what;
    std::string printedBefore;  // the output up to the break point
  };
  const Case cases[] = {
      {"before the heading", crlf(kStart)},
      {"in the final run, after line N4",
       crlf(kStart + kHeading + joined(kHalfSecondLines, 4))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::BreakResult r =
        testsupport::runWithBreakAfter(WHETCLASSIC_PATH, kHalfSecond, c.printedBefore.size());
    ASSERT_FALSE(r.timedOut);
    ASSERT_TRUE(r.reachedPoint);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitCode, 254);
    EXPECT_SAME_TEXT(c.printedBefore + "\r\n", r.out);
    EXPECT_SAME_TEXT("\r\nExecution terminated because of CTRL-BREAK\r\n", r.err);
  }
}

}  // namespace
