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

// Calibrates passes; false if the clock does not advance.
bool calibrate() {
  consoleWrite("Calibrate\n");
  bool clockAdvances = true;
  do {
    whetcal::timeUsed = 0;
    const double processorBefore = platform::processorSeconds();
    whetcal::runModules(passes, loopScale, calibrationStep);
    const double processorUsed = platform::processorSeconds() - processorBefore;
    consolePrintf("%11.2f Seconds %10.0lf   Passes (x 100)\n", double(whetcal::timeUsed),
                  double(passes));
    ++calibrationStep;
    --stepsLeft;
    if (double(whetcal::timeUsed) > 2.0) {
      stepsLeft = 0;
    } else if (clockcheck::calibrationRunStalled(whetcal::timeUsed,
                                                 whetcal::moduleResults[1].seconds, processorUsed)) {
      clockAdvances = false;
      stepsLeft = 0;
    } else {
      passes = passes * 5;
    }
  } while (stepsLeft > 0);
  return clockAdvances;
}

}  // namespace

int main(int argc, char** argv) {
  // --help, --version and usage errors are answered before the clock
  // starts or a file is touched.
  const CommandLine commandLine = parseCommandLine(whetcal::kCommandLine, argc, argv);
  if (commandLine.action != CommandAction::kRun)
    return answerCommandLine(whetcal::kCommandLine, commandLine);

  startClock();
  RunDetails details;
  consolePrintf("\n %s Precision C/C++ Whetstone Benchmark\n\n", whetcal::kPrecision);
  whetcal::askDetails = commandLine.askQuestions;
  consoleWrite(whetcal::askDetails ? "With run time input data\n\n" : "No run time input data\n\n");

  platform::ResultsFile results;
  whetcal::openResultsFile(results);

  clockcheck::TimedWork timedWork;
  timedWork.begin();
  const bool clockAdvances = calibrate();
  // A clock that does not advance would make the timed run endless: it
  // runs no pass, and every rating is 0.
  if (clockAdvances)
    passes = whetcal::timedRunPasses(passes, targetDuration, whetcal::timeUsed);
  else
    passes = 0;
  if (!clockAdvances) clockcheck::reportStalledClock();
  consolePrintf("\nUse %d  passes (x 100)\n", int(passes));

  whetcal::printReportHeading();
  calibrationStep = 0;
  whetcal::timeUsed = 0;
  whetcal::runModules(passes, loopScale, calibrationStep);
  timedWork.end();

  whetcal::mwips = whetcal::mwipsRating(passes, loopScale, whetcal::timeUsed);
  whetcal::printRating();

  if (whetcal::askDetails) askRunDetails(details, "WHETS.TXT");
  if (commandLine.detect) fillDetectedDetails(details);
  readRunDate(details);
  const bool saved = fileResultsRecord(results, whetcal::composeResultsRecord(details),
                                       whetcal::kResultsFileName);
  whetcal::printClosing();
  if (!saved) return 1;
  return clockAdvances ? 0 : clockcheck::kStalledClockStatus;
}
