// SPDX-License-Identifier: MIT
#pragma once
// The arithmetic of the calibration and of the overall rating, apart from
// the clock and the modules so that each rule can be checked on its own.

#include <cstdint>

namespace whetclassic {

// Calibration call I (1 to kCalibrationSteps) uses N = 10 to the power
// (I - 1). The classic program stopped at 10,000, which a current machine
// runs in well under a second; the same rule goes on to 1,000,000,000.
constexpr int kCalibrationSteps = 10;
std::int64_t calibrationMultiplier(int I);

// Sum of TIMES(1) to TIMES(8) in this order, each partial sum rounded to
// single, as TIME1 and TIME2 are formed.
float totalSeconds(const float (&TIMES)[8]);

// The TIME1 the classic program falls back to when no call exceeds 1.0 s.
constexpr float kFallbackTime1 = 0.01f;  // 0x3C23D70A

enum class CalibrationVerdict {
  kTryNext,       // TIME1 <= 1.0: try the next multiplier
  kFound,         // TIME1 > 1.0 (strictly): this N calibrates the final run
  kClockStopped,  // the call used more processor time than the clock can
                  // have missed (common::clockStalled)
  kClockGoesBack,  // a negative total for a call that used more processor
                   // time than the calibration's second and the clock's
                   // allowance (common::calibrationStepFault)
};

// Judges one calibration call from its clock total and the processor time
// it used. A negative total from a shorter call (midnight passed inside
// it) is not evidence against the clock: the next multiplier is tried.
CalibrationVerdict judgeCalibrationCall(float TIME1, double processorSeconds);

// NLOOP = trunc(180 / TIME1) x N: the quotient in extended precision,
// truncated toward zero without a rounding to single, times N in 64 bits.
std::int64_t finalMultiplier(float TIME1, std::int64_t N);

// SPEED = NREP x ((NLOOP - N) x f), f = 1 / (10 x (TIME2 - TIME1)) formed
// as -((1.0 / d) / 10.0) with d = single(TIME1 - TIME2), and f = 0 when
// d >= 0: the work of the final call less that of the last calibration
// call, over the difference of their times, one unit of the multiplier
// counting as 0.1 million Whetstone instructions.
float overallSpeed(float TIME1, float TIME2, std::int64_t NLOOP, std::int64_t N,
                   std::int32_t NREP);

}  // namespace whetclassic
