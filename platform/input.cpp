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

bool standardInputEnded() { return stdinReader.ended(); }

}  // namespace platform
