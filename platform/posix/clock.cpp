// SPDX-License-Identifier: MIT
#include "platform/clock.h"

#include <ctime>

namespace platform {

namespace {
// Takes one wall-clock reading per call and breaks it into local time or date. Each reading also
// goes to noteReading before the caller gets its fields.
struct Reading {
  std::tm local;
  long nanoseconds;
};

Reading readWallClock() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  Reading r{};
  time_t seconds = now.tv_sec;
  localtime_r(&seconds, &r.local);
  r.nanoseconds = now.tv_nsec;
  const long hundredths = now.tv_nsec / 10000000L;
  // Hundredths since the epoch, hundredths since local midnight (01:02:03.45 is 372345) and the
  // offset from UTC in seconds.
  noteReading({static_cast<long long>(now.tv_sec) * 100 + hundredths,
               ((r.local.tm_hour * 60L + r.local.tm_min) * 60 + r.local.tm_sec) * 100 + hundredths,
               r.local.tm_gmtoff});
  return r;
}
}  // namespace

TimeOfDay timeOfDay() {
  Reading r = readWallClock();
  return TimeOfDay{r.local.tm_hour, r.local.tm_min, r.local.tm_sec,
                   static_cast<int>(r.nanoseconds / 10000000L)};
}

CalendarDate calendarDate() {
  Reading r = readWallClock();
  // The C library counts years from 1900 and months from 0.
  return CalendarDate{r.local.tm_year + 1900, r.local.tm_mon + 1, r.local.tm_mday,
                      r.local.tm_wday};
}

}  // namespace platform
