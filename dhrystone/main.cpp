// SPDX-License-Identifier: MIT
// dhry: the Dhrystone 1.1 benchmark. Times passes of runs with a growing
// run count until a pass takes longer than five seconds (at most ten
// passes), checks the benchmark's state, prints microseconds per run,
// Dhrystones per second and the VAX MIPS rating, and appends a record with
// the run details to Dhry.txt.

#include <cstdint>

#include "common/clock.h"
#include "common/clock_check.h"
#include "common/questionnaire.h"
#include "common/results_log.h"
#include "dhrystone/dhry.h"
#include "dhrystone/ratings.h"
#include "dhrystone/report.h"
#include "dhrystone/usage.h"
#include "platform/processor_time.h"
#include "platform/results_file.h"

using namespace dhrystone;

namespace {

RunContext context;
std::uint32_t NumberOfRuns = 5000;
std::int32_t PassesLeft = 10;
double UserTime = 0;
common::ClockFault clockFault = common::ClockFault::kNone;
// A pass of at most five seconds is followed by a longer one.
constexpr double kPassTarget = 5.0;

// Seconds since program start: the tick count times the double 0.01.
double secondsNow() { return static_cast<double>(common::clockTicks()) * 0.01; }

void runPasses() {
  // The clock is checked over all passes so far: a clock that keeps time
  // can fall behind the processor time only by its resolution, however
  // short one pass looks on it. A pass with a negative time (a clock set
  // back inside it) is left out of that, but if it used more processor
  // time than a pass that ends the passes, the clock runs backwards.
  double clockTotal = 0;
  double processorTotal = 0;
  do {
    NumberOfRuns = NumberOfRuns * 2;
    Array2Glob[8][7] = 10;
    PassesLeft = PassesLeft - 1;
    const double processorBefore = platform::processorSeconds();
    const double BeginTime = secondsNow();
    // Nothing but the runs between the two clock readings; the loop's own
    // overhead is part of the time, as nothing is subtracted.
    for (std::uint32_t RunIndex = 0; RunIndex < NumberOfRuns; ++RunIndex) DhryRun(context);
    UserTime = secondsNow() - BeginTime;
    const double processorUsed = platform::processorSeconds() - processorBefore;
    if (UserTime >= 0) {
      clockTotal += UserTime;
      processorTotal += processorUsed;
    }
    printPassLine(NumberOfRuns, UserTime);
    // Passes ten times as long each would go on for minutes, and the
    // ratings would divide by a time of 0.
    if (UserTime <= kPassTarget)
      clockFault = common::clockStalled(clockTotal, processorTotal, common::kHundredthsClockAllowance)
                       ? common::ClockFault::kStands
                       : common::calibrationStepFault(UserTime, processorUsed, kPassTarget,
                                                      common::kHundredthsClockAllowance);
    if (UserTime > kPassTarget || clockFault != common::ClockFault::kNone) {
      PassesLeft = 0;
    } else if (UserTime < 0.1 && PassesLeft > 0) {
      // Only when another pass follows: the check and the ratings must use
      // the runs that the last pass really made.
      NumberOfRuns = NumberOfRuns * 5;
    }
  } while (PassesLeft > 0);
}

}  // namespace

int main(int argc, char** argv) {
  // --help, --version and usage errors are answered before the clock
  // starts or a file is touched.
  const common::CommandLine commandLine = common::parseCommandLine(kCommandLine, argc, argv);
  if (commandLine.action != common::CommandAction::kRun)
    return common::answerCommandLine(kCommandLine, commandLine);

  common::startClock();
  const bool askDetails = commandLine.askQuestions;
  common::RunDetails details;

  // Opened before the first pass, so that a run that cannot file its
  // results is not measured at all.
  // Mode "a+": read and append access.
  platform::ResultsFile results;
  if (!common::openResultsFile(results, kResultsFileName, platform::ResultsAccess::ReadAppend)) {
    common::reportUnopenedResultsFile("Can not open Dhry.txt\n\n");
    return 1;
  }

  DhryInit(context);
  printTitle(askDetails);
  common::TimedWork timedWork;
  timedWork.begin();
  runPasses();
  timedWork.stopForClock(clockFault);
  timedWork.end();
  const bool clockAdvances = clockFault == common::ClockFault::kNone;

  const std::int32_t CheckValue = Array2Glob[8][7];
  const bool passed = checkPassed(CheckValue, NumberOfRuns);
  printCheck(CheckValue, passed);
  const Ratings ratings = clockAdvances ? computeRatings(NumberOfRuns, UserTime) : Ratings{};
  printRatings(ratings);

  common::readRunDate(details);
  if (askDetails) common::askRunDetails(details, kResultsFileShownName);
  if (commandLine.detect) common::fillDetectedDetails(details);
  const bool saved =
      common::fileResultsRecord(results, composeResultsRecord(details, CheckValue, passed, ratings),
                                kResultsFileName);
  common::printClosingNotice(kResultsFileShownName, askDetails);
  if (!saved) return 1;
  return clockAdvances ? 0 : common::kStalledClockStatus;
}
