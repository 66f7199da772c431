// SPDX-License-Identifier: MIT
// whetform: the form-entry single-precision Whetstone benchmark. Calibrates
// a pass count for about 100 seconds, runs the eight modules in x87
// extended arithmetic, prints its report through the record output layer,
// asks nine questions in fixed-width fields and appends its record to
// Whets.txt, then stops.
//
// Exit status: 0 after a run whose record was saved; 1 if Whets.txt could
// not be opened (nothing measured) or the record was not saved; 2 after a
// floating-point trap; 3 when the clock did not keep time (ratings of 0).

#include <cstdint>

#include "common/clock_check.h"
#include "common/results_log.h"
#include "platform/results_file.h"
#include "whetform/form.h"
#include "whetform/numeric.h"
#include "whetform/record_output.h"
#include "whetform/calibration.h"
#include "whetform/report.h"
#include "whetform/run.h"
#include "whetform/usage.h"

using namespace whetform;

int main(int argc, char** argv) {
  // --help, --version and usage errors are answered before anything else.
  const common::CommandLine commandLine = common::parseCommandLine(kCommandLine, argc, argv);
  if (commandLine.action != common::CommandAction::kRun)
    return common::answerCommandLine(kCommandLine, commandLine);
  const AnswerSource answers = commandLine.detect         ? AnswerSource::kDetect
                               : commandLine.askQuestions ? AnswerSource::kAsk
                                                          : AnswerSource::kBlank;
  enterNumericEnvironment();

  // Opened for appending only (created when missing): a file the user may
  // append to but not read takes the record.
  platform::ResultsFile results;
  if (!common::openResultsFile(results, kResultsFileName, platform::ResultsAccess::AppendOnly)) {
    console.write({"", " Cannot open results file", ""});
    // Nothing was measured: a failure, not a completed run.
    console.stop();
    return 1;
  }

  std::int32_t passes = 1;
  float calibrationStep = 1.0f;
  timeUsed = 0.0f;
  printCalibrationTitle();
  common::TimedWork timedWork;
  timedWork.begin();
  const common::ClockFault clockFault = calibrate(passes, calibrationStep);
  // A clock that does not keep time would make the timed run endless: it
  // runs no pass, and every rating is 0.
  const bool clockKeepsTime = clockFault == common::ClockFault::kNone;
  passes = clockKeepsTime ? finalPassCount(passes, kDuration, timeUsed) : 0;
  timedWork.stopForClock(clockFault);

  calibrationStep = 0.0f;
  printReportHead(passes);
  timeUsed = 0.0f;
  runModules(passes, kLoopScale, calibrationStep);
  timedWork.end();
  mwips = rating(passes, kLoopScale, timeUsed);
  printRating();

  const bool saved = fillFormAndFile(results, answers);
  console.stop();
  if (!saved) return 1;
  return clockKeepsTime ? 0 : common::kStalledClockStatus;
}
