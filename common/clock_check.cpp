// SPDX-License-Identifier: MIT
#include "common/clock_check.h"

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/signals.h"

namespace common {

// Negative totals are left to calibrationStepFault(). With an allowance of 0.25, a clock total of
// 1.0 is stalled at 1.3 processor seconds but not at exactly 1.25.
bool clockStalled(double clockSeconds, double processorSeconds, double allowance) {
  return clockSeconds >= 0.0 && processorSeconds > clockSeconds + allowance;
}

ClockFault calibrationStepFault(double clockSeconds, double processorSeconds, double target,
                                double allowance) {
  if (clockSeconds > target || processorSeconds <= target + allowance) return ClockFault::kNone;
  return clockSeconds < 0.0 ? ClockFault::kGoesBack : ClockFault::kStands;
}

ClockFault calibrationRunFault(double timeUsed, double n1Seconds, double processorSeconds) {
  // n1Seconds is already in timeUsed once, so nine more make the full ten: 1.5 and 0.1 give 2.4.
  const double clockSeconds = timeUsed + 9.0 * n1Seconds;
  if (clockStalled(clockSeconds, processorSeconds, kHundredthsClockAllowance))
    return ClockFault::kStands;
  // Totals from 0 up to the target that would fail here were caught above, so this finds negative
  // ones: -1.0 with 2.3 processor seconds gives kGoesBack.
  return calibrationStepFault(clockSeconds, processorSeconds, kWhetstoneCalibrationTarget,
                              kHundredthsClockAllowance);
}

void TimedWork::begin() {
  suspensionsBefore_ = platform::suspensionCount();
  stoppedForClock_ = false;
  platform::watchReadings();
}

void TimedWork::stopForClock(ClockFault fault) {
  // A check's result can be passed on untested, since kNone leaves the run's state alone.
  if (fault == ClockFault::kNone) return;
  stoppedForClock_ = true;
  platform::errorWrite(fault == ClockFault::kGoesBack
                           ? "The clock runs backwards: the run was ended early with ratings of 0\n"
                           : "The clock does not advance: the run was ended early with ratings of "
                             "0\n");
}

void TimedWork::end() {
  // Compared with the count taken in begin(), so suspensions before the timed work don't matter.
  const bool suspended = platform::suspensionCount() != suspensionsBefore_;
  const bool offsetChanged = platform::utcOffsetChanged();
  if (suspended && offsetChanged)
    platform::errorWrite(
        "Warning: the ratings include a suspension of the run and a change of the clock's UTC "
        "offset\n");
  else if (suspended)
    platform::errorWrite("Warning: the ratings include a suspension of the run\n");
  else if (offsetChanged)
    platform::errorWrite("Warning: the ratings include a change of the clock's UTC offset\n");
  // Either fault passed to stopForClock() silences this warning, but not the ones above; that call
  // must therefore come between begin(), which clears the flag, and end().
  if (platform::clockWentBack() && !stoppedForClock_)
    platform::errorWrite(
        "Warning: the clock went back during the run (midnight, or the clock was set back); the "
        "ratings include that\n");
}

}  // namespace common
