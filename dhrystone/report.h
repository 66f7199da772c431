// SPDX-License-Identifier: MIT
#pragma once
// What dhry shows and keeps around its timed passes: the title, the pass
// lines, the check and the ratings on the console, the record appended to
// Dhry.txt.

#include <cstdint>
#include <string>

#include "common/questionnaire.h"
#include "dhrystone/ratings.h"
#include "platform/results_file.h"

namespace dhrystone {

// Texts that name the build the program stands for.
constexpr const char* kBuildCompilerText = "Watcom C/C++ 10.5 16 bit";
constexpr const char* kBuildOptionsText = "   -otexan -zp8 -5r";
constexpr const char* kResultsFileName = "Dhry.txt";
// As the questionnaire and the closing notice show it to the user.
constexpr const char* kResultsFileShownName = "DHRY.TXT";

void printTitle(bool askDetails);
void printPassLine(std::uint32_t NumberOfRuns, double UserTime);

// Whether Array2Glob[8][7] grew by exactly one per run of the last pass.
bool checkPassed(std::int32_t CheckValue, std::uint32_t NumberOfRuns);
void printCheck(std::int32_t CheckValue, bool passed);
void printRatings(const Ratings& ratings);

// The 19-line record for this run, in memory ("\n" line ends).
std::string composeResultsRecord(const common::RunDetails& details, std::int32_t CheckValue,
                                 bool passed, const Ratings& ratings);

}  // namespace dhrystone
