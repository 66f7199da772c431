// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/console.h"

namespace {

TEST(PlatformConsole, EveryLineFeedBecomesCrLf) {
  EXPECT_EQ(platform::toTextMode("a\nb\n\nc"), "a\r\nb\r\n\r\nc");
  EXPECT_EQ(platform::toTextMode(""), "");
}

TEST(PlatformStandardDescriptors, AClosedOneIsReopenedOnDevNull) {
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(STDOUT_FILENO);
    platform::ensureStandardDescriptors();
    char target[64] = {};
    // readlink adds no terminator; the zeroed array and the one byte held back keep target a valid
    // string.
    ssize_t n = readlink("/proc/self/fd/1", target, sizeof target - 1);
    // _exit ends the child without running exit handlers or flushing the stdio buffers it
    // inherited from the test program.
    _exit(n > 0 && std::string(target) == "/dev/null" ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
