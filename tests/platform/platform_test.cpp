/*
 * Checks text conversion, line input, the results file and the standard descriptors of the
 * platform layer on a POSIX system. Line input is fed from memory streams, while the results file
 * tests work in a temporary directory made before and removed after each test. Steps that change
 * the user or close a descriptor run in a forked child, so the test process keeps its own state.
 * Such a child reports only through its exit status, since a test failure recorded there would not
 * reach the parent.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/input.h"
#include "platform/results_file.h"
#include "tests/support/run_program.h"
#include "tests/support/text_compare.h"

namespace {

// Three line feeds turn 6 characters into 9; two in a row are converted one by one.
TEST(TextMode, EveryLineFeedBecomesCrLf) {
  EXPECT_EQ(platform::toTextMode("a\nb\n\nc"), "a\r\nb\r\n\r\nc");
  EXPECT_EQ(platform::toTextMode(""), "");
}

// An empty string in lines stands for an empty line that was read, not for the end of the input.
// The end is not listed, as the test checks it after the last line of each case.
struct LineCase {
  const char* name;
  std::string input;
  std::size_t maxChars;
  std::vector<std::string> lines;  // the reads that get a line, in order
  platform::CarriageReturn cr = platform::CarriageReturn::Dropped;
};

TEST(LineReader, ReadsLinesAsText) {
  const LineCase cases[] = {
      {"CR dropped, LF ends", "abc\r\ndef\n", 79, {"abc", "def"}},
      {"empty line", "\n\nx\n", 79, {"", "", "x"}},
      {"last line without line end", "one\ntwo", 79, {"one", "two"}},
      {"Ctrl-Z ends the input for good", "ab\x1A" "cd\nef\n", 79, {"ab"}},
      {"Ctrl-Z at a line start", "ab\n\x1A" "cd\n", 79, {"ab"}},
      {"rest of an overlong line discarded", std::string(100, 'x') + "\nnext\n", 79,
       {std::string(79, 'x'), "next"}},
      {"CR without LF stays one line", "a\rb\rc\n", 79, {"abc"}},
      {"NUL and other bytes kept", std::string("a\0b\t\xC3\xA9%s\n", 9), 79,
       {std::string("a\0b\t\xC3\xA9%s", 8)}},
      {"CR ending the text: rest of the line discarded", "abc\rdef\nnext\r\n\rx\n", 38,
       {"abc", "next", ""}, platform::CarriageReturn::EndsLine},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string data = c.input;
    // The stream works directly on data's buffer, so data must live until fclose. Passing the size
    // makes an embedded NUL part of the input.
    FILE* f = fmemopen(&data[0], data.size(), "rb");
    ASSERT_NE(f, nullptr);
    platform::LineReader reader(f);
    for (const std::string& expected : c.lines) {
      platform::LineRead r = reader.read(c.maxChars, c.cr);
      EXPECT_TRUE(r.gotLine);
      EXPECT_EQ(r.text, expected);
    }
    // One read more than there are lines: it must report the end even where bytes are left, as
    // after Ctrl-Z.
    platform::LineRead end = reader.read(c.maxChars, c.cr);
    EXPECT_FALSE(end.gotLine);
    EXPECT_EQ(end.text, "");
    EXPECT_TRUE(reader.ended());
    fclose(f);
  }
}

class ResultsFileTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testsupport::makeTempDir("results_"); }
  void TearDown() override { testsupport::removeTree(dir_); }
  std::string dir_;
};

TEST_F(ResultsFileTest, CreatesAndAppendsInTextModeWithoutTruncating) {
  const std::string path = dir_ + "/R.txt";
  // The second round opens the file left by the first, so a truncating open would leave just one
  // copy of the text.
  for (int i = 0; i < 2; ++i) {
    platform::ResultsFile f;
    ASSERT_TRUE(f.open(path.c_str())) << f.error();
    EXPECT_TRUE(f.appendText("line\n\n"));
    EXPECT_TRUE(f.close());
  }
  EXPECT_EQ(testsupport::readFile(path), "line\r\n\r\nline\r\n\r\n");
}

TEST_F(ResultsFileTest, AFileTheUserMayNotReadIsRefused) {
  // Opened for reading and appending: a write-only file is not written
  // blind. Root may read anything, so the open is tried as another user.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  const std::string path = dir_ + "/W.txt";
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fclose(f);
  // Lets other users pass through the directory, so that a refusal comes from the file's own mode.
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
  ASSERT_EQ(chmod(path.c_str(), 0200), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The group goes first: once the user is no longer root, setgid would be refused. Status 2
    // tells a failed switch from a failed check, which gives 1.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    platform::ResultsFile r;
    _exit(!r.open(path.c_str()) && r.error() == "Permission denied" ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << WEXITSTATUS(status);
  EXPECT_EQ(testsupport::readFile(path), "");
}

TEST_F(ResultsFileTest, ReportsWhyItCouldNotOpenOrWrite) {
  const std::string dirPath = dir_ + "/D.txt";
  ASSERT_EQ(mkdir(dirPath.c_str(), 0755), 0);
  platform::ResultsFile d;
  EXPECT_FALSE(d.open(dirPath.c_str()));
  EXPECT_EQ(d.error(), "Is a directory");

  platform::ResultsFile full;
  // This device opens normally but fails each write for lack of space, so the error has to surface
  // from appendText itself.
  ASSERT_TRUE(full.open("/dev/full"));
  EXPECT_FALSE(full.appendText("record\n"));
  EXPECT_EQ(full.error(), "No space left on device");
}

}  // namespace

namespace {

TEST(StandardDescriptors, AClosedOneIsReopenedOnDevNull) {
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(STDOUT_FILENO);
    platform::ensureStandardDescriptors();
    char target[64] = {};
    // readlink adds no terminating NUL; the zeroed array and the byte held back supply it. If
    // descriptor 1 were still closed, the link would not exist and n would be -1.
    ssize_t n = readlink("/proc/self/fd/1", target, sizeof target - 1);
    _exit(n > 0 && std::string(target) == "/dev/null" ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
