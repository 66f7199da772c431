#pragma once
// Filing one run's record in its results file.

#include <string>

#include "platform/results_file.h"

// Appends the whole record (composed in memory, "\n" line ends) with one
// write and closes the file. If the write or the close fails, tells the user
// on stderr that the results were not saved to fileName and why, and
// returns false: a lost result must never pass in silence.
bool fileResultsRecord(platform::ResultsFile& file, const std::string& record,
                       const char* fileName);
