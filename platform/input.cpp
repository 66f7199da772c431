// SPDX-License-Identifier: MIT
#include "platform/input.h"

#include <cstdio>

namespace platform {

namespace {
constexpr int kCtrlZ = 0x1A;
LineReader stdinReader(stdin);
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
  // Bytes of this line that are not kept: beyond maxChars, or dropped CRs.
  std::size_t discarded = 0;
  int c;
  while ((c = next()) != EOF) {
    if (afterCarriageReturn_) {
      // The LF of a CR LF line end that a CR already ended.
      afterCarriageReturn_ = false;
      if (c == '\n') continue;
    }
    result.gotLine = true;
    if (c == '\n') return result;
    if (c == '\r' && cr == CarriageReturn::EndsLine) {
      // Not waiting for what follows: the LF, if one comes, is skipped by
      // the next read, so a CR-only line end never blocks the answer.
      afterCarriageReturn_ = true;
      return result;
    }
    if (c != '\r' && result.text.size() < maxChars) {
      result.text += static_cast<char>(c);
    } else if (++discarded >= kMaxDiscardedPerLine) {
      // Input that never ends its line (a device of zeros) still gives an
      // answer, and the next question follows.
      return result;
    }
  }
  return result;
}

LineRead readLine(std::size_t maxChars, CarriageReturn cr) {
  std::fflush(stdout);
  return stdinReader.read(maxChars, cr);
}

bool standardInputEnded() { return stdinReader.ended(); }

}  // namespace platform
