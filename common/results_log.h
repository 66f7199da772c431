#pragma once
// Filing one run's record in its results file.

#include <string>

#include "platform/results_file.h"

// Opens fileName for appending. If it cannot be opened, says on stderr
// why (the program's own console texts tell the rest) and returns false.
bool openResultsLog(platform::ResultsFile& file, const char* fileName);

// Appends the whole record (composed in memory, "\n" line ends) with one
// write and closes the file. If the write or the close fails, tells the user
// on stderr that the results were not saved to fileName and why, and
// returns false: a lost result must never pass in silence.
bool fileResultsRecord(platform::ResultsFile& file, const std::string& record,
                       const char* fileName);
