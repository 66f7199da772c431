// SPDX-License-Identifier: MIT
#pragma once
// What whetcal shows and keeps around the timed run: the report heading,
// the rating and the record for Whets.txt.

#include <cstdint>
#include <string>

#include "common/questionnaire.h"
#include "whetcal/run.h"

namespace whetcal {

// Texts that name the build the program stands for.
constexpr const char* kPrecision = "Single";
constexpr const char* kCompiler = "Watcom C/C++ 10.5 16 bit";
constexpr const char* kOptions = "-otexan -zp4 -om -fp5 -5r";
constexpr const char* kResultsFileName = "Whets.txt";

constexpr const char* kResultsFileShownName = "WHETS.TXT";

void printReportHeading();
// The MWIPS line of the timed run, and "Wrong answer" if its check values
// sum to zero.
void printRating(float mwips, const RunTotals& timedRun);

// The 26-line record for this run, in memory ("\n" line ends).
std::string composeResultsRecord(const common::RunDetails& details, float mwips, float timeUsed);

}  // namespace whetcal
