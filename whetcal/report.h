#pragma once
// What whetcal shows and keeps around the timed run: the report heading,
// the rating, Whets.txt and its record, and the closing notice.

#include <cstdint>
#include <string>

#include "common/questionnaire.h"
#include "platform/results_file.h"

namespace whetcal {

// Texts that name the build the program stands for.
constexpr const char* kPrecision = "Single";
constexpr const char* kCompiler = "Watcom C/C++ 10.5 16 bit";
constexpr const char* kOptions = "-otexan -zp4 -om -fp5 -5r";
constexpr const char* kResultsFileName = "Whets.txt";

extern float mwips;
extern bool askDetails;

void printReportHeading();
void printRating();

// Opens Whets.txt for appending. On failure prints the failure texts,
// waits for a key and ends the program with exit status 1.
void openResultsFile(platform::ResultsFile& file);

// The 26-line record for this run, in memory ("\n" line ends).
std::string composeResultsRecord(const RunDetails& details);

// The closing notice; waits for a key when askDetails is true.
void printClosing();

}  // namespace whetcal
