// SPDX-License-Identifier: MIT
// Prints the time of day of the program's first clock reading, in
// hundredths of a second since midnight. Under a clock that libfaketime
// starts at midnight and moves on by a hundredth at each read, that is the
// number of reads made before it (by the launcher that started it).
#include <cstdio>

#include "platform/clock.h"

int main() {
  const platform::TimeOfDay t = platform::timeOfDay();
  std::printf("%d\n", ((t.hours * 60 + t.minutes) * 60 + t.seconds) * 100 + t.hundredths);
  return 0;
}
