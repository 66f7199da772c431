// SPDX-License-Identifier: MIT
#include "whetcompiled/screen.h"

#include "whetcompiled/print_format.h"

namespace whetcompiled {

// Gathers output in pending_ while column_ follows the cursor, and hands it to the sink on a
// flush; numbers and pictures go through text(), so they wrap like other characters.
void Screen::clear() {
  if (!terminal_) return;
  pending_ += "\x1b[2J\x1b[H";
  column_ = 0;
  flush();
}

void Screen::text(std::string_view characters) {
  for (char c : characters) {
    // A wrap only queues its CR LF; unlike lineEnd() it does not flush.
    if (column_ == kWidth) {
      pending_ += "\r\n";
      column_ = 0;
    }
    pending_ += c;
    ++column_;
  }
}

void Screen::lineEnd() {
  pending_ += "\r\n";
  column_ = 0;
  flush();
}

void Screen::comma() {
  // Column 0 or 13 gives 14 and column 14 gives 28; from 70 on the result is 84, so the line ends
  // instead.
  const int next = (column_ / kZoneWidth + 1) * kZoneWidth;
  if (next >= kWidth) {
    lineEnd();
    return;
  }
  pending_.append(size_t(next - column_), ' ');
  column_ = next;
}

void Screen::number(Single value) { text(plainNumberText(exactValue(value))); }

void Screen::number(Double value) { text(plainNumberText(exactValue(value))); }

void Screen::picture(std::string_view picture, Single value) {
  text(pictureText(picture, exactValue(value)));
}

void Screen::flush() {
  if (pending_.empty()) return;
  sink_(pending_);
  pending_.clear();
}

}  // namespace whetcompiled
