// SPDX-License-Identifier: MIT
#include "whetform/report.h"

#include <string>

#include "whetform/calibration.h"
#include "whetform/record_output.h"
#include "whetform/run.h"

namespace whetform {

// Prints the console text around the module lines: a title, a head carrying the pass count, and a
// closing line taken from mwips, timeUsed and checkSum, which must be set before printRating runs.
float mwips;

void printCalibrationTitle() { console.write({" Calibrating Whetstone Benchmark"}); }

void printReportHead(std::int32_t passes) {
  console.write({"", " Whetstone Benchmark for " + editF(kDuration, 7, 2) + " seconds duration", ""});
  console.write({editI(passes, 7) + " passes used (x 100)", ""});
  console.write({" Fortran Whetstone Benchmark - Single Precision", ""});
  console.write({std::string(" ") + kCompilerText, ""});
  console.write({std::string(" ") + kOptionsText, ""});
  console.write({" Loop content" + blanks(19) + "Result" + blanks(16) + "MFLOPS" + blanks(6) + "MOPS" +
                     blanks(3) + "Seconds",
                 ""});
}

void printRating() {
  // The blanks match the module lines: 6 + 45 + 9 ends the rating at column 60, under MFLOPS, and
  // 11 + 9 ends the time at 80.
  console.write({"", " MWIPS" + blanks(45) + editF(mwips, 9, 3) + blanks(11) + editF(timeUsed, 9, 3), ""});
  if (checkSum == 0.0f) console.write({" Wrong answer", ""});
}

}  // namespace whetform
