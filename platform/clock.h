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

// Each is one clock_gettime(CLOCK_REALTIME) followed by localtime_r.
TimeOfDay timeOfDay();
CalendarDate calendarDate();

}  // namespace platform
