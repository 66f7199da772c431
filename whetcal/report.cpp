// SPDX-License-Identifier: MIT
#include "whetcal/report.h"

#include "common/results_log.h"
#include "platform/console.h"

using platform::consolePrintf;
using platform::consoleWrite;
using platform::format;


namespace whetcal {

void printReportHeading() {
  consolePrintf("\n          %s Precision C/C++ Whetstone Benchmark", kPrecision);
  consolePrintf("\n                  %s", kCompiler);
  consolePrintf("\n                  %s\n", kOptions);
  consoleWrite("\nLoop content                  Result              MFLOPS      MOPS   Seconds\n\n");
}

void printRating(float mwips, const RunTotals& timedRun) {
  consoleWrite("\nMWIPS            ");
  consolePrintf("%39.3f%19.3f\n\n", double(mwips), double(timedRun.timeUsed));
  // Compares the single-precision sum with exactly 0; the rating above is printed either way.
  if (timedRun.checkSum == 0) consoleWrite("Wrong answer  ");
}

// Reads the module figures from moduleResults rather than from its arguments, so the timed run
// (step 0) must have filled in the rates first. Nothing is written to a file here; the caller
// files the returned text.
std::string composeResultsRecord(const common::RunDetails& d, float mwips, float timeUsed) {
  std::string r;
  r += "----------------- ----------------------------- --------- --------- --------- --------- "
       "--------- --------- --------- --------- ---------\n";
  r += format("Whetstone %s  Precision Benchmark in C/C++\n\n", kPrecision);
  r += common::composeDetailLines(d, 18, kCompiler, kOptions, "E-mail address") + "\n";
  r += "Loop content                   Result              MFLOPS      MOPS   Seconds\n\n";
  // Starts at 1 because entry 0 of the table is unused.
  for (int i = 1; i <= 8; ++i) {
    const ModuleResult& m = moduleResults[i];
    r += format("%s  %24.17f   ", m.label, double(m.result));
    // An entry holding the marker shows its rate under MFLOPS and leaves MOPS blank; otherwise the
    // rate goes under MOPS. recordModule sets the marker in the timed run.
    if (m.mops == kMflopsMarker)
      r += format("  %9.3f           %9.3f\n", double(m.mflops), double(m.seconds));
    else
      r += format("            %9.3f %9.3f\n", double(m.mops), double(m.seconds));
  }
  r += "\nMWIPS             ";
  r += format("%39.3f%20.3f\n\n", double(mwips), double(timeUsed));
  const char* lead = "Results  to  load  to  spreadsheet             ";
  r += lead;
  // This loop and the one for the values walk the same table in the same order, each cell ten
  // characters wide, so every value stands under its heading. A value too long for nine characters
  // would push the later ones to the right.
  for (const whetstone::SheetColumn& c : whetstone::kSheetColumns) r += format("%10s", c.heading);
  r += "\n";
  r += lead;
  for (const whetstone::SheetColumn& c : whetstone::kSheetColumns)
    r += format(" %9.3f", double(whetstone::sheetValue(c, mwips, moduleResults)));
  r += "\n\n";
  return r;
}

}  // namespace whetcal
