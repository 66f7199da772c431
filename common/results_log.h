// SPDX-License-Identifier: MIT
#pragma once
// Filing one run's record in its results file, and what whetcal and dhry
// say around it alike.

#include <string>

#include "common/questionnaire.h"
#include "platform/results_file.h"

namespace common {

// Opens fileName with the program's access. If it cannot be opened, says
// on stderr why and returns false: the program tells the rest in its own
// console texts and ends with status 1 before measuring anything.
[[nodiscard]] bool openResultsFile(platform::ResultsFile& file, const char* fileName,
                                   platform::ResultsAccess access);

// What whetcal and dhry print when their results file cannot be opened:
// their own text, "Press any key" and the key wait, also without
// questions, so that the message stays readable.
void reportUnopenedResultsFile(const char* text);

// The details lines of a record ("\n" line ends): the month run, the
// answers and the build's compiler and options, each label padded to
// labelWidth. Answers are values, appended as they are; never formats.
std::string composeDetailLines(const RunDetails& details, int labelWidth, const char* compiler,
                               const char* options, const char* emailLabel);

// The closing notice of whetcal and dhry, naming their results file as
// shown to the user; with askDetails also the final key wait.
void printClosingNotice(const char* shownFileName, bool askDetails);

// Appends the whole record (composed in memory, "\n" line ends) and closes
// the file. If it was not saved, tells the user on stderr, and why: that
// the file was left as it was, or, only when a partial record could not
// be taken back, how many bytes of it were left. Returns false then: a lost
// result must never pass in silence. A record filed in another file than
// the one opened (the name's file was removed or replaced) is said too.
bool fileResultsRecord(platform::ResultsFile& file, const std::string& record,
                       const char* fileName);

}  // namespace common
