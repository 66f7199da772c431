// SPDX-License-Identifier: MIT
#include "tests/support/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include "tests/support/run_program.h"

namespace testsupport {

// Forks the program onto the slave side of a new pseudo-terminal and keeps the master side for the
// test. Output collects in screen_ only while waitFor or waitExit runs, as both call drain.
// waitExit reaps the child and records how it ended, which the destructor relies on.
PtySession::PtySession(const std::string& program, const std::vector<std::string>& args,
                       const std::string& fakeTime, const std::string& workDir) {
  const ChildCommand command = childCommand(program, args, fakeTime);

  int slave = -1;
  if (openpty(&master_, &slave, nullptr, nullptr, nullptr) != 0)
    throw std::runtime_error("openpty failed");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // TIOCSCTTY needs a session leader without a controlling terminal, so setsid comes first.
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    if (slave > 2) close(slave);
    close(master_);
    if (!workDir.empty() && chdir(workDir.c_str()) != 0) _exit(126);
    execChild(command);
  }
  close(slave);
  // Without O_NONBLOCK, drain would hang in read once the pending output is used up.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtySession::~PtySession() {
  // Exit code -1 with signal 0 means no end was recorded; a reaped pid must not be killed, as it
  // may belong to another process.
  if (pid_ > 0 && exitCode_ < 0 && termSignal_ == 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
  removeStaleFaketimeSegments();
}

void PtySession::drain() {
  char buf[4096];
  for (;;) {
    ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return;
    screen_.append(buf, static_cast<size_t>(n));
  }
}

bool PtySession::waitFor(const std::string& text, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    drain();
    if (screen_.find(text) != std::string::npos) return true;
    pollfd p{master_, POLLIN, 0};
    // Sleeps until output arrives, but at most 10 ms, so the deadline is checked regularly.
    poll(&p, 1, 10);
  }
  return false;
}

void PtySession::type(const std::string& keys) {
  if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
    throw std::runtime_error("write to pty failed");
}

void PtySession::signal(int sig) { kill(pid_, sig); }

termios PtySession::settings() const {
  termios t{};
  tcgetattr(master_, &t);
  return t;
}

void PtySession::setSettings(const termios& t) { tcsetattr(master_, TCSANOW, &t); }

bool PtySession::waitExit(int timeoutMs) {
  // Draining during the wait keeps the child from blocking on a full terminal buffer; the drain
  // afterwards picks up its last output.
  const ChildEnd end = waitForChild(
      pid_, std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs),
      std::chrono::milliseconds(5), [this] { drain(); });
  drain();
  exitCode_ = end.exitCode();
  termSignal_ = end.signal();
  return !end.timedOut;
}

}  // namespace testsupport
