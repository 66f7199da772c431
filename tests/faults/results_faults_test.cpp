// SPDX-License-Identifier: MIT
// The programs that file a results record, under faults: ended before the
// record is written, many runs appending to one file at once, a full disk,
// a file-size limit, a console that fails, odd input, and a real terminal
// for the key wait.

#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/pty_session.h"
#include "tests/support/run_program.h"
#include "tests/support/suite_programs.h"
#include "tests/support/text_compare.h"

using testsupport::crlf;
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
  // A record line filed from the answers "A\rB\r...I\r": whetform ends an
  // answer at a CR, the others drop CRs.
  const char* crOnlyFiled;
};

void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }

const Program kPrograms[] = {
    {"whetcal", WHETCAL_PATH, "Whets.txt", "@2026-03-05 10:00:00 i0.5",
     {"Calibrate", "N4 fixed point", "PC Supplier/model     ? ", "Cache size            ? "},
     "PC Supplier/model     ? ", "E-mail address        ? ", true,
     "\r\nPC model          ABCDEFGHI\r\n"},
    {"dhry", DHRY_PATH, "Dhry.txt", "@2026-03-05 10:00:00 i6",
     {"runs", "PC Supplier/model     ? ", "Cache size            ? "},
     "PC Supplier/model     ? ", "E-mail address        ? ", true,
     "\r\nPC model             ABCDEFGHI\r\n"},
#ifdef WHETFORM_PATH
    {"whetform", WHETFORM_PATH, "Whets.txt", "@2026-03-05 10:00:00 i0.5",
     // The prompts' first column is the carriage control: not shown.
     {"Calibrating", "N4 fixed point", "PC Supplier/model ", "Cache size        "},
     "PC Supplier/model ", "Mail address      ", false,
     "\r\nCPU chip type     B                                     \r\n"
     "Clock MHz         C                                     \r\n"},
#endif
};

std::string setAppendOnly(const std::string& path, bool on);

class ResultsFaults : public ::testing::TestWithParam<Program> {
 public:
  void SetUp() override { dir_ = testsupport::makeTempDir("faults_"); }
  void TearDown() override {
    setAppendOnly(resultsPath(), false);
    if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
    testsupport::removeTree(dir_);
  }
  std::string resultsPath() const { return dir_ + "/" + GetParam().resultsFile; }
  std::string dir_;
  bool mounted_ = false;
};

// The file system's append-only attribute (chattr +a): the file takes
// appends but cannot be cut back. Returns why it could not be set, or "".
std::string setAppendOnly(const std::string& path, bool on) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return std::strerror(errno);
  int flags = 0;
  std::string error;
  if (ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
    error = std::strerror(errno);
  } else {
    flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
    if (ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0) error = std::strerror(errno);
  }
  close(fd);
  return error;
}

void writeFile(const std::string& path, const std::string& text) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
}

// Fills the file system that holds dir until it has no room left.
void fillUp(const std::string& dir) {
  FILE* f = fopen((dir + "/filler").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  setvbuf(f, nullptr, _IONBF, 0);
  const std::string block(512, 'f');
  while (fwrite(block.data(), 1, block.size(), f) == block.size()) {
  }
  fputc('f', f);  // the last bytes of a part-filled block
  fclose(f);
}

// What the results file must hold after the run.
enum class FileAfter {
  Unchanged,    // exactly the earlier content
  WithRecord,   // the earlier content and the reference record of the program
  WithAnswers,  // the earlier content, a whole record, holding crOnlyFiled
  With200Bytes, // the earlier content and the first 200 bytes of a record
  AnyRecord,    // the earlier content and one whole record
  NotRead,      // not a file to read
};

struct FilingCase {
  const char* name;
  // Prepares the working directory around the results file; returns why the
  // case cannot run here, or "".
  std::function<std::string(ResultsFaults&, const std::string& results)> prepare;
  std::function<void(RunOptions&)> adjust;
  int exitCode;
  const char* err;  // stderr with "%s" for the results file's name
  FileAfter file;
};

// The earlier content: its last 4 KiB page has room for the first 200
// bytes of a record only, shorter than every program's record.
const std::string kEarlier(4096 - 200, 'e');

const FilingCase kFilingCases[] = {
    {"the file-size limit reached inside the record",
     [](ResultsFaults&, const std::string& results) -> std::string {
       writeFile(results, kEarlier);
       return "";
     },
     [](RunOptions& o) { o.fileSizeLimit = std::int64_t(kEarlier.size()) + 200; }, 1,
     "The results of this run were not saved to %s: File too large; the file is left as it "
     "was\n",
     FileAfter::Unchanged},
    {"a partial record that cannot be taken back",
     [](ResultsFaults&, const std::string& results) -> std::string {
       writeFile(results, kEarlier);
       const std::string error = setAppendOnly(results, true);
       return error.empty() ? "" : "cannot make a file append-only here: " + error;
     },
     [](RunOptions& o) { o.fileSizeLimit = std::int64_t(kEarlier.size()) + 200; }, 1,
     "The results of this run were not saved to %s: File too large; 200 bytes of a partial "
     "record were left at its end (Operation not permitted)\n",
     FileAfter::With200Bytes},
    {"a console pipe whose reader has gone",
     [](ResultsFaults&, const std::string& results) -> std::string {
       writeFile(results, kEarlier);
       return "";
     },
     [](RunOptions& o) { o.stdoutMode = testsupport::StdoutMode::ClosedPipe; }, 0,
     "Console output failed: Broken pipe\n", FileAfter::WithRecord},
    {"a console on a full device",
     [](ResultsFaults&, const std::string& results) -> std::string {
       writeFile(results, kEarlier);
       return "";
     },
     [](RunOptions& o) { o.stdoutMode = testsupport::StdoutMode::DevFull; }, 0,
     "Console output failed: No space left on device\n", FileAfter::WithRecord},
    {"a FIFO under the results file's name",
     [](ResultsFaults&, const std::string& results) -> std::string {
       return mkfifo(results.c_str(), 0644) == 0 ? "" : std::strerror(errno);
     },
     [](RunOptions&) {}, 1, "Cannot open %s: not a regular file\n", FileAfter::NotRead},
    {"answers from a device of zeros, a line that never ends",
     [](ResultsFaults&, const std::string& results) -> std::string {
       writeFile(results, kEarlier);
       return "";
     },
     [](RunOptions& o) { o.stdinMode = StdinMode::DevZero; }, 0, "", FileAfter::AnyRecord},
    {"answers ended by a CR alone",
     [](ResultsFaults&, const std::string& results) -> std::string {
       writeFile(results, kEarlier);
       return "";
     },
     [](RunOptions& o) { o.stdinText = "A\rB\rC\rD\rE\rF\rG\rH\rI\r"; }, 0, "",
     FileAfter::WithAnswers},
};

TEST_P(ResultsFaults, EachRecordIsWholeOrAbsentAndNothingStopsTheRun) {
  const Program& p = GetParam();
  RunOptions o;
  o.fakeTime = p.fakeTime;
  o.workDir = dir_;
  o.stdinMode = StdinMode::DevNull;
  o.timeoutSeconds = 60;
  // The record of an undisturbed run with empty answers.
  const RunResult reference = testsupport::runProgram(p.path, o);
  ASSERT_EQ(reference.exitCode, 0) << reference.err;
  EXPECT_EQ(reference.err, "");
  const std::string record = readFile(resultsPath());
  ASSERT_FALSE(record.empty());

  for (const FilingCase& c : kFilingCases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const std::string skip = c.prepare(*this, resultsPath());
    if (!skip.empty()) {
      std::cout << "[  SKIPPED ] " << c.name << ": " << skip << "\n";
      continue;
    }
    RunOptions run = o;
    run.workDir = dir_;
    run.stdinMode = StdinMode::Text;
    c.adjust(run);
    const RunResult r = testsupport::runProgram(p.path, run);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitCode, c.exitCode);
    std::string err = c.err;
    if (err.find("%s") != std::string::npos) err.replace(err.find("%s"), 2, p.resultsFile);
    EXPECT_SAME_TEXT(crlf(err), r.err);
    if (c.file == FileAfter::NotRead) continue;
    const std::string after = readFile(resultsPath());
    switch (c.file) {
      case FileAfter::Unchanged: EXPECT_SAME_TEXT(kEarlier, after); break;
      case FileAfter::WithRecord: EXPECT_SAME_TEXT(kEarlier + record, after); break;
      case FileAfter::With200Bytes:
        EXPECT_SAME_TEXT(kEarlier + record.substr(0, 200), after);
        break;
      case FileAfter::WithAnswers:
        EXPECT_NE(after.find(p.crOnlyFiled), std::string::npos) << after.substr(kEarlier.size());
        [[fallthrough]];
      case FileAfter::AnyRecord:
        EXPECT_EQ(after.substr(0, kEarlier.size()), kEarlier);
        EXPECT_EQ(after.substr(kEarlier.size(), 17), std::string(17, '-'));
        EXPECT_EQ(after.substr(after.size() - 4), "\r\n\r\n");
        break;
      case FileAfter::NotRead: break;
    }
  }
}

TEST_P(ResultsFaults, AFullDiskLeavesTheFileAsItWas) {
  const Program& p = GetParam();
  // A 64 KiB memory file system filled up behind the earlier content: its
  // last page full, or with room for the start of the record only.
  for (const std::string& earlier : {std::string(4096, 'e'), kEarlier}) {
    SCOPED_TRACE(earlier.size() % 4096 == 0 ? "full from the record's first byte"
                                             : "full inside the record");
    TearDown();
    SetUp();
    if (mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=64k") != 0)
      GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
    mounted_ = true;
    writeFile(resultsPath(), earlier);
    fillUp(dir_);
    RunOptions o;
    o.fakeTime = p.fakeTime;
    o.workDir = dir_;
    o.timeoutSeconds = 60;
    const RunResult r = testsupport::runProgram(p.path, o);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_SAME_TEXT(crlf("The results of this run were not saved to " + std::string(p.resultsFile) +
                          ": No space left on device; the file is left as it was\n"),
                     r.err);
    EXPECT_SAME_TEXT(earlier, readFile(resultsPath()));
  }
}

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

TEST_P(ResultsFaults, TheRecordGoesWhereTheNamePointsWhenItIsFiled) {
  const Program& p = GetParam();
  const std::string answers = "a\nb\nc\nd\ne\nf\ng\nh\ni\n";
  RunOptions o;
  o.fakeTime = p.fakeTime;
  o.workDir = dir_;
  o.stdinText = answers;
  o.timeoutSeconds = 60;
  const RunResult reference = testsupport::runProgram(p.path, o);
  ASSERT_EQ(reference.exitCode, 0) << reference.err;
  const std::string record = readFile(resultsPath());
  ASSERT_FALSE(record.empty());

  const std::string earlier = "an earlier record\r\n", other = "another file's record\r\n";
  struct Case {
    const char* name;
    // Done in the working directory while the program waits for its first
    // answer.
    std::function<void(const std::string& results, const std::string& dir)> act;
    std::string filed;  // what the name holds at the end
    const char* kept;   // where the earlier file can still be read, if anywhere
  };
  const Case cases[] = {
      {"deleted", [](const std::string& results, const std::string&) { unlink(results.c_str()); },
       record, nullptr},
      {"renamed",
       [](const std::string& results, const std::string& dir) {
         rename(results.c_str(), (dir + "/moved").c_str());
       },
       record, "moved"},
      {"replaced by another file",
       [&](const std::string& results, const std::string& dir) {
         writeFile(dir + "/new", other);
         link(results.c_str(), (dir + "/kept").c_str());
         rename((dir + "/new").c_str(), results.c_str());
       },
       other + record, "kept"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    writeFile(resultsPath(), earlier);
    RunOptions run = o;
    run.workDir = dir_;
    run.stdinMode = StdinMode::Pipe;
    run.stdinText = "";
    run.signalWhenOutputContains = p.firstPrompt;
    run.atOutput = [&] { c.act(resultsPath(), dir_); };
    run.stdinAtOutput = answers;
    const RunResult r = testsupport::runProgram(p.path, run);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_SAME_TEXT(crlf(std::string(p.resultsFile) +
                          " was removed or replaced during the run; the record was filed in the " +
                          p.resultsFile + " there now\n"),
                     r.err);
    EXPECT_SAME_TEXT(c.filed, readFile(resultsPath()));
    if (c.kept) EXPECT_SAME_TEXT(earlier, readFile(dir_ + "/" + c.kept));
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
  std::vector<RunResult> results(16);
  for (int i = 0; i < 16; ++i)
    runs.emplace_back([&, i] { results[i] = testsupport::runProgram(p.path, o); });
  for (std::thread& t : runs) t.join();
  for (const RunResult& r : results) EXPECT_EQ(r.exitCode, 0) << r.err;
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

TEST_P(ResultsFaults, EndedDuringTheKeyWaitTheTerminalIsPutBack) {
  const Program& p = GetParam();
  if (!p.keyWait) GTEST_SKIP() << p.name << " has no key wait";
  // Every signal that ends the program and may be caught.
  for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGUSR1, SIGALRM}) {
    SCOPED_TRACE(strsignal(sig));
    testsupport::PtySession s(p.path, {}, p.fakeTime, dir_);
    ASSERT_TRUE(s.waitFor(p.firstPrompt));
    const termios before = s.settings();
    s.type("\n\n\n\n\n\n\n\n\n");
    ASSERT_TRUE(s.waitFor("Press any key to exit"));
    waitForRawMode(s);
    s.signal(sig);
    ASSERT_TRUE(s.waitExit());
    EXPECT_EQ(s.termSignal(), sig);
    EXPECT_EQ(s.settings().c_lflag, before.c_lflag);
  }
}

TEST_P(ResultsFaults, StoppedAndContinuedTheKeyWaitStillTakesOneKey) {
  const Program& p = GetParam();
  if (!p.keyWait) GTEST_SKIP() << p.name << " has no key wait";
  testsupport::PtySession s(p.path, {}, p.fakeTime, dir_);
  ASSERT_TRUE(s.waitFor(p.firstPrompt));
  const termios cooked = s.settings();
  s.type("\n\n\n\n\n\n\n\n\n");
  ASSERT_TRUE(s.waitFor("Press any key to exit"));
  waitForRawMode(s);
  // Stopped, the terminal goes back to the shell's settings; continued,
  // the program takes raw mode again.
  s.signal(SIGSTOP);
  usleep(50000);
  s.setSettings(cooked);
  s.signal(SIGCONT);
  waitForRawMode(s);
  EXPECT_FALSE(s.settings().c_lflag & (ICANON | ECHO));
  s.type("x");
  ASSERT_TRUE(s.waitExit());
  EXPECT_EQ(s.exitCode(), 0);
  EXPECT_EQ(s.settings().c_lflag, cooked.c_lflag);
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

// Each row holds a program's own prompts and record texts, written by
// hand: a program added to the suite that files records fails here until
// it has one.
TEST(FaultsResultsTable, HasARowForEveryProgramOfTheBuildThatFilesRecords) {
  for (const testsupport::SuiteBenchmark& b : testsupport::kSuiteBenchmarks) {
    const bool hasRow = std::any_of(std::begin(kPrograms), std::end(kPrograms),
                                    [&](const Program& p) { return std::string(p.name) == b.name; });
    EXPECT_EQ(hasRow, b.built && b.filesRecords) << b.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, ResultsFaults, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<Program>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
