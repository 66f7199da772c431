// SPDX-License-Identifier: MIT
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/input.h"
#include "platform/signals.h"

namespace platform {

namespace {
// Terminal state saved while a key wait has the terminal in raw mode. Every
// signal that ends the program and can be caught puts it back first; a
// stop (Ctrl-Z) gives the shell its terminal back, and the continue takes
// raw mode again, so the wait still takes one key without Enter.
termios savedTerminal;
termios rawTerminal;
volatile sig_atomic_t terminalRaw = 0;
struct sigaction previousActions[NSIG];
bool handled[NSIG];

void restoreTerminal() {
  if (terminalRaw) tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
}

void reenterRawMode() {
  if (terminalRaw) tcsetattr(STDIN_FILENO, TCSANOW, &rawTerminal);
}

void restoreTerminalAndReraise(int sig) {
  restoreTerminal();
  terminalRaw = 0;
  sigaction(sig, &previousActions[sig], nullptr);
  // Blocked while this handler runs: acts with its previous (default)
  // action as soon as the handler returns.
  raise(sig);
}

void restoreTerminalAndStop(int) {
  const int saved = errno;
  restoreTerminal();
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction mine {};
  sigaction(SIGTSTP, &stop, &mine);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  raise(SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);  // stops here until continued
  sigaction(SIGTSTP, &mine, nullptr);
  reenterRawMode();
  errno = saved;
}

// Signals whose default action ends the program (or that stop it) and that
// a handler may catch; those the program ignores or handles itself keep
// their disposition.
bool endsProgram(int sig) {
  switch (sig) {
    case SIGKILL: case SIGSTOP: case SIGCONT: case SIGCHLD: case SIGURG: case SIGWINCH:
    case SIGTTIN: case SIGTTOU:
      return false;
    default:
      return true;
  }
}

void takeSignals() {
  for (int sig = 1; sig < NSIG; ++sig) {
    handled[sig] = false;
    if (!endsProgram(sig) || sigaction(sig, nullptr, &previousActions[sig]) != 0) continue;
    if (previousActions[sig].sa_handler != SIG_DFL || (previousActions[sig].sa_flags & SA_SIGINFO))
      continue;
    struct sigaction action {};
    action.sa_handler = sig == SIGTSTP ? restoreTerminalAndStop : restoreTerminalAndReraise;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    handled[sig] = sigaction(sig, &action, nullptr) == 0;
  }
  onContinue(reenterRawMode);
}

void giveSignalsBack() {
  onContinue(nullptr);
  for (int sig = 1; sig < NSIG; ++sig)
    if (handled[sig]) sigaction(sig, &previousActions[sig], nullptr);
}
}  // namespace

void waitForKey() {
  std::fflush(stdout);
  if (standardInputEnded() || !isatty(STDIN_FILENO)) return;
  if (tcgetattr(STDIN_FILENO, &savedTerminal) != 0) return;

  rawTerminal = savedTerminal;
  rawTerminal.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  rawTerminal.c_cc[VMIN] = 1;
  rawTerminal.c_cc[VTIME] = 0;
  takeSignals();
  // Raw before the switch, so that a signal arriving during it restores.
  terminalRaw = 1;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &rawTerminal) == 0) {
    unsigned char key;
    ssize_t n;
    do {
      n = ::read(STDIN_FILENO, &key, 1);
    } while (n < 0 && errno == EINTR);
    tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
  }
  terminalRaw = 0;
  giveSignalsBack();
}

}  // namespace platform
