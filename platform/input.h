// SPDX-License-Identifier: MIT
#pragma once
// Keyboard input from stdin: whole lines for answers, single keys for the
// "Press any key" waits.

#include <cstddef>
#include <cstdio>
#include <string>

namespace platform {

struct LineRead {
  std::string text;   // at most maxChars characters, no line end
  bool gotLine;       // false: end of input came before any character
};

// What a carriage return in an input line does: dropped (the line goes on
// to its LF), or the end of the line (an LF right after it belongs to the
// same line end, so CR LF input reads as before).
enum class CarriageReturn { Dropped, EndsLine };

// The most bytes of one line that are read and thrown away (beyond the
// characters kept, or dropped CRs) before the line is taken as ended: input
// that never sends a line end cannot hold up the program.
constexpr std::size_t kMaxDiscardedPerLine = 65536;

// Line input from a stream as text: LF ends a line, CR as chosen, and
// Ctrl-Z (0x1A) is the end of input from then on.
class LineReader {
 public:
  explicit LineReader(std::FILE* stream) : stream_(stream) {}
  LineRead read(std::size_t maxChars, CarriageReturn cr = CarriageReturn::Dropped);
  bool ended() const { return ended_; }

 private:
  int next();
  std::FILE* stream_;
  bool ended_ = false;
  bool afterCarriageReturn_ = false;  // the last line ended at a CR
};

// Reads one line from stdin as text: CR is dropped, LF ends the line, and
// Ctrl-Z (0x1A) counts as end of input from then on. Characters beyond
// maxChars are read and discarded up to the line end (at most
// kMaxDiscardedPerLine of them), so that the rest of an overlong line never
// becomes the next answer. The console is flushed first
// so that the prompt is visible.
LineRead readLine(std::size_t maxChars, CarriageReturn cr = CarriageReturn::Dropped);

// Whether the answers read from stdin have reached the end of the input.
bool standardInputEnded();

// Waits for one key without echo. Only when stdin is a terminal (on
// Windows, a console) is a key read: in raw mode, restored afterwards, also
// when a signal ends the program during the wait (on Windows, the console's
// own one-key read); otherwise, and at end of input, it returns at once so
// that a run without a keyboard never hangs.
void waitForKey();

}  // namespace platform
