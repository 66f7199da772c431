// SPDX-License-Identifier: MIT
#include "platform/clock.h"

#include <windows.h>

namespace platform {

namespace {
// The time zone and its daylight-saving rules, looked up once, before the
// first reading, as the C runtime's tzset does. Converting with the rules
// is arithmetic, so each reading below is one read of the system clock
// (GetLocalTime would look the zone up again on every call). Looked up on
// first use, not by a static constructor: a program's own static start
// reading may come first.
struct Zone {
  TIME_ZONE_INFORMATION info{};
  bool known = false;
  Zone() { known = GetTimeZoneInformation(&info) != TIME_ZONE_ID_INVALID; }
};

SYSTEMTIME readLocalClock() {
  static const Zone zone;
  // The precise clock: GetSystemTimeAsFileTime only advances with the
  // timer tick (about 15.6 ms), coarser than the hundredths read here.
  FILETIME now{};
  GetSystemTimePreciseAsFileTime(&now);
  SYSTEMTIME utc{}, local{};
  FileTimeToSystemTime(&now, &utc);
  if (!zone.known || !SystemTimeToTzSpecificLocalTime(&zone.info, &utc, &local)) local = utc;
  // What this reading was: FILETIME counts 100 ns steps, and the offset
  // it used is the difference of the two broken-down times.
  auto steps = [](const FILETIME& t) {
    return (long long)((unsigned long long)t.dwHighDateTime << 32 | t.dwLowDateTime);
  };
  FILETIME localFile{}, utcFile{};
  const long offset = SystemTimeToFileTime(&local, &localFile) && SystemTimeToFileTime(&utc, &utcFile)
                          ? long((steps(localFile) - steps(utcFile)) / 10000000LL)
                          : 0;
  noteReading({steps(now) / 100000LL,
               ((local.wHour * 60L + local.wMinute) * 60 + local.wSecond) * 100 +
                   local.wMilliseconds / 10,
               offset});
  return local;
}
}  // namespace

TimeOfDay timeOfDay() {
  const SYSTEMTIME t = readLocalClock();
  return TimeOfDay{t.wHour, t.wMinute, t.wSecond, t.wMilliseconds / 10};
}

CalendarDate calendarDate() {
  const SYSTEMTIME t = readLocalClock();
  return CalendarDate{t.wYear, t.wMonth, t.wDay, t.wDayOfWeek};
}

}  // namespace platform
