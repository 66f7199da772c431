// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/results_file.h"
#include "tests/support/run_program.h"
#include "tests/support/text_compare.h"

namespace {

// Gives each test a directory of its own, since appended files would otherwise carry records from
// one test into the next.
class PlatformResultsFile : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testsupport::makeTempDir("results_"); }
  void TearDown() override { testsupport::removeTree(dir_); }
  std::string dir_;
};

using platform::ResultsAccess;

// Replaces the file's content byte for byte, without line end conversion, but stops at a NUL in
// text. A failed ASSERT here leaves only this helper, not the calling test.
void writeFile(const std::string& path, const std::string& text) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fputs(text.c_str(), f);
  fclose(f);
}

// Runs body in a child process (for limits and identities that must not
// touch the test process); true if it exited with status 0.
template <class Body>
bool inChild(Body body) {
  pid_t pid = fork();
  // The child works on a copy of the memory, so whatever body changes through its captures is lost
  // and only its bool comes back. _exit skips the exit handlers and stream flushing that belong to
  // the test process.
  if (pid == 0) _exit(body() ? 0 : 1);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal counts as failed.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(PlatformResultsFile, CreatesAndAppendsInTextModeWithoutTruncating) {
  const std::string path = dir_ + "/R.txt";
  // The first round creates the file and the second must add to it: 8 bytes each, 16 in all,
  // whichever access is used.
  for (ResultsAccess access : {ResultsAccess::ReadAppend, ResultsAccess::AppendOnly}) {
    platform::ResultsFile f;
    ASSERT_TRUE(f.open(path.c_str(), access)) << f.error();
    EXPECT_TRUE(f.append("line\n\n").saved);
    EXPECT_TRUE(f.close());
  }
  EXPECT_EQ(testsupport::readFile(path), "line\r\n\r\nline\r\n\r\n");
}

TEST_F(PlatformResultsFile, AWriteOnlyFileIsRefusedForReadingAndTakenForAppending) {
  // Root may read anything, so the opens are tried as another user.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  const std::string path = dir_ + "/W.txt";
  writeFile(path, "old\r\n");
  // The other user must be able to get through the directory, or both opens would fail before the
  // file's mode matters.
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
  ASSERT_EQ(chmod(path.c_str(), 0200), 0);
  EXPECT_TRUE(inChild([&] {
    // Group before user, because giving up root first would take away the right to change the
    // group.
    if (setgid(65534) != 0 || setuid(65534) != 0) return false;
    platform::ResultsFile readAppend, appendOnly;
    // The order matters: the refused open must leave the file as it was, and the append then adds
    // its record after the old content, which the parent reads back as root.
    return !readAppend.open(path.c_str(), ResultsAccess::ReadAppend) &&
           readAppend.error() == "Permission denied" &&
           appendOnly.open(path.c_str(), ResultsAccess::AppendOnly) &&
           appendOnly.append("new\n").saved;
  }));
  EXPECT_EQ(testsupport::readFile(path), "old\r\nnew\r\n");
}

TEST_F(PlatformResultsFile, OnlyARegularFileOrACharacterDeviceIsTaken) {
  const std::string dirPath = dir_ + "/D.txt", fifo = dir_ + "/F.txt";
  ASSERT_EQ(mkdir(dirPath.c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  // Each error is the exact text expected from a refused open. Directories and the FIFO are tried
  // with both kinds of access, as either open could treat them differently.
  const struct {
    const char* path;
    ResultsAccess access;
    const char* error;  // nullptr: opened
  } cases[] = {
      {dirPath.c_str(), ResultsAccess::ReadAppend, "Is a directory"},
      {dirPath.c_str(), ResultsAccess::AppendOnly, "Is a directory"},
      // Neither open may wait for a reader of the FIFO.
      {fifo.c_str(), ResultsAccess::ReadAppend, "not a regular file"},
      {fifo.c_str(), ResultsAccess::AppendOnly, "not a regular file"},
      {"/dev/null", ResultsAccess::AppendOnly, nullptr},
      {"/dev/full", ResultsAccess::ReadAppend, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    platform::ResultsFile f;
    EXPECT_EQ(f.open(c.path, c.access), c.error == nullptr);
    if (c.error) {
      EXPECT_EQ(f.error(), c.error);
    }
  }
  // Being a character device, it is taken by open, and the failure comes only with the write. The
  // device accepts no byte, so no part of the record is left behind.
  platform::ResultsFile full;
  ASSERT_TRUE(full.open("/dev/full", ResultsAccess::AppendOnly));
  const platform::AppendResult r = full.append("record\n");
  EXPECT_FALSE(r.saved);
  EXPECT_EQ(r.error, "No space left on device");
  EXPECT_EQ(r.partialBytesLeft, 0u);
}

TEST_F(PlatformResultsFile, ARecordPastTheFileSizeLimitIsTakenBackWhole) {
  // 1000 bytes in the file, a limit of 1024: the record's first 24 bytes
  // are written, then the write fails; the program is not killed for it.
  const std::string path = dir_ + "/L.txt";
  const std::string old(1000, 'o');
  writeFile(path, old);
  EXPECT_TRUE(inChild([&] {
    // Sets the hard limit too, which a process without privileges cannot raise again; hence the
    // child. Writing past the limit raises SIGXFSZ, which by default ends the process, and inChild
    // would then return false.
    rlimit limit{1024, 1024};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
    platform::ResultsFile f;
    if (!f.open(path.c_str(), ResultsAccess::ReadAppend)) return false;
    // The record has no line feed, so its length stays 100 bytes: 1000 + 24 reaches the limit of
    // 1024 and 76 bytes find no room.
    const platform::AppendResult r = f.append(std::string(100, 'r'));
    // The append must fail while its clean-up succeeds: no partial bytes remain, and restoring the
    // file reports no error of its own.
    return !r.saved && r.error == "File too large" && r.partialBytesLeft == 0 &&
           r.restoreError.empty();
  }));
  // Compares the content and not just the length, so the old 1000 bytes must also be unchanged.
  EXPECT_EQ(testsupport::readFile(path), old);
}

}  // namespace
