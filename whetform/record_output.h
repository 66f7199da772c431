// SPDX-License-Identifier: MIT
#pragma once
// The output layer of whetform: every line it shows or files is a record
// composed from literal texts, blanks and edited fields. Console records
// carry a carriage-control character in their first column; file records
// are written whole.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

namespace whetform {

// F(w.d): value rounded to d decimals but to no more than 7 significant
// digits (ties away from zero, on the exact decimal digits of the single),
// places beyond the 7th significant digit written as zeros, no zero before
// the point unless no other digit is written, right-aligned in w columns;
// w asterisks if it does not fit.
std::string editF(float value, int w, int d);

// I(w): the integer right-aligned in w columns; w asterisks if too wide.
std::string editI(std::int32_t value, int w);

// Text(w): exactly w characters: cut, or padded with blanks.
std::string editText(std::string_view text, int w);

// nX: n blanks.
std::string blanks(int n);

// The console as a sequence of records. The first character of a record
// selects the advance before the rest of it is shown (blank: a new line if
// one is open; "0": one line more; "1": a new page; "+": back to the start
// of the line); no line end follows a record, so the line stays open until
// the next record, an answer or the stop.
class RecordConsole {
 public:
  using Sink = std::function<void(std::string_view)>;
  explicit RecordConsole(Sink sink) : sink_(std::move(sink)) {}

  // One write of a layout: its records in order (the layouts' "/" stands
  // between two of them; an empty record shows an empty line).
  void write(std::initializer_list<std::string> records);

  // A record that ends with the no-advance marker: the answer that follows
  // is read on the same line, right after its text.
  void writePrompt(const std::string& record);

  // An answer was read: its Enter ended the line on the screen.
  void answerRead() { lineOpen_ = false; }

  // The closing step: ends an open line, then the stop message.
  void stop();

  bool lineOpen() const { return lineOpen_; }

 private:
  void compose(std::string& out, std::string_view record);
  Sink sink_;
  bool lineOpen_ = false;
};

// The console of the program: standard output, bytes as composed.
extern RecordConsole console;

// Appends file records to out: every character, each record followed by a
// line end ("\n", written as CR LF by the results file).
void addFileRecords(std::string& out, std::initializer_list<std::string> records);

}  // namespace whetform
