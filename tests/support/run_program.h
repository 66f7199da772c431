#pragma once
// Runs one of the real programs as a child process: stdin from a text,
// /dev/null or closed; stdout and stderr captured whole; the clock driven by
// libfaketime when a schedule is given.

#include <string>
#include <vector>

namespace testsupport {

// Text: stdin is a file holding stdinText. Pipe: stdin is a pipe that
// gets stdinText and stays open (a user who has not answered yet) until the
// child ends. Closed: every read of stdin fails with EBADF, as on a closed
// descriptor.
enum class StdinMode { Text, Pipe, DevNull, Closed };

struct RunOptions {
  std::vector<std::string> args;
  StdinMode stdinMode = StdinMode::Text;
  std::string stdinText;
  // A FAKETIME value such as "@2026-03-05 10:00:00 i0.5"; empty runs on the
  // real clock.
  std::string fakeTime;
  std::string workDir;  // the child's current directory (must exist)
  std::vector<std::string> extraEnv;  // "NAME=value"
  int timeoutSeconds = 900;
  // When not empty: send killSignal to the child as soon as its stdout
  // contains this text (the program has reached that point).
  std::string signalWhenOutputContains;
  int killSignal = 9;
};

struct RunResult {
  int exitCode = -1;    // valid when signal == 0
  int signal = 0;       // the signal that ended the child, if any
  bool timedOut = false;
  std::string out;
  std::string err;
};

RunResult runProgram(const std::string& program, const RunOptions& options);

// A fresh empty directory under the temporary directory.
std::string makeTempDir(const std::string& prefix);
void removeTree(const std::string& path);

// The environment of a child: the caller's, with TZ=UTC and, for a
// non-empty fakeTime, libfaketime preloaded with that schedule.
std::vector<std::string> childEnvironment(const std::string& fakeTime,
                                          const std::vector<std::string>& extraEnv);

// libfaketime leaves a shared-memory segment and a semaphore per process in
// /dev/shm when a process is killed; a later process that gets the same PID
// would inherit a broken clock. Removes those of processes no longer alive.
void removeStaleFaketimeSegments();

}  // namespace testsupport
