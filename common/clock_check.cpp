#include "common/clock_check.h"

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/signals.h"

namespace common {

bool clockStalled(double clockSeconds, double processorSeconds, double allowance) {
  return clockSeconds >= 0.0 && processorSeconds > clockSeconds + allowance;
}

bool calibrationRunStalled(double timeUsed, double n1Seconds, double processorSeconds) {
  return clockStalled(timeUsed + 9.0 * n1Seconds, processorSeconds, kHundredthsClockAllowance);
}

void reportStalledClock() {
  platform::errorWrite("The clock does not advance: the run was ended early with ratings of 0\n");
}

void TimedWork::begin() {
  suspensionsBefore_ = platform::suspensionCount();
  platform::watchUtcOffset();
}

void TimedWork::end() {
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
}

}  // namespace common
