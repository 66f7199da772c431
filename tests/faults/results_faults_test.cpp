// The programs that file a results record, under faults: ended before the
// record is written, many runs appending to one file at once, and a real
// terminal for the key wait.

#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/support/pty_session.h"
#include "tests/support/run_program.h"
#include "tests/support/text_compare.h"

using testsupport::readFile;
using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::StdinMode;

namespace {

struct Program {
  const char* name;
  const char* path;
  const char* resultsFile;
  // A clock schedule that makes the run short and deterministic.
  const char* fakeTime;
  // Points the program passes before its record, in order.
  std::vector<const char*> milestones;
  const char* firstPrompt;
  const char* lastPrompt;
  bool keyWait;  // ends with a "Press any key" wait when asking questions
};

void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }

const Program kPrograms[] = {
    {"whetcal", WHETCAL_PATH, "Whets.txt", "@2026-03-05 10:00:00 i0.5",
     {"Calibrate", "N4 fixed point", "PC Supplier/model     ? ", "Cache size            ? "},
     "PC Supplier/model     ? ", "E-mail address        ? ", true},
    {"dhry", DHRY_PATH, "Dhry.txt", "@2026-03-05 10:00:00 i6",
     {"runs", "PC Supplier/model     ? ", "Cache size            ? "},
     "PC Supplier/model     ? ", "E-mail address        ? ", true},
    {"whetform", WHETFORM_PATH, "Whets.txt", "@2026-03-05 10:00:00 i0.5",
     // The prompts' first column is the carriage control: not shown.
     {"Calibrating", "N4 fixed point", "PC Supplier/model ", "Cache size        "},
     "PC Supplier/model ", "Mail address      ", false},
};

class ResultsFaults : public ::testing::TestWithParam<Program> {
 protected:
  void SetUp() override { dir_ = testsupport::makeTempDir("faults_"); }
  void TearDown() override { testsupport::removeTree(dir_); }
  std::string resultsPath() const { return dir_ + "/" + GetParam().resultsFile; }
  std::string dir_;
};

TEST_P(ResultsFaults, AProgramEndedBeforeItsLastAnswerAddsNothing) {
  const Program& p = GetParam();
  const std::string earlier = "an earlier record\r\n";
  std::vector<std::pair<int, const char*>> cases;
  for (const char* m : p.milestones) cases.push_back({SIGKILL, m});
  cases.push_back({SIGINT, p.milestones.back()});
  cases.push_back({SIGKILL, p.lastPrompt});
  cases.push_back({SIGINT, p.lastPrompt});
  cases.push_back({SIGTERM, p.lastPrompt});
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.second) + " signal " + std::to_string(c.first));
    FILE* f = fopen(resultsPath().c_str(), "wb");
    fputs(earlier.c_str(), f);
    fclose(f);
    RunOptions o;
    o.fakeTime = p.fakeTime;
    o.workDir = dir_;
    // The pipe stays open: after the eight answers typed, the last never
    // arrives, so the program is always before its record when signalled.
    o.stdinMode = StdinMode::Pipe;
    o.stdinText = "a\nb\nc\nd\ne\nf\ng\nh\n";
    o.signalWhenOutputContains = c.second;
    o.killSignal = c.first;
    o.timeoutSeconds = 60;
    RunResult r = testsupport::runProgram(p.path, o);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.signal, c.first);
    EXPECT_EQ(readFile(resultsPath()), earlier);
  }
}

TEST_P(ResultsFaults, SixteenRunsAppendingAtOnceLeaveSixteenWholeRecords) {
  const Program& p = GetParam();
  // One run alone gives the record every concurrent run must append whole.
  RunOptions o;
  o.args = {"N"};
  o.fakeTime = p.fakeTime;
  o.workDir = dir_;
  o.timeoutSeconds = 120;
  ASSERT_EQ(testsupport::runProgram(p.path, o).exitCode, 0);
  const std::string record = readFile(resultsPath());
  ASSERT_FALSE(record.empty());
  unlink(resultsPath().c_str());

  std::vector<std::thread> runs;
  std::vector<int> codes(16, -1);
  for (int i = 0; i < 16; ++i)
    runs.emplace_back([&, i] { codes[i] = testsupport::runProgram(p.path, o).exitCode; });
  for (std::thread& t : runs) t.join();
  for (int code : codes) EXPECT_EQ(code, 0);
  std::string expected;
  for (int i = 0; i < 16; ++i) expected += record;
  EXPECT_SAME_TEXT(expected, readFile(resultsPath()));
}

void waitForRawMode(const testsupport::PtySession& s) {
  for (int i = 0; i < 400 && (s.settings().c_lflag & ICANON); ++i) usleep(5000);
}

TEST_P(ResultsFaults, OnATerminalItReadsTheAnswersAndLeavesTheTerminalAsFound) {
  const Program& p = GetParam();
  testsupport::PtySession s(p.path, {}, p.fakeTime, dir_);
  ASSERT_TRUE(s.waitFor(p.firstPrompt));
  const termios before = s.settings();
  EXPECT_TRUE(before.c_lflag & ECHO);
  s.type("Acme\nP5\n133\n256K\nnone\nLinux\nMe\nHere\nme@example.org\n");
  if (p.keyWait) {
    ASSERT_TRUE(s.waitFor("Press any key to exit"));
    // The key is read without echo and without waiting for Enter.
    waitForRawMode(s);
    EXPECT_FALSE(s.settings().c_lflag & (ICANON | ECHO));
    s.type("x");
  }
  ASSERT_TRUE(s.waitExit());
  EXPECT_EQ(s.exitCode(), 0);
  if (p.keyWait) {
    EXPECT_NE(s.screen().find("If this is displayed you must close the window in the normal way"),
              std::string::npos);
  }
  EXPECT_EQ(s.settings().c_lflag, before.c_lflag);
  EXPECT_NE(readFile(resultsPath()).find("Acme"), std::string::npos);
}

TEST_P(ResultsFaults, InterruptedDuringTheKeyWaitTheTerminalIsPutBack) {
  const Program& p = GetParam();
  if (!p.keyWait) GTEST_SKIP() << p.name << " has no key wait";
  testsupport::PtySession s(p.path, {}, p.fakeTime, dir_);
  ASSERT_TRUE(s.waitFor(p.firstPrompt));
  const termios before = s.settings();
  s.type("\n\n\n\n\n\n\n\n\n");
  ASSERT_TRUE(s.waitFor("Press any key to exit"));
  waitForRawMode(s);
  s.signal(SIGINT);
  ASSERT_TRUE(s.waitExit());
  EXPECT_EQ(s.termSignal(), SIGINT);
  EXPECT_EQ(s.settings().c_lflag, before.c_lflag);
}

TEST_P(ResultsFaults, FinishesWithStdinClosedOrNull) {
  const Program& p = GetParam();
  for (StdinMode mode : {StdinMode::Closed, StdinMode::DevNull}) {
    RunOptions o;
    o.fakeTime = p.fakeTime;
    o.workDir = dir_;
    o.stdinMode = mode;
    o.timeoutSeconds = 60;
    RunResult r = testsupport::runProgram(p.path, o);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, ResultsFaults, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<Program>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
