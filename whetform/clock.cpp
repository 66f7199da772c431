// SPDX-License-Identifier: MIT
#include "whetform/clock.h"

#include "platform/clock.h"
#include "whetform/modules.h"

namespace whetform {

float clockOfDay() {
  const platform::TimeOfDay t = platform::timeOfDay();
  // Whole seconds are exact in a single; the hundredths are added as an
  // extended quotient and the sum rounded once, which quantises the time of
  // day to the single's resolution (1/256 s after 09:06:08, 1/128 s after
  // 18:12:16).
  const float s = float(Extended(t.hours * 60 + t.minutes) * 60.0f + t.seconds);
  return float(s + Extended(t.hundredths) / 100.0f);
}

}  // namespace whetform
