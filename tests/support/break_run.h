// SPDX-License-Identifier: MIT
#pragma once
// Runs a program and sends it SIGINT at an exact point of its output.
//
// The program's standard output is a pipe of one page that is filled in
// advance so that only `outputBytes` + 2 more bytes fit. The program can
// write exactly its first `outputBytes` bytes; a longer record after them
// blocks it in write(2) until the signal comes, while the 2 spare bytes
// leave room for the CR LF a Ctrl-Break handler writes. SIGINT is sent as
// soon as those bytes are in the pipe, and the pipe is read only after the
// program has ended, so what the program printed before the signal does
// not depend on how fast it or the test runs.

#include <cstddef>
#include <string>

namespace testsupport {

struct BreakResult {
  int exitCode = -1;  // valid when signal == 0
  int signal = 0;     // the signal that ended the program, if any
  bool timedOut = false;
  bool reachedPoint = false;  // the program wrote outputBytes before it ended
  std::string out;  // standard output, without the filling
  std::string err;
};

// fakeTime is a FAKETIME value (the clock schedule of the run).
BreakResult runWithBreakAfter(const std::string& program, const std::string& fakeTime,
                              std::size_t outputBytes, int timeoutSeconds = 30);

}  // namespace testsupport
