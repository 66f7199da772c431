// SPDX-License-Identifier: MIT
#pragma once
// Runs a program on a pseudo-terminal, as a user at a keyboard would: the
// test reads what the program shows, types keys and looks at the terminal
// settings the program leaves behind.

#include <termios.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace testsupport {

class PtySession {
 public:
  PtySession(const std::string& program, const std::vector<std::string>& args,
             const std::string& fakeTime, const std::string& workDir);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Reads the screen until it contains text (anywhere since the start);
  // false after timeoutMs.
  bool waitFor(const std::string& text, int timeoutMs = 10000);
  void type(const std::string& keys);
  void signal(int sig);
  // The terminal's current settings, seen from the test's side.
  termios settings() const;
  // Changes them, as a shell does when a job it runs is stopped.
  void setSettings(const termios& t);
  // Waits for the program to end: true if it ended within timeoutMs. Then
  // exited()/exitCode()/termSignal() describe how.
  bool waitExit(int timeoutMs = 10000);
  int exitCode() const { return exitCode_; }
  int termSignal() const { return termSignal_; }
  const std::string& screen() const { return screen_; }

 private:
  void drain();
  int master_ = -1;
  pid_t pid_ = -1;
  std::string screen_;
  int exitCode_ = -1;
  int termSignal_ = 0;
};

}  // namespace testsupport
