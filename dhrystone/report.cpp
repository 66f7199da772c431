// SPDX-License-Identifier: MIT
#include "dhrystone/report.h"

#include "common/results_log.h"
#include "platform/console.h"

using platform::consolePrintf;
using platform::consoleWrite;
using platform::format;

namespace dhrystone {

// askDetails only picks the wording of one line; no question is asked here. Each call flushes, so
// the whole title is visible before the caller goes on.
void printTitle(bool askDetails) {
  consoleWrite("\n");
  consoleWrite("Dhrystone Benchmark, Version 1.1 (Language: C or C++)\n");
  consoleWrite("\n");
  consoleWrite(askDetails ? "With run time input data\n\n" : "No run time input data\n\n");
  consolePrintf("Compiler        %s\n", kBuildCompilerText);
  consolePrintf("Optimisation    %s\n", kBuildOptionsText);
  consoleWrite("\n");
}

// The count is cast to double to match %12.0f; a double holds any 32-bit count exactly, so no
// digit is lost.
void printPassLine(std::uint32_t NumberOfRuns, double UserTime) {
  consolePrintf("%12.0f runs %6.2f seconds \n", static_cast<double>(NumberOfRuns), UserTime);
}

// After a last pass of 20,000 runs only a CheckValue of 20,010 passes. The unsigned sum wraps at
// 2^32 where a signed one would overflow.
bool checkPassed(std::int32_t CheckValue, std::uint32_t NumberOfRuns) {
  // Compared as 32-bit values, as the counts are kept.
  return static_cast<std::uint32_t>(CheckValue) == NumberOfRuns + 10u;
}

// The verdict comes from the caller and is not worked out again here. Both verdict texts are six
// characters wide, so the number starts in the same column either way.
void printCheck(std::int32_t CheckValue, bool passed) {
  consoleWrite("\n");
  consoleWrite("Array2Glob8/7: ");
  consoleWrite(passed ? "O.K.  " : "WRONG ");
  consolePrintf("%12.0f\n", static_cast<double>(CheckValue));
}

void printRatings(const Ratings& r) {
  consoleWrite("\n");
  // The three labels are 44 characters each, so the numbers line up.
  consoleWrite("Microseconds for one run through Dhrystone: ");
  consolePrintf("%12.2lf \n", r.Microseconds);
  consoleWrite("Dhrystones per Second:                      ");
  // Ten wide without decimals, the last digit falls in the column where the other two ratings have
  // their decimal point.
  consolePrintf("%10.0lf \n", r.DhrystonesPerSecond);
  consoleWrite("VAX  MIPS rating =                          ");
  consolePrintf("%12.2lf \n", r.VaxMips);
  consoleWrite("\n");
}

// Builds the text only; writing it to the file is left to the caller. The lines spelled out here
// make ten of the record's 19, so composeDetailLines has to supply the other nine.
std::string composeResultsRecord(const common::RunDetails& d, std::int32_t CheckValue, bool passed,
                                 const Ratings& r) {
  std::string s;
  s += "-------------------- -----------------------------------\n";
  s += "Dhrystone Benchmark  Version 1.1 (Language: C or C++)\n\n";
  s += common::composeDetailLines(d, 21, kBuildCompilerText, kBuildOptionsText, "E-Mail address");
  s += "\n";
  s += "Array2Glob8/7: ";
  s += passed ? "O.K.  " : "WRONG ";
  s += format("%10d\n", int(CheckValue));
  s += "\n";
  s += format("Microseconds 1 loop:  %12.2lf\n", r.Microseconds);
  s += format("Dhrystones / second:  %10.0lf\n", r.DhrystonesPerSecond);
  s += format("VAX MIPS rating:      %12.2lf\n\n", r.VaxMips);
  return s;
}

}  // namespace dhrystone
