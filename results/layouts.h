// SPDX-License-Identifier: MIT
#pragma once
// The record layouts of the three programs and how each line of a record
// is read into a Record.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "results/record.h"

namespace results::parsing {

// The record layouts of the three programs: the title line that follows
// the ruler, the labels of the month line and of the eleven detail lines
// (the nine answers with the compiler and options texts among them), the
// width the labels are padded to, whether the answers are filed padded
// with blanks to a fixed width (whetform's 38-character fields), and the
// shortest length and the decimals of the record's last line as filed.
struct Layout {
  Program program;
  const char* title;
  std::size_t labelWidth;
  const char* labels[11];
  bool paddedAnswers;
  std::size_t lastLineLength;
  int lastDecimals;
};

// The layout whose title the line is, or null.
const Layout* titleLayout(std::string_view line);

// The layout a program files.
const Layout& layoutOf(Program program);

// True for the ruler line that starts a record.
bool isRuler(std::string_view line);

// True for a line that ends in a ruler after other text: the next
// record's first line glued to the end of this one (a file cut inside a
// line end and appended to).
bool endsInRuler(std::string_view line);

// One line of a record layout: what it is called in messages, and how it
// is read (an empty string on success, else what is wrong with it).
struct Step {
  std::string what;
  std::function<std::string(std::string_view, Record&)> read;
};

// The lines of a layout after its title, in order.
const std::vector<Step>& steps(const Layout& layout);

// A record that ends the input without a final line end may have been cut
// in its last number ("14228.80" cut to "142"): it counts only when its
// last line has the whole fixed format the program writes.
bool lastLineComplete(const Layout& layout, std::string_view line);

// Empties a record and keeps the room its texts had.
void resetRecord(Record& r);

}  // namespace results::parsing
