// SPDX-License-Identifier: MIT
#include "platform/processor_time.h"

#include <windows.h>

namespace platform {

// Adds kernel and user time, so time spent waiting is not counted; 10,000,000 ticks of 100 ns give
// 1.0. A failed query gives 0.0.
double processorSeconds() {
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0.0;
  auto hundredNanoseconds = [](const FILETIME& t) {
    return double((unsigned long long)t.dwHighDateTime << 32 | t.dwLowDateTime);
  };
  return (hundredNanoseconds(kernel) + hundredNanoseconds(user)) * 1e-7;
}

}  // namespace platform
