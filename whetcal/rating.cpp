// SPDX-License-Identifier: MIT
#include "whetcal/rating.h"

#include <limits>

namespace whetcal {

std::int32_t timedRunPasses(std::int32_t passes, std::int16_t targetDuration, float timeUsed) {
  if (timeUsed > 0) {
    // Formed in 32 bits: with a target of 100, passes may not exceed 21,474,836.
    const std::int32_t p = std::int32_t(targetDuration) * passes;
    const double q = double(p) / double(timeUsed);
    constexpr double kLargest = double(std::numeric_limits<std::int32_t>::max());
    // 25 passes in 4 s give 2500 / 4 = 625. The limit is tested before the conversion, which is
    // undefined for a double outside the integer's range.
    passes = q >= kLargest ? std::numeric_limits<std::int32_t>::max() : std::int32_t(q);
  }
  return passes < 1 ? 1 : passes;
}

float mwipsRating(std::int32_t passes, std::int32_t loopScale, float timeUsed) {
  // Written as a negation so that a NaN time also rates 0.
  if (!(timeUsed > 0)) return 0;
  // The product and timeUsed * 10 are double temporaries; 10 is a single.
  return float((double(passes) * double(loopScale)) / (double(timeUsed) * double(10.0f)));
}

}  // namespace whetcal
