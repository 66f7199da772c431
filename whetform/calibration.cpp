// SPDX-License-Identifier: MIT
#include "whetform/calibration.h"

#include <limits>

#include "common/clock_check.h"
#include "platform/processor_time.h"
#include "whetform/modules.h"
#include "whetform/record_output.h"
#include "whetform/run.h"

namespace whetform {

common::ClockFault calibrate(std::int32_t& passes, float& calibrationStep) {
  // The loop always counts to ten; once a run has lasted 2 s the remaining
  // counts do nothing. Both tests ask for less than 2 s, so a run of
  // exactly 2.00 s ends the calibration.
  for (std::int32_t calibrationCount = 1; calibrationCount <= 10; ++calibrationCount) {
    if (timeUsed < 2.0f) {
      timeUsed = 0.0f;
      const double processorBefore = platform::processorSeconds();
      runModules(passes, kLoopScale, calibrationStep);
      const double processorUsed = platform::processorSeconds() - processorBefore;
      console.write({editF(timeUsed, 11, 2) + " Seconds" + editI(passes, 6) + " Passes (x 100)"});
      if (timeUsed < 2.0f) {
        const common::ClockFault fault =
            common::calibrationRunFault(timeUsed, moduleResults[1].seconds, processorUsed);
        if (fault != common::ClockFault::kNone) return fault;
      }
      if (timeUsed < 2.0f) passes = passes * 5;
      calibrationStep = float(Extended(calibrationStep) + kOne);
    }
  }
  return common::ClockFault::kNone;
}

std::int32_t finalPassCount(std::int32_t passes, float duration, float timeUsedOfLastRun) {
  if (timeUsedOfLastRun == 0.0f) return passes < 1 ? 1 : passes;
  const Extended quotient = (Extended(passes) * duration) / timeUsedOfLastRun;
  // Converting a quotient outside the 32-bit range would be an invalid
  // operation, which traps here.
  if (quotient >= Extended(2147483648.0L)) return std::numeric_limits<std::int32_t>::max();
  if (quotient < Extended(1)) return 1;
  return std::int32_t(quotient);
}

float rating(std::int32_t passes, std::int32_t loopScale, float timeUsedOfRun) {
  if (!(timeUsedOfRun > 0.0f)) return 0.0f;
  // passes x loopScale is exact in extended (it may exceed 32 bits); only
  // the quotient is rounded to single.
  return float((Extended(passes) * loopScale) / (Extended(timeUsedOfRun) * 10.0f));
}

}  // namespace whetform
