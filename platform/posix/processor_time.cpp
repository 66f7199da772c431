// SPDX-License-Identifier: MIT
#include "platform/processor_time.h"

#include <sys/resource.h>

namespace platform {

// Adds user and system time of the whole process, all threads together, so it can outrun the wall
// clock.
double processorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec) + double(usage.ru_stime.tv_sec) +
         (double(usage.ru_utime.tv_usec) + double(usage.ru_stime.tv_usec)) * 1e-6;
}

}  // namespace platform
