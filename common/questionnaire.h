// SPDX-License-Identifier: MIT
#pragma once
// The run-details questionnaire shared by the programs that file their
// results: nine answers about the machine and its tester, and the month and
// year of the run.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/input.h"

namespace common {

// An answer holds at most this many characters; the rest of a longer line
// is discarded.
constexpr std::size_t kMaxAnswerLength = 79;

struct RunDetails {
  std::string pcSupplierModel;
  std::string cpuChip;
  std::string clockMhz;
  std::string cacheSize;
  std::string chipsetOptions;
  std::string osDosVersion;
  std::string yourName;
  std::string companyLocation;
  // One space, so that a record written without questions still has a
  // value after its e-mail label.
  std::string emailAddress = " ";
  std::uint8_t month = 0;
  std::uint16_t year = 0;
};

// The narrowest answer field of the suite's records (whetform's).
constexpr std::size_t kDetectedAnswerWidth = 38;

// At most kDetectedAnswerWidth characters, cut after a whole word where
// the text is longer (a separator left at the end goes too), so that no
// field ends mid-word.
inline std::string fitDetectedAnswer(const std::string& text) {
  if (text.size() <= kDetectedAnswerWidth) return text;
  const std::size_t cut = text.rfind(' ', kDetectedAnswerWidth);
  std::string fitted =
      text.substr(0, cut == std::string::npos || cut == 0 ? kDetectedAnswerWidth : cut);
  while (!fitted.empty() && (fitted.back() == ' ' || fitted.back() == ',' || fitted.back() == ';'))
    fitted.pop_back();
  return fitted;
}

// The answers to the six machine questions (model, CPU, clock MHz, cache,
// options, OS) as the system gives them: the options answer describes this
// build, e.g. "g++ 12.2 x86-64 -O2 -ffp-contract=off", the OS answer is
// e.g. "Debian 12, Linux 6.1". Each fits kDetectedAnswerWidth, cut after a
// whole word where it is longer, so that every program files the same
// answers for one machine. An answer whose source is missing is empty.
std::array<std::string, 6> detectedMachineAnswers();

// --detect: the six machine answers from the system, each cut to
// kMaxAnswerLength as a typed answer would be; name, company and e-mail
// keep their initial values.
void fillDetectedDetails(RunDetails& details);

// Prints the introduction naming the results file (upper case, as shown to
// the user) and asks the nine questions in order.
void askRunDetails(RunDetails& details, const char* resultsFileName);

// Reads one answer line into field. A line with no characters before its
// line end, or input that has ended, leaves the field as it was; a NUL byte
// ends the answer (the field is a terminated text).
void readAnswer(std::string& field);
// The same from any line reader (stdin's is used by the questionnaire).
void readAnswer(std::string& field, platform::LineReader& reader);

// Fills month and year from the calendar.
void readRunDate(RunDetails& details);

}  // namespace common
