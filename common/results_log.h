#pragma once
// Filing one run's record in its results file.

#include <string>

#include "platform/results_file.h"

// Opens fileName with the program's access. If it cannot be opened, says
// on stderr why (the program's own console texts tell the rest) and
// returns false.
bool openResultsLog(platform::ResultsFile& file, const char* fileName,
                    platform::ResultsAccess access);

// Appends the whole record (composed in memory, "\n" line ends) and closes
// the file. If it was not saved, tells the user on stderr, and why: that
// the file was left as it was, or, only when the partial record could not
// be taken back, how many bytes of it were left. Returns false then: a lost
// result must never pass in silence.
bool fileResultsRecord(platform::ResultsFile& file, const std::string& record,
                       const char* fileName);
