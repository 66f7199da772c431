// SPDX-License-Identifier: MIT
#pragma once
// The text screen the program prints on, with its own cursor column:
// clear screen, line end, wrapping at the screen width, the comma's print
// zones, and numbers without and with a picture. The terminal scrolls by
// itself. Output is handed to the sink at every line end and clear screen
// (and by flush()), so a line is on the screen as soon as it is complete.

#include <string>
#include <string_view>

#include "whetcompiled/mbf.h"

namespace whetcompiled {

class Screen {
 public:
  using Sink = void (*)(std::string_view bytes);
  static constexpr int kWidth = 80;
  static constexpr int kZoneWidth = 14;

  explicit Screen(Sink sink) : sink_(sink) {}

  // Blanks the screen and puts the cursor at the top left: ESC [2J ESC [H.
  // Does nothing when the output is no terminal: a pipe or a file gets no
  // control sequences (the program clears only after a line end).
  void clear();
  void setTerminal(bool terminal) { terminal_ = terminal; }
  // Characters at the cursor; the 81st character of a line first moves
  // to the start of the next line.
  void text(std::string_view characters);
  // CR LF: the cursor moves to the start of the next line.
  void lineEnd();
  // Blanks up to the next print zone (a column that is a multiple of 14,
  // counted from 0), always at least one; past the last zone that starts
  // within the screen width, a line end instead.
  void comma();
  // A number without a picture: sign position, digits, one blank.
  void number(Single value);
  void number(Double value);
  // A number in a picture such as "   ###.###".
  void picture(std::string_view picture, Single value);

  void flush();
  int column() const { return column_; }
  void setSink(Sink sink) { sink_ = sink; }

 private:
  Sink sink_;
  bool terminal_ = true;
  std::string pending_;
  int column_ = 0;
};

}  // namespace whetcompiled
