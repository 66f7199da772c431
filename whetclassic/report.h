// SPDX-License-Identifier: MIT
#pragma once
// whetclassic's report: text records on standard output, each non-empty one
// beginning with a blank that stands for "advance to a new line". A record
// is written as CR LF followed by the record from its second character on,
// so every line stays open until the next record (or the end) closes it.

#include <string>
#include <string_view>

#include "whetclassic/modules.h"

namespace whetclassic {

// A fixed field w.d: the value rounded to d decimals (halves away from
// zero), right-aligned in w characters with leading blanks, a 0 before the
// point below 1, a minus sign when the value is negative; w asterisks when
// it does not fit (or is not a number).
std::string fixedField(double value, int width, int decimals);

// The SPEED field: 9.5 while the rating fits it; a rating of 1000 MWIPS or
// more keeps its five decimals and takes the positions it needs instead of
// turning into asterisks.
std::string speedField(float SPEED);

// The records, as text (each begins with its "\n").
std::string recordText(std::string_view record);
std::string moduleRecord(const ReportLine& line, float rate, float seconds);
std::string speedRecord(float SPEED);

// Writers. Each record is one unbuffered write, so a Ctrl-Break at any
// moment finds nothing waiting in a buffer.
void writeRecord(std::string_view record);
void writeTitle();
void writeHeading();
void writeModuleLine(const ReportLine& line, float rate, float seconds);
void writeSpeed(float SPEED);
// The end of a completed run: the end line on standard error, then the
// closing CR LF on standard output.
void writeEnd();
// The same for a Ctrl-Break; async-signal-safe.
void writeBreakFromSignal();

}  // namespace whetclassic
