#include "platform/input.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace platform {

namespace {
constexpr int kCtrlZ = 0x1A;
LineReader stdinReader(stdin);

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

int LineReader::next() {
  if (ended_) return EOF;
  int c = std::getc(stream_);
  if (c == kCtrlZ || c == EOF) {
    // Ctrl-Z ends the input for good, whatever follows it.
    ended_ = true;
    return EOF;
  }
  return c;
}

LineRead LineReader::read(std::size_t maxChars, CarriageReturn cr) {
  LineRead result{std::string(), false};
  bool textEnded = false;  // a CR ended the text; the rest goes up to LF
  int c;
  while ((c = next()) != EOF) {
    result.gotLine = true;
    if (c == '\n') return result;
    if (c == '\r') {
      if (cr == CarriageReturn::EndsLine) textEnded = true;
      continue;
    }
    if (!textEnded && result.text.size() < maxChars) result.text += static_cast<char>(c);
  }
  return result;
}

LineRead readLine(std::size_t maxChars, CarriageReturn cr) {
  std::fflush(stdout);
  return stdinReader.read(maxChars, cr);
}

void waitForKey() {
  std::fflush(stdout);
  if (stdinReader.ended() || !isatty(STDIN_FILENO)) return;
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
