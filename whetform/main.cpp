// whetform: the form-entry single-precision Whetstone benchmark. Calibrates
// a pass count for about 100 seconds, runs the eight modules in x87
// extended arithmetic, prints its report through the record output layer,
// asks nine questions in fixed-width fields and appends its record to
// Whets.txt, then stops.
//
// Exit status: 0 after a run whose record was saved; 1 if Whets.txt could
// not be opened (nothing measured) or the record was not saved; 2 after a
// floating-point trap.

#include <cstdint>

#include "platform/results_file.h"
#include "whetform/form.h"
#include "whetform/numeric.h"
#include "whetform/record_output.h"
#include "whetform/run.h"

using namespace whetform;

int main() {
  enterNumericEnvironment();

  platform::ResultsFile results;
  if (!openResultsFile(results)) {
    // Nothing was measured: a failure, not a completed run.
    console.stop();
    return 1;
  }

  std::int32_t passes = 1;
  float calibrationStep = 1.0f;
  timeUsed = 0.0f;
  printCalibrationTitle();
  calibrate(passes, calibrationStep);
  passes = finalPassCount(passes, kDuration, timeUsed);

  calibrationStep = 0.0f;
  printReportHead(passes);
  timeUsed = 0.0f;
  runModules(passes, kLoopScale, calibrationStep);
  mwips = rating(passes, kLoopScale, timeUsed);
  printRating();

  const bool saved = fillFormAndFile(results);
  console.stop();
  return saved ? 0 : 1;
}
