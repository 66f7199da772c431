// whetcal: the calibrated single-precision Whetstone benchmark. Calibrates
// a pass count for about 100 seconds of module time, runs the eight
// modules with it, reports the rates and MWIPS and appends a record to
// Whets.txt.

#include <cstdint>
#include <limits>

#include "common/clock.h"
#include "common/questionnaire.h"
#include "platform/console.h"
#include "platform/results_file.h"
#include "whetcal/report.h"
#include "whetstone/run.h"

using platform::consolePrintf;
using platform::consoleWrite;

namespace {

std::int32_t passes = 1;
const std::int32_t loopScale = 100;
std::int16_t calibrationStep = 1;
std::int16_t stepsLeft = 10;
const std::int16_t targetDuration = 100;

void calibrate() {
  consoleWrite("Calibrate\n");
  do {
    whetstone::timeUsed = 0;
    whetstone::runModules(passes, loopScale, calibrationStep);
    consolePrintf("%11.2f Seconds %10.0lf   Passes (x 100)\n", double(whetstone::timeUsed),
                  double(passes));
    ++calibrationStep;
    --stepsLeft;
    if (double(whetstone::timeUsed) > 2.0)
      stepsLeft = 0;
    else
      passes = passes * 5;
  } while (stepsLeft > 0);
}

// The pass count for about targetDuration seconds. Kept in 32 bits (and
// saturated there): a current machine needs far more than 32,767 passes
// for 100 seconds, which a 16-bit count would turn into a run of 1 pass.
void choosePassCount() {
  if (whetstone::timeUsed > 0) {
    const std::int32_t p = std::int32_t(targetDuration) * passes;
    const double q = double(p) / double(whetstone::timeUsed);
    constexpr double kLargest = double(std::numeric_limits<std::int32_t>::max());
    passes = q >= kLargest ? std::numeric_limits<std::int32_t>::max() : std::int32_t(q);
  }
  if (passes < 1) passes = 1;
}

}  // namespace

int main(int argc, char** argv) {
  startClock();
  RunDetails details;
  consolePrintf("\n %s Precision C/C++ Whetstone Benchmark\n\n", whetcal::kPrecision);
  whetcal::askDetails = !(argc > 1 && (argv[1][0] == 'N' || argv[1][0] == 'n'));
  consoleWrite(whetcal::askDetails ? "With run time input data\n\n" : "No run time input data\n\n");

  platform::ResultsFile results;
  whetcal::openResultsFile(results);

  calibrate();
  choosePassCount();
  consolePrintf("\nUse %d  passes (x 100)\n", int(passes));

  whetcal::printReportHeading();
  calibrationStep = 0;
  whetstone::timeUsed = 0;
  whetstone::runModules(passes, loopScale, calibrationStep);

  if (whetstone::timeUsed > 0)
    whetcal::mwips = float((double(passes) * double(loopScale)) /
                           (double(whetstone::timeUsed) * double(10.0f)));
  else
    whetcal::mwips = 0;
  whetcal::printRating();

  if (whetcal::askDetails) askRunDetails(details, "WHETS.TXT");
  readRunDate(details);
  const bool saved = whetcal::writeResultsRecord(results, details);
  whetcal::printClosing();
  return saved ? 0 : 1;
}
