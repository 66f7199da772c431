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
  if (timedRun.checkSum == 0) consoleWrite("Wrong answer  ");
}

std::string composeResultsRecord(const RunDetails& d, float mwips, float timeUsed) {
  std::string r;
  r += "----------------- ----------------------------- --------- --------- --------- --------- "
       "--------- --------- --------- --------- ---------\n";
  r += format("Whetstone %s  Precision Benchmark in C/C++\n\n", kPrecision);
  r += composeDetailLines(d, 18, kCompiler, kOptions, "E-mail address") + "\n";
  r += "Loop content                   Result              MFLOPS      MOPS   Seconds\n\n";
  for (int i = 1; i <= 8; ++i) {
    const ModuleResult& m = moduleResults[i];
    r += format("%s  %24.17f   ", m.label, double(m.result));
    if (m.mops == kMflopsMarker)
      r += format("  %9.3f           %9.3f\n", double(m.mflops), double(m.seconds));
    else
      r += format("            %9.3f %9.3f\n", double(m.mops), double(m.seconds));
  }
  r += "\nMWIPS             ";
  r += format("%39.3f%20.3f\n\n", double(mwips), double(timeUsed));
  const char* lead = "Results  to  load  to  spreadsheet             ";
  r += lead;
  r += "     MWIPS   Mflops1   Mflops2   Mflops3   Cosmops   Expmops  Fixpmops    Ifmops    Eqmops\n";
  r += lead;
  r += format(" %9.3f %9.3f %9.3f", double(mwips), double(moduleResults[1].mflops),
              double(moduleResults[2].mflops));
  r += format(" %9.3f %9.3f %9.3f", double(moduleResults[6].mflops), double(moduleResults[5].mops),
              double(moduleResults[8].mops));
  r += format(" %9.3f %9.3f %9.3f\n\n", double(moduleResults[4].mops), double(moduleResults[3].mops),
              double(moduleResults[7].mops));
  return r;
}

}  // namespace whetcal
