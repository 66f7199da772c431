// SPDX-License-Identifier: MIT
// whetclassic: the classic fixed-length single-precision Whetstone
// benchmark. Calibrates a loop multiplier (1, 10, 100 ... until one run of
// the eight modules takes more than a second), runs the modules once more
// with a multiplier sized for about three minutes, printing each module's
// rate as it ends, and rates the machine in MWIPS.

#include <cstdint>
#include <cstdlib>

#include "common/clock_check.h"
#include "platform/console.h"
#include "platform/signals.h"
#include "platform/processor_time.h"
#include "platform/x87.h"
#include "whetclassic/calibration.h"
#include "whetclassic/modules.h"
#include "whetclassic/report.h"
#include "whetclassic/usage.h"

namespace whetclassic {

namespace {

void onCtrlBreak(int) {
  writeBreakFromSignal();
  std::_Exit(254);
}

[[noreturn]] void stopWithoutCoprocessor() {
  platform::errorWrite("\nrun-time error 4001: numeric coprocessor not present\n");
  std::_Exit(1);
}

}  // namespace

[[noreturn]] void MAIN() {
  if (!platform::coprocessorPresent()) stopWithoutCoprocessor();
  setNumericEnvironment();
  platform::onBreak(onCtrlBreak);

  std::int32_t NREP = 1;
  std::int32_t IPASS = 1;
  float TIMES[8] = {}, OPS[8] = {}, FLOPS[8] = {};
  writeTitle();

  // Calibration: stop at the first multiplier whose call takes more than
  // one second.
  std::int64_t N = 1;
  float TIME1 = 0.0f;
  CalibrationVerdict verdict = CalibrationVerdict::kTryNext;
  common::TimedWork timedWork;
  timedWork.begin();
  for (int I = 1; I <= kCalibrationSteps && verdict == CalibrationVerdict::kTryNext; ++I) {
    N = calibrationMultiplier(I);
    const double processorBefore = platform::processorSeconds();
    WMAINP(N, NREP, IPASS, TIMES, OPS, FLOPS);
    const double processorUsed = platform::processorSeconds() - processorBefore;
    TIME1 = totalSeconds(TIMES);
    verdict = judgeCalibrationCall(TIME1, processorUsed);
  }

  // No call took more than a second by this clock, so it measures nothing:
  // the final call runs no module loop and the rating is 0 (the fallback
  // multiplier 180 / 0.01 x N would never end).
  const bool calibrated = verdict == CalibrationVerdict::kFound;
  if (!calibrated)
    timedWork.stopForClock(verdict == CalibrationVerdict::kClockGoesBack
                               ? common::ClockFault::kGoesBack
                               : common::ClockFault::kStands);
  std::int64_t NLOOP = 0;
  if (calibrated)
    NLOOP = finalMultiplier(TIME1, N);
  else
    TIME1 = kFallbackTime1;

  writeHeading();
  IPASS = 2;
  WMAINP(NLOOP, NREP, IPASS, TIMES, OPS, FLOPS);
  const float TIME2 = totalSeconds(TIMES);
  timedWork.end();

  const float SPEED = calibrated ? overallSpeed(TIME1, TIME2, NLOOP, N, NREP) : 0.0f;
  writeSpeed(SPEED);
  writeEnd();
  std::exit(calibrated ? 0 : common::kStalledClockStatus);
}

}  // namespace whetclassic

int main(int argc, char** argv) {
  // --help, --version and usage errors are answered before anything else.
  const common::CommandLine commandLine =
      common::parseCommandLine(whetclassic::kCommandLine, argc, argv);
  if (commandLine.action != common::CommandAction::kRun)
    return common::answerCommandLine(whetclassic::kCommandLine, commandLine);
  whetclassic::MAIN();
}
