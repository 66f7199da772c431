// SPDX-License-Identifier: MIT
#pragma once
// whetform's calibration: the calibration runs, the pass count of the timed
// run and its rating.

#include <cstdint>

#include "common/clock_check.h"

namespace whetform {

constexpr std::int32_t kLoopScale = 100;
constexpr float kDuration = 100.0f;  // seconds wanted for the timed run

// Calibration runs with 1, 5, 25 ... passes until one lasts 2 s or more
// (at most ten), printing a line after each; passes and calibrationStep are
// left as the last run leaves them. Ends the calibration at once when a
// run's processor time shows that the clock does not keep time, and says
// what it did.
common::ClockFault calibrate(std::int32_t& passes, float& calibrationStep);

// trunc(passes x duration / timeUsed), at least 1. A zero timeUsed leaves
// passes as it is, and a quotient beyond the 32-bit range gives the largest
// 32-bit count, so that neither traps.
std::int32_t finalPassCount(std::int32_t passes, float duration, float timeUsedOfLastRun);

// MWIPS of a run of passes x loopScale passes in timeUsed; 0 if no time.
float rating(std::int32_t passes, std::int32_t loopScale, float timeUsedOfRun);

}  // namespace whetform
