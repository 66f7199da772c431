// SPDX-License-Identifier: MIT
// whetcal: the calibrated single-precision Whetstone benchmark. Calibrates
// a pass count for about 100 seconds of module time, runs the eight
// modules with it, reports the rates and MWIPS and appends a record to
// Whets.txt.

#include <cstdint>

#include "common/clock.h"
#include "common/clock_check.h"
#include "common/questionnaire.h"
#include "common/results_log.h"
#include "platform/console.h"
#include "platform/processor_time.h"
#include "platform/results_file.h"
#include "whetcal/rating.h"
#include "whetcal/report.h"
#include "whetcal/run.h"
#include "whetcal/usage.h"

using platform::consolePrintf;
using platform::consoleWrite;

namespace {

std::int32_t passes = 1;
const std::int32_t loopScale = 100;
std::int16_t calibrationStep = 1;
std::int16_t stepsLeft = 10;
const std::int16_t targetDuration = 100;

// The last calibration step's module time, and what the clock did wrong,
// if anything.
struct Calibration {
  float timeUsed = 0;
  common::ClockFault clockFault = common::ClockFault::kNone;
};

Calibration calibrate() {
  consoleWrite("Calibrate\n");
  Calibration c;
  do {
    const double processorBefore = platform::processorSeconds();
    c.timeUsed = whetcal::runModules(passes, loopScale, calibrationStep).timeUsed;
    const double processorUsed = platform::processorSeconds() - processorBefore;
    consolePrintf("%11.2f Seconds %10.0lf   Passes (x 100)\n", double(c.timeUsed), double(passes));
    ++calibrationStep;
    --stepsLeft;
    if (double(c.timeUsed) > 2.0) {
      stepsLeft = 0;
      continue;
    }
    c.clockFault =
        common::calibrationRunFault(c.timeUsed, whetcal::moduleResults[1].seconds, processorUsed);
    if (c.clockFault != common::ClockFault::kNone)
      stepsLeft = 0;
    else
      passes = passes * 5;
  } while (stepsLeft > 0);
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  // --help, --version and usage errors are answered before the clock
  // starts or a file is touched.
  const common::CommandLine commandLine =
      common::parseCommandLine(whetcal::kCommandLine, argc, argv);
  if (commandLine.action != common::CommandAction::kRun)
    return common::answerCommandLine(whetcal::kCommandLine, commandLine);

  common::startClock();
  common::RunDetails details;
  consolePrintf("\n %s Precision C/C++ Whetstone Benchmark\n\n", whetcal::kPrecision);
  const bool askDetails = commandLine.askQuestions;
  consoleWrite(askDetails ? "With run time input data\n\n" : "No run time input data\n\n");

  // Read and append access, as the record file has always been opened.
  platform::ResultsFile results;
  if (!common::openResultsFile(results, whetcal::kResultsFileName,
                               platform::ResultsAccess::ReadAppend)) {
    // Nothing was measured: a failure, not a completed run.
    common::reportUnopenedResultsFile("Cannot open results file \n\n");
    return 1;
  }

  common::TimedWork timedWork;
  timedWork.begin();
  const Calibration calibration = calibrate();
  // A clock that does not keep time would make the timed run endless: it
  // runs no pass, and every rating is 0.
  const bool clockKeepsTime = calibration.clockFault == common::ClockFault::kNone;
  if (clockKeepsTime)
    passes = whetcal::timedRunPasses(passes, targetDuration, calibration.timeUsed);
  else
    passes = 0;
  timedWork.stopForClock(calibration.clockFault);
  consolePrintf("\nUse %d  passes (x 100)\n", int(passes));

  whetcal::printReportHeading();
  calibrationStep = 0;
  const whetcal::RunTotals timedRun = whetcal::runModules(passes, loopScale, calibrationStep);
  timedWork.end();

  const float mwips = whetcal::mwipsRating(passes, loopScale, timedRun.timeUsed);
  whetcal::printRating(mwips, timedRun);

  if (askDetails) common::askRunDetails(details, whetcal::kResultsFileShownName);
  if (commandLine.detect) common::fillDetectedDetails(details);
  common::readRunDate(details);
  const bool saved =
      common::fileResultsRecord(results,
                                whetcal::composeResultsRecord(details, mwips, timedRun.timeUsed),
                                whetcal::kResultsFileName);
  common::printClosingNotice(whetcal::kResultsFileShownName, askDetails);
  if (!saved) return 1;
  return clockKeepsTime ? 0 : common::kStalledClockStatus;
}
