// whetcal under faults: killed before its record is written, many runs
// appending to one Whets.txt at once, and a real terminal for its key wait.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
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

const char* const kHalfSecond = "@2026-03-05 10:00:00 i0.5";

class WhetcalFaults : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testsupport::makeTempDir("whetcal_faults_"); }
  void TearDown() override { testsupport::removeTree(dir_); }
  std::string whetsPath() const { return dir_ + "/Whets.txt"; }
  std::string dir_;
};

TEST_F(WhetcalFaults, AProgramEndedBeforeItsLastAnswerAddsNothing) {
  const std::string earlier = "an earlier record\r\n";
  struct Case {
    int signal;
    const char* reached;  // what the program has shown when the signal comes
    std::string typed;    // answers typed so far; more never come
  } cases[] = {
      {SIGKILL, "Calibrate", ""},
      {SIGKILL, "N4 fixed point", ""},
      {SIGINT, "PC Supplier/model     ? ", ""},
      {SIGKILL, "Cache size            ? ", "Acme\nP5\n133\n"},
      {SIGINT, "E-mail address        ? ", "a\nb\nc\nd\ne\nf\ng\nh\n"},
      {SIGTERM, "E-mail address        ? ", "a\nb\nc\nd\ne\nf\ng\nh\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reached);
    FILE* f = fopen(whetsPath().c_str(), "wb");
    fputs(earlier.c_str(), f);
    fclose(f);
    RunOptions o;
    o.fakeTime = kHalfSecond;
    o.workDir = dir_;
    o.stdinMode = StdinMode::Pipe;  // stays open: the last answers never arrive
    o.stdinText = c.typed;
    o.signalWhenOutputContains = c.reached;
    o.killSignal = c.signal;
    o.timeoutSeconds = 60;
    RunResult r = testsupport::runProgram(WHETCAL_PATH, o);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.signal, c.signal);
    EXPECT_EQ(readFile(whetsPath()), earlier);
  }
}

TEST_F(WhetcalFaults, SixteenRunsAppendingAtOnceLeaveSixteenWholeRecords) {
  // One run alone gives the record every concurrent run must append whole.
  RunOptions o;
  o.args = {"N"};
  o.fakeTime = kHalfSecond;
  o.workDir = dir_;
  o.timeoutSeconds = 120;
  ASSERT_EQ(testsupport::runProgram(WHETCAL_PATH, o).exitCode, 0);
  const std::string record = readFile(whetsPath());
  ASSERT_FALSE(record.empty());
  unlink(whetsPath().c_str());

  std::vector<std::thread> runs;
  std::vector<int> codes(16, -1);
  for (int i = 0; i < 16; ++i)
    runs.emplace_back([&, i] { codes[i] = testsupport::runProgram(WHETCAL_PATH, o).exitCode; });
  for (std::thread& t : runs) t.join();
  for (int code : codes) EXPECT_EQ(code, 0);
  std::string expected;
  for (int i = 0; i < 16; ++i) expected += record;
  EXPECT_SAME_TEXT(expected, readFile(whetsPath()));
}

TEST_F(WhetcalFaults, KeyWaitOnATerminalReadsOneKeyAndRestoresTheTerminal) {
  testsupport::PtySession s(WHETCAL_PATH, {}, kHalfSecond, dir_);
  ASSERT_TRUE(s.waitFor("PC Supplier/model     ? "));
  const termios before = s.settings();
  EXPECT_TRUE(before.c_lflag & ECHO);
  s.type("Acme\nP5\n133\n256K\nnone\nLinux\nMe\nHere\nme@example.org\n");
  ASSERT_TRUE(s.waitFor("Press any key to exit"));
  // The key is read without echo and without waiting for Enter.
  for (int i = 0; i < 200 && (s.settings().c_lflag & ICANON); ++i) usleep(5000);
  EXPECT_FALSE(s.settings().c_lflag & (ICANON | ECHO));
  s.type("x");
  ASSERT_TRUE(s.waitExit());
  EXPECT_EQ(s.exitCode(), 0);
  EXPECT_NE(s.screen().find("If this is displayed you must close the window in the normal way"),
            std::string::npos);
  const termios after = s.settings();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_NE(readFile(whetsPath()).find("PC model          Acme\r\n"), std::string::npos);
}

TEST_F(WhetcalFaults, InterruptedDuringTheKeyWaitTheTerminalIsPutBack) {
  testsupport::PtySession s(WHETCAL_PATH, {}, kHalfSecond, dir_);
  ASSERT_TRUE(s.waitFor("PC Supplier/model     ? "));
  const termios before = s.settings();
  s.type("\n\n\n\n\n\n\n\n\n");
  ASSERT_TRUE(s.waitFor("Press any key to exit"));
  for (int i = 0; i < 200 && (s.settings().c_lflag & ICANON); ++i) usleep(5000);
  s.signal(SIGINT);
  ASSERT_TRUE(s.waitExit());
  EXPECT_EQ(s.termSignal(), SIGINT);
  EXPECT_EQ(s.settings().c_lflag, before.c_lflag);
}

}  // namespace
