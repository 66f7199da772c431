// The clock of a run under faults: one that stands still or crawls (the
// run must end with ratings of 0 and say why), a run suspended during its
// timed work, and a change of the UTC offset (daylight saving) inside it;
// and a working clock, which must trigger none of it.

#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/text_compare.h"

using testsupport::crlf;
using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::StdinMode;

namespace {

struct Program {
  const char* name;
  const char* path;
  std::vector<std::string> args;
  const char* workingClock;  // a schedule of the program's own tests
  const char* increment;     // its step per reading, for a start of our own
  const char* finalRunStarts;  // printed right before the rated run
  const char* zeroRating;      // the rating line of a run rated 0
  const char* normalErr;       // stderr of an ordinary run
};

const Program kPrograms[] = {
    {"whetcal", WHETCAL_PATH, {"N"}, "@2026-03-05 10:00:00 i0.5", "i0.5", "Use ",
     "\r\nMWIPS                                              0.000", ""},
    {"dhry", DHRY_PATH, {"N"}, "@2026-03-05 10:00:00 i6", "i6", " runs ",
     "\r\nVAX  MIPS rating =                                  0.00 \r\n", ""},
#ifdef WHETFORM_PATH
    {"whetform", WHETFORM_PATH, {}, "@2026-03-05 10:00:00 i0.5", "i0.5", "passes used",
     "\r\nMWIPS                                                  .000", ""},
#endif
#ifdef WHETCLASSIC_PATH
    {"whetclassic", WHETCLASSIC_PATH, {}, "@2026-03-05 10:00:00 i0.5", "i0.5", "LOOP CONTENT",
     "SPEED =   0.00000 MILLION", "\nExecution terminated : 0\n"},
#endif
    {"whetcompiled", WHETCOMPILED_PATH, {}, "@2026-03-05 10:00:47 i0.405", "i0.405",
     "Running time about 3 Minutes", "SPEED =    0.0000 MILLION", ""},
};

enum class Clock { Stands, Crawls, Works, Suspended, OffsetChanges };

struct Case {
  const char* name;
  Clock clock;
};

const Case kCases[] = {
    {"StandingStill", Clock::Stands},
    {"Crawling", Clock::Crawls},
    {"Working", Clock::Works},
    {"SuspendedInTheRatedRun", Clock::Suspended},
    {"DaylightSavingBeginsInTheRun", Clock::OffsetChanges},
};

struct Param {
  const Program* program;
  const Case* c;
};

void PrintTo(const Param& p, std::ostream* os) { *os << p.program->name << " " << p.c->name; }

std::vector<Param> allParams() {
  std::vector<Param> params;
  for (const Program& p : kPrograms)
    for (const Case& c : kCases)
      params.push_back({&p, &c});
  return params;
}

const char* const kStalled = "The clock does not advance: the run was ended early with ratings of 0\n";

class ClockFaults : public ::testing::TestWithParam<Param> {
 protected:
  void SetUp() override { dir_ = testsupport::makeTempDir("clock_faults_"); }
  void TearDown() override { testsupport::removeTree(dir_); }
  std::string dir_;
};

TEST_P(ClockFaults, RatingsAndMessagesFollowTheClock) {
  const Program& p = *GetParam().program;
  RunOptions o;
  o.args = p.args;
  o.workDir = dir_;
  o.stdinMode = StdinMode::DevNull;
  o.timeoutSeconds = 120;
  std::string err = p.normalErr;
  int exitCode = 0;
  switch (GetParam().c->clock) {
    case Clock::Stands:
    case Clock::Crawls:
      o.fakeTime = GetParam().c->clock == Clock::Stands ? "@2026-03-05 10:00:00 i0"
                                                        : "@2026-03-05 10:00:00 i0.000001";
      err = kStalled + err;
      exitCode = 3;
      break;
    case Clock::Works:
      o.fakeTime = p.workingClock;
      break;
    case Clock::Suspended:
      // A clock a hundred times as fast as real time: the rated run takes a
      // second or two, and the program is stopped for a tenth of it.
      o.fakeTime = "@2026-03-05 10:00:00 x100";
      o.signalWhenOutputContains = p.finalRunStarts;
      o.killSignal = SIGSTOP;
      o.resumeAfterMs = 100;
      err = "Warning: the ratings include a suspension of the run\n" + err;
      break;
    case Clock::OffsetChanges:
      // Ten seconds before the clocks go forward in central Europe.
      o.fakeTime = std::string("@2026-03-29 01:59:50 ") + p.increment;
      o.extraEnv = {"TZ=CET-1CEST,M3.5.0,M10.5.0/3"};
      err = "Warning: the ratings include a change of the clock's UTC offset\n" + err;
      break;
  }
  const RunResult r = testsupport::runProgram(p.path, o);
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exitCode, exitCode);
  EXPECT_SAME_TEXT(crlf(err), r.err);
  if (exitCode == 3) {
    EXPECT_NE(r.out.find(p.zeroRating), std::string::npos) << r.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, ClockFaults, ::testing::ValuesIn(allParams()),
                         [](const ::testing::TestParamInfo<Param>& info) {
                           return std::string(info.param.program->name) + "_" +
                                  info.param.c->name;
                         });

}  // namespace
