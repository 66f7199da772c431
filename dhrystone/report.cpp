#include "dhrystone/report.h"

#include "common/results_log.h"

#include "platform/console.h"
#include "platform/input.h"

using platform::consolePrintf;
using platform::consoleWrite;
using platform::format;

namespace dhrystone {

bool openResultsFile(platform::ResultsFile& file) {
  // Mode "a+": read and append access.
  if (openResultsLog(file, kResultsFileName, platform::ResultsAccess::ReadAppend)) return true;
  consoleWrite("Can not open Dhry.txt\n\n");
  consoleWrite("Press any key\n");
  // Awaited also without questions: the message must stay readable.
  platform::waitForKey();
  return false;
}

void printTitle(bool askDetails) {
  consoleWrite("\n");
  consoleWrite("Dhrystone Benchmark, Version 1.1 (Language: C or C++)\n");
  consoleWrite("\n");
  consoleWrite(askDetails ? "With run time input data\n\n" : "No run time input data\n\n");
  consolePrintf("Compiler        %s\n", kBuildCompilerText);
  consolePrintf("Optimisation    %s\n", kBuildOptionsText);
  consoleWrite("\n");
}

void printPassLine(std::uint32_t NumberOfRuns, double UserTime) {
  consolePrintf("%12.0f runs %6.2f seconds \n", static_cast<double>(NumberOfRuns), UserTime);
}

bool checkPassed(std::int32_t CheckValue, std::uint32_t NumberOfRuns) {
  // Compared as 32-bit values, as the counts are kept.
  return static_cast<std::uint32_t>(CheckValue) == NumberOfRuns + 10u;
}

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
  consolePrintf("%10.0lf \n", r.DhrystonesPerSecond);
  consoleWrite("VAX  MIPS rating =                          ");
  consolePrintf("%12.2lf \n", r.VaxMips);
  consoleWrite("\n");
}

std::string composeResultsRecord(const RunDetails& d, std::int32_t CheckValue, bool passed,
                                 const Ratings& r) {
  std::string s;
  s += "-------------------- -----------------------------------\n";
  s += "Dhrystone Benchmark  Version 1.1 (Language: C or C++)\n\n";
  s += format("Month run            %d/%d\n", int(d.month), int(d.year));
  // Answers are values, appended as they are; never used as formats.
  s += "PC model             " + d.pcSupplierModel + "\n";
  s += "CPU                  " + d.cpuChip + "\n";
  s += "Clock MHz            " + d.clockMhz + "\n";
  s += "Cache                " + d.cacheSize + "\n";
  s += "H/W Options          " + d.chipsetOptions + "\n";
  s += "OS/DOS               " + d.osDosVersion + "\n";
  s += format("Compiler             %s\n", kBuildCompilerText);
  s += format("OptLevel             %s\n", kBuildOptionsText);
  s += "Run by               " + d.yourName + "\n";
  s += "From                 " + d.companyLocation + "\n";
  s += "E-Mail address       " + d.emailAddress + "\n\n";
  s += "Array2Glob8/7: ";
  s += passed ? "O.K.  " : "WRONG ";
  s += format("%10d\n", int(CheckValue));
  s += "\n";
  s += format("Microseconds 1 loop:  %12.2lf\n", r.Microseconds);
  s += format("Dhrystones / second:  %10.0lf\n", r.DhrystonesPerSecond);
  s += format("VAX MIPS rating:      %12.2lf\n\n", r.VaxMips);
  return s;
}

void printClosing(bool askDetails) {
  consoleWrite("\n");
  consoleWrite("A new results file will have been created in the same directory as the\n");
  consoleWrite(".EXE files if one did not already exist. If you made a mistake on input, \n");
  consoleWrite("you can use a text editor to correct it, delete the results or copy \n");
  consoleWrite("them to a different file name. If you intend to run multiple tests you\n");
  consoleWrite("you may wish to rename DHRY.TXT with a more informative title.\n\n");
  consoleWrite("Please submit feedback and results files as a posting in Section 12\n");
  consoleWrite(std::string("or to ") + SUBMISSION_ADDRESS + "\n\n");
  if (!askDetails) return;
  consoleWrite("Press any key to exit\n");
  platform::waitForKey();
  consoleWrite("\nIf this is displayed you must close the window in the normal way\n");
}

}  // namespace dhrystone
