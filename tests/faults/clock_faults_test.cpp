// SPDX-License-Identifier: MIT
// The clock of a run under faults: one that stands still, crawls or runs
// backwards (the run must end with ratings of 0 and say why), a run
// suspended during its timed work, a change of the UTC offset (daylight
// saving) and a clock set back inside it; and a working clock, which must
// trigger none of it.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/suite_programs.h"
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
  // Times from the program's start, a day added to a reading before it.
  bool addsADay = false;
};

const Program kPrograms[] = {
    {"whetcal", WHETCAL_PATH, {"N"}, "@2026-03-05 10:00:00 i0.5", "i0.5", "Use ",
     "\r\nMWIPS                                              0.000", "", true},
    {"dhry", DHRY_PATH, {"N"}, "@2026-03-05 10:00:00 i6", "i6", " runs ",
     "\r\nVAX  MIPS rating =                                  0.00 \r\n", "", true},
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

enum class Clock { Stands, Crawls, Works, Suspended, OffsetChanges, RunsBackwards, JumpsBack };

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
    {"RunningBackwards", Clock::RunsBackwards},
    {"SetBackTwoHoursInTheRatedRun", Clock::JumpsBack},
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
const char* const kBackwards = "The clock runs backwards: the run was ended early with ratings of 0\n";
const char* const kWentBack =
    "Warning: the clock went back during the run (midnight, or the clock was set back); the "
    "ratings include that\n";

// A clock schedule in a file that libfaketime reads at every clock
// reading, replaced (by rename, so that no reading sees half a file) while
// the program runs.
class ClockFile {
 public:
  explicit ClockFile(const std::string& dir) : path_(dir + "/clock") {}
  void set(const std::string& schedule) const {
    {
      std::ofstream out(path_ + ".new", std::ios::trunc);
      out << schedule << "\n";
    }
    std::rename((path_ + ".new").c_str(), path_.c_str());
  }
  std::string variable() const { return "FAKETIME_TIMESTAMP_FILE=" + path_; }

 private:
  std::string path_;
};

// "@2026-03-05 HH:MM:SS" for a time of day in seconds.
std::string startAt(int secondsOfDay) {
  char text[32];
  std::snprintf(text, sizeof text, "@2026-03-05 %02d:%02d:%02d", secondsOfDay / 3600,
                secondsOfDay / 60 % 60, secondsOfDay % 60);
  return text;
}

// Processor time used by the children waited for so far.
double childrenProcessorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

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
  const ClockFile clockFile(dir_);
  std::atomic<bool> running{true};
  std::thread settingBack;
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
    case Clock::RunsBackwards:
      // From 10:00:00 on, set back by a second every 50 ms: the clock goes
      // back 19 seconds in each second of real time.
      clockFile.set(startAt(10 * 3600));
      o.fakeTime = "+0";
      o.extraEnv = {clockFile.variable()};
      settingBack = std::thread([&] {
        for (int back = 1; running; ++back) {
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          clockFile.set(startAt(10 * 3600 - back));
        }
      });
      err = kBackwards + err;
      exitCode = 3;
      break;
    case Clock::JumpsBack:
      // A clock a hundred times as fast as real time, set back by two hours
      // as the rated run starts.
      clockFile.set(startAt(10 * 3600) + " x100");
      o.fakeTime = "+0";
      o.extraEnv = {clockFile.variable()};
      o.signalWhenOutputContains = p.finalRunStarts;
      o.atOutput = [&] { clockFile.set(startAt(8 * 3600) + " x100"); };
      err = kWentBack + err;
      break;
  }
  const double processorBefore = childrenProcessorSeconds();
  const RunResult r = testsupport::runProgram(p.path, o);
  const double processorUsed = childrenProcessorSeconds() - processorBefore;
  running = false;
  if (settingBack.joinable()) settingBack.join();
  if (GetParam().c->clock == Clock::RunsBackwards && p.addsADay && r.exitCode == 0) {
    // The first setting back inside a timed interval gives it nearly a
    // day, which ends the calibration; the run completes, rated near 0,
    // with the warning. (Between two intervals, it leaves the later ones
    // negative, and the run ends as the others do.)
    err = std::string(kWentBack) + p.normalErr;
    exitCode = 0;
  }
  ASSERT_FALSE(r.timedOut);
  EXPECT_LT(processorUsed, 60.0);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exitCode, exitCode);
  EXPECT_SAME_TEXT(crlf(err), r.err);
  if (exitCode == 3) {
    EXPECT_NE(r.out.find(p.zeroRating), std::string::npos) << r.out;
  }
}

// Each row holds a program's own schedule and texts, written by hand: a
// benchmark added to the suite fails here until it has one.
TEST(FaultsClockTable, HasARowForEveryBenchmarkOfTheBuild) {
  for (const testsupport::SuiteBenchmark& b : testsupport::kSuiteBenchmarks) {
    const bool hasRow = std::any_of(std::begin(kPrograms), std::end(kPrograms),
                                    [&](const Program& p) { return std::string(p.name) == b.name; });
    EXPECT_EQ(hasRow, b.built) << b.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, ClockFaults, ::testing::ValuesIn(allParams()),
                         [](const ::testing::TestParamInfo<Param>& info) {
                           return std::string(info.param.program->name) + "_" +
                                  info.param.c->name;
                         });

}  // namespace
