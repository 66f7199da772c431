// SPDX-License-Identifier: MIT
#pragma once
// whetform's filing side: Whets.txt opened first, the details form after
// the report, and the record appended to Whets.txt.

#include <array>
#include <string>

#include "platform/results_file.h"

namespace whetform {

constexpr const char* kResultsFileName = "Whets.txt";
constexpr int kAnswerLength = 38;
constexpr int kQuestionCount = 9;

// The nine answers, each exactly kAnswerLength characters.
using Answers = std::array<std::string, kQuestionCount>;

// Asks the nine questions; at end of input every remaining answer is empty.
Answers askDetails();

// The whole record of this run ("\n" line ends), from the answers, the
// month and year of the run and the report figures.
std::string composeResultsRecord(const Answers& answers, int month, int year);

// Where the answers come from: the user at the prompts, nowhere (every
// answer blank, no prompt), or the system (--detect: the six machine
// answers, no prompt).
enum class AnswerSource { kAsk, kBlank, kDetect };

// The answers --detect files: the machine's six from the system, each cut
// or padded to kAnswerLength as a typed answer is; the last three blank.
Answers detectedAnswers();

// The date, the form and the record. The record is appended with one write
// after the last answer, so that a run ended during the form adds nothing.
// Returns false, after saying why on stderr, if it was not saved.
bool fillFormAndFile(platform::ResultsFile& file, AnswerSource source);

}  // namespace whetform
