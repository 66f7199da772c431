#pragma once
// Time of day and calendar, in the shape the programs read them: one wall
// clock reading per call, broken down in local time.

namespace platform {

struct TimeOfDay {
  int hours;       // 0-23
  int minutes;     // 0-59
  int seconds;     // 0-59
  int hundredths;  // 0-99, truncated from the sub-second part
};

struct CalendarDate {
  int year;       // four digits
  int month;      // 1-12
  int day;        // 1-31
  int dayOfWeek;  // 0 = Sunday
};

// Each is one clock_gettime(CLOCK_REALTIME) followed by localtime_r (on
// Windows, one read of the system clock converted to local time).
TimeOfDay timeOfDay();
CalendarDate calendarDate();

// Whether the UTC offset of local time (a daylight-saving change, a new
// time zone) differed between any two of the readings above since the last
// watchUtcOffset(). The readings note their offset as they are taken; no
// clock read is added for this.
void watchUtcOffset();
bool utcOffsetChanged();

// Called by each reading with its offset from UTC in seconds.
void noteUtcOffset(long seconds);

}  // namespace platform
