// SPDX-License-Identifier: MIT
#pragma once
// The arithmetic that turns calibration and timed-run totals into the pass
// count of the timed run and the MWIPS rating.

#include <cstdint>

namespace whetcal {

// Passes for about targetDuration seconds, given that the last calibration
// step ran `passes` passes in timeUsed seconds. The count is kept in 32
// bits and saturated there: a current machine needs far more than 32,767
// passes for 100 seconds, which a 16-bit count would turn into 1 pass. A
// time of 0 (a clock that never advanced) keeps `passes`; the result is at
// least 1.
std::int32_t timedRunPasses(std::int32_t passes, std::int16_t targetDuration, float timeUsed);

// MWIPS = (passes * loopScale) / (timeUsed * 10), 0 when no time was used.
float mwipsRating(std::int32_t passes, std::int32_t loopScale, float timeUsed);

}  // namespace whetcal
