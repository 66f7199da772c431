#include "whetcal/report.h"

#include <cstdlib>

#include "common/results_log.h"

#include "platform/console.h"
#include "platform/input.h"
#include "whetcal/run.h"

using platform::consolePrintf;
using platform::consoleWrite;
using platform::format;


namespace whetcal {

float mwips = 0;
bool askDetails = true;

void printReportHeading() {
  consolePrintf("\n          %s Precision C/C++ Whetstone Benchmark", kPrecision);
  consolePrintf("\n                  %s", kCompiler);
  consolePrintf("\n                  %s\n", kOptions);
  consoleWrite("\nLoop content                  Result              MFLOPS      MOPS   Seconds\n\n");
}

void printRating() {
  consoleWrite("\nMWIPS            ");
  consolePrintf("%39.3f%19.3f\n\n", double(mwips), double(timeUsed));
  if (checkSum == 0) consoleWrite("Wrong answer  ");
}

void openResultsFile(platform::ResultsFile& file) {
  // Read and append access, as the record file has always been opened.
  if (openResultsLog(file, kResultsFileName, platform::ResultsAccess::ReadAppend)) return;
  consoleWrite("Cannot open results file \n\n");
  consoleWrite("Press any key\n");
  platform::waitForKey();
  // Nothing was measured: a failure, not a completed run.
  std::exit(1);
}

std::string composeResultsRecord(const RunDetails& d) {
  std::string r;
  r += "----------------- ----------------------------- --------- --------- --------- --------- "
       "--------- --------- --------- --------- ---------\n";
  r += format("Whetstone %s  Precision Benchmark in C/C++\n\n", kPrecision);
  r += format("Month run         %d/%d\n", int(d.month), int(d.year));
  // Answers are values, appended as they are; never used as formats.
  r += "PC model          " + d.pcSupplierModel + "\n";
  r += "CPU               " + d.cpuChip + "\n";
  r += "Clock MHz         " + d.clockMhz + "\n";
  r += "Cache             " + d.cacheSize + "\n";
  r += "H/W Options       " + d.chipsetOptions + "\n";
  r += "OS/DOS            " + d.osDosVersion + "\n";
  r += format("Compiler          %s\n", kCompiler);
  r += format("OptLevel          %s\n", kOptions);
  r += "Run by            " + d.yourName + "\n";
  r += "From              " + d.companyLocation + "\n";
  r += "E-mail address    " + d.emailAddress + "\n\n";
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

void printClosing() {
  consoleWrite("\n");
  consoleWrite("A new results file will have been created in the same directory as the\n");
  consoleWrite(".EXE files if one did not already exist. If you made a mistake on input, \n");
  consoleWrite("you can use a text editor to correct it, delete the results or copy \n");
  consoleWrite("them to a different file name. If you intend to run multiple tests you\n");
  consoleWrite("you may wish to rename WHETS.TXT with a more informative title.\n\n");
  consoleWrite("Please submit feedback and results files as a posting in Section 12\n");
  consoleWrite(std::string("or to ") + SUBMISSION_ADDRESS + "\n\n");
  if (!askDetails) return;
  consoleWrite("Press any key to exit\n");
  platform::waitForKey();
  consoleWrite("\nIf this is displayed you must close the window in the normal way\n");
}

}  // namespace whetcal
