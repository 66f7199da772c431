#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/input.h"

namespace platform {

namespace {
// Terminal state saved while a key wait has the terminal in raw mode; a
// signal that ends the program during the wait puts it back first.
termios savedTerminal;
volatile sig_atomic_t terminalRaw = 0;
struct sigaction previousActions[3];
constexpr int kRestoreSignals[3] = {SIGINT, SIGTERM, SIGHUP};

void restoreTerminalAndReraise(int sig) {
  if (terminalRaw) {
    tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    terminalRaw = 0;
  }
  for (int i = 0; i < 3; ++i) {
    if (kRestoreSignals[i] == sig) sigaction(sig, &previousActions[i], nullptr);
  }
  raise(sig);
}
}  // namespace

void waitForKey() {
  std::fflush(stdout);
  if (standardInputEnded() || !isatty(STDIN_FILENO)) return;
  if (tcgetattr(STDIN_FILENO, &savedTerminal) != 0) return;

  struct sigaction restore {};
  restore.sa_handler = restoreTerminalAndReraise;
  sigemptyset(&restore.sa_mask);
  for (int i = 0; i < 3; ++i) sigaction(kRestoreSignals[i], &restore, &previousActions[i]);

  termios raw = savedTerminal;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) {
    terminalRaw = 1;
    unsigned char key;
    ssize_t n;
    do {
      n = ::read(STDIN_FILENO, &key, 1);
    } while (n < 0 && errno == EINTR);
    tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    terminalRaw = 0;
  }
  for (int i = 0; i < 3; ++i) sigaction(kRestoreSignals[i], &previousActions[i], nullptr);
}

}  // namespace platform
