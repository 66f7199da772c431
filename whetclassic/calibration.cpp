// SPDX-License-Identifier: MIT
#include "whetclassic/calibration.h"

#include "common/clock_check.h"

namespace whetclassic {

std::int64_t calibrationMultiplier(int I) {
  std::int64_t N = 1;
  // I = 1 skips the loop and gives 1; I = 4 gives 1000.
  for (int step = 1; step < I; ++step) N *= 10;
  return N;
}

float totalSeconds(const float (&TIMES)[8]) {
  float total = 0.0f;
  for (int k = 0; k < 8; ++k) total = float((long double)total + TIMES[k]);
  return total;
}

CalibrationVerdict judgeCalibrationCall(float TIME1, double processorSeconds) {
  // Tested first, so a call that reaches the required time is accepted without consulting the
  // processor time.
  if (TIME1 > 1.0f) return CalibrationVerdict::kFound;
  if (common::clockStalled(TIME1, processorSeconds, common::kHundredthsClockAllowance))
    return CalibrationVerdict::kClockStopped;
  switch (common::calibrationStepFault(TIME1, processorSeconds, 1.0,
                                       common::kHundredthsClockAllowance)) {
    case common::ClockFault::kGoesBack: return CalibrationVerdict::kClockGoesBack;
    case common::ClockFault::kStands: return CalibrationVerdict::kClockStopped;
    case common::ClockFault::kNone: break;
  }
  return CalibrationVerdict::kTryNext;
}

std::int64_t finalMultiplier(float TIME1, std::int64_t N) {
  // TIME1 = 1.5 gives 120, and with N = 1000 the result is 120,000. TIME1 must not be 0; MAIN
  // calls this only after a verdict of kFound, which means more than 1 s.
  const std::int64_t quotient = std::int64_t(180.0L / (long double)TIME1);
  return quotient * N;
}

float overallSpeed(float TIME1, float TIME2, std::int64_t NLOOP, std::int64_t N,
                   std::int32_t NREP) {
  const float d = float((long double)TIME1 - TIME2);
  // With TIME1 = 1.5 and TIME2 = 180, d = -178.5 and f = 1 / 1785; for NLOOP = 120,000, N = 1000
  // and NREP = 1 the speed is 119,000 / 1785, about 66.7.
  const float f = d >= 0.0f ? 0.0f : float(-((1.0L / d) / 10.0L));
  return float((long double)NREP * ((long double)(NLOOP - N) * f));
}

}  // namespace whetclassic
