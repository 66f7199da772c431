// SPDX-License-Identifier: MIT
#pragma once
// Runs one of the real programs as a child process: stdin from a text,
// /dev/null or closed; stdout and stderr captured whole; the clock driven by
// libfaketime when a schedule is given.

#include <functional>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// Text: stdin is a file holding stdinText. Pipe: stdin is a pipe that
// gets stdinText and stays open (a user who has not answered yet) until the
// child ends. Closed: every read of stdin fails with EBADF, as on a closed
// descriptor. DevZero: endless NUL bytes, a line that never ends.
enum class StdinMode { Text, Pipe, DevNull, Closed, DevZero };

// Captured: stdout is kept in RunResult::out. DevFull: every write fails
// with ENOSPC. ClosedPipe: a pipe whose reader has gone (EPIPE, and SIGPIPE
// with its default action, as a shell leaves it).
enum class StdoutMode { Captured, DevFull, ClosedPipe };

struct RunOptions {
  std::vector<std::string> args;
  StdinMode stdinMode = StdinMode::Text;
  std::string stdinText;
  StdoutMode stdoutMode = StdoutMode::Captured;
  // When > 0: the child's file-size limit in bytes (as `ulimit -f` sets).
  long long fileSizeLimit = 0;
  // A FAKETIME value such as "@2026-03-05 10:00:00 i0.5"; empty runs on the
  // real clock. With "FAKETIME_TIMESTAMP_FILE=<path>" among extraEnv the
  // schedule is read from that file at every clock reading instead (the
  // test may replace it, by rename, to set the clock back or on), and
  // fakeTime only says that the clock is faked.
  std::string fakeTime;
  std::string workDir;  // the child's current directory (must exist)
  // When not empty: stdout goes to this file (e.g. /dev/full) and is not
  // captured.
  std::string stdoutPath;
  std::vector<std::string> extraEnv;  // "NAME=value", in place of the same name
  // A program of the host (a shell, valgrind, an office suite) rather than
  // of this build: started directly, never through the build's launcher.
  bool hostProgram = false;
  int timeoutSeconds = 900;
  // When not empty: send killSignal to the child as soon as its stdout
  // contains this text (the program has reached that point), or, when
  // atOutput is set, call that instead.
  std::string signalWhenOutputContains;
  int killSignal = 9;
  std::function<void()> atOutput;
  // With StdinMode::Pipe: written to stdin right after that, and then the
  // pipe is closed (the user answers once the test has acted).
  std::string stdinAtOutput;
  // When > 0: SIGCONT this many milliseconds after killSignal (a SIGSTOP:
  // the program suspended for that long).
  int resumeAfterMs = 0;
};

struct RunResult {
  int exitCode = -1;    // valid when signal == 0
  int signal = 0;       // the signal that ended the child, if any
  bool timedOut = false;
  std::string out;
  std::string err;
};

// Runs a program of this build (through the build's launcher, see below),
// or with hostProgram set a program of the host.
RunResult runProgram(const std::string& program, const RunOptions& options);

// A fresh empty directory under the temporary directory.
std::string makeTempDir(const std::string& prefix);
void removeTree(const std::string& path);

// How the tests start a program of this build. A native build runs it
// directly. A cross build puts a launcher in front of it (an emulator such
// as qemu-aarch64, or wine), set when the build is configured. libfaketime
// must be preloaded into the program, not into the launcher: a launcher
// with an environment option (qemu's -E) gets "LD_PRELOAD=..." through that
// option on its command line, any other launcher in its environment.
struct Launcher {
  std::vector<std::string> prefix;  // empty: the program runs directly
  std::string envOption;
};
const Launcher& buildLauncher();
// Whether the programs run under a launcher (tests that need the real
// machine, such as instruction counts, skip then).
bool throughLauncher();

// What a child process executes: argv[0] is the file handed to execve.
// The NUL-terminated arrays that execve takes point into argv and env; they
// are built in advance because a child forked from a multi-threaded test
// may call async-signal-safe functions only (under qemu-user a malloc there
// can deadlock). Movable, not copyable, so the pointers stay valid.
struct ChildCommand {
  std::vector<std::string> argv;
  std::vector<std::string> env;
  std::vector<char*> argvPointers, envPointers;

  ChildCommand() = default;
  ChildCommand(ChildCommand&&) = default;
  ChildCommand& operator=(ChildCommand&&) = default;
  ChildCommand(const ChildCommand&) = delete;
  ChildCommand& operator=(const ChildCommand&) = delete;
};

// The command that runs program with args: through the build's launcher,
// with the caller's environment plus TZ=UTC and extraEnv ("NAME=value")
// and, for a non-empty fakeTime, libfaketime preloaded with that schedule.
// A host program is started with Launcher{} (directly, the preload in its
// environment).
ChildCommand childCommand(const std::string& program, const std::vector<std::string>& args,
                          const std::string& fakeTime,
                          const std::vector<std::string>& extraEnv = {},
                          const Launcher& launcher = buildLauncher());

// The words, quoted for a POSIX shell, that start program of this build
// from a shell command line: the launcher's and the program's path. For
// tests whose case is a shell command (redirections the program must see).
std::string shellCommandFor(const std::string& program);

// In a forked child: executes the command; exits with 127 if that fails.
[[noreturn]] void execChild(const ChildCommand& command);

// How a child process ended: its waitpid status, or killed (SIGKILL) and
// reaped at the deadline.
struct ChildEnd {
  int status = 0;
  bool timedOut = false;
  int exitCode() const;  // -1 unless it exited
  int signal() const;    // the signal that ended it, or 0
};

// Waits for the child pid to end, looking every poll and calling
// whileRunning (when given) between the looks; kills it at the deadline.
ChildEnd waitForChild(pid_t pid, std::chrono::steady_clock::time_point deadline,
                      std::chrono::milliseconds poll,
                      const std::function<void()>& whileRunning = nullptr);

// libfaketime leaves a shared-memory segment and a semaphore per process in
// /dev/shm when a process is killed; a later process that gets the same PID
// would inherit a broken clock. Removes those of processes no longer alive.
void removeStaleFaketimeSegments();

}  // namespace testsupport
