// SPDX-License-Identifier: MIT
#include "tests/support/break_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/text_compare.h"

namespace testsupport {

namespace {
constexpr int kPipeSize = 4096;  // one page: the smallest pipe there is
constexpr std::size_t kSpare = 2;

void writeAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) throw std::runtime_error("cannot fill the pipe");
    done += std::size_t(n);
  }
}
}  // namespace

BreakResult runWithBreakAfter(const std::string& program, const std::string& fakeTime,
                              std::size_t outputBytes, int timeoutSeconds) {
  if (outputBytes + kSpare >= std::size_t(kPipeSize))
    throw std::runtime_error("break point beyond one pipe page");
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (fcntl(fds[1], F_SETPIPE_SZ, kPipeSize) != kPipeSize ||
      fcntl(fds[1], F_GETPIPE_SZ) != kPipeSize)
    throw std::runtime_error("cannot make a one-page pipe");
  const std::size_t filling = std::size_t(kPipeSize) - outputBytes - kSpare;
  writeAll(fds[1], std::string(filling, '#'));

  const std::string scratch = makeTempDir("whetclassic_break_");
  const std::string errPath = scratch + "/stderr";
  const ChildCommand command = childCommand(program, {}, fakeTime);

  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || err < 0) _exit(126);
    dup2(in, STDIN_FILENO);
    dup2(fds[1], STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    setsid();
    execChild(command);
  }
  close(fds[1]);

  // The pipe is drained only once the program has ended: a read while it is
  // blocked in write(2) would make room for the record it is writing, and
  // that write could complete before the signal is handled. The handler's
  // own CR LF fits in the spare bytes, so the program ends without a reader.
  BreakResult result;
  const ChildEnd end = waitForChild(
      pid, std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds),
      std::chrono::milliseconds(1), [&] {
        int queued = 0;
        if (!result.reachedPoint && ioctl(fds[0], FIONREAD, &queued) == 0 &&
            std::size_t(queued) >= filling + outputBytes) {
          result.reachedPoint = true;
          kill(pid, SIGINT);
        }
      });
  result.timedOut = end.timedOut;

  std::string out;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n > 0) out.append(buffer, std::size_t(n));
    else if (n == 0 || errno != EINTR) break;
  }
  close(fds[0]);
  result.exitCode = end.exitCode();
  result.signal = end.signal();
  result.out = out.size() >= filling ? out.substr(filling) : out;
  result.err = readFile(errPath);
  removeTree(scratch);
  removeStaleFaketimeSegments();
  return result;
}

}  // namespace testsupport
