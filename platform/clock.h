// SPDX-License-Identifier: MIT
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

// What the readings above showed of the clock since the last
// watchReadings(): whether the UTC offset of local time changed (a
// daylight-saving change, a new time zone) between two of them, and
// whether one of them was earlier than the one before it (the time of day
// restarting at midnight, or the clock set back). The readings note what
// they are as they are taken; no clock read is added for this. The first
// reading after watchReadings() is compared with the last one before it.
void watchReadings();
bool utcOffsetChanged();
bool clockWentBack();

// What each reading notes: its time in hundredths of a second since the
// epoch, its time of day in hundredths since midnight, and its offset
// from UTC in seconds.
struct ReadingNote {
  long long hundredths;
  long dayHundredths;
  long utcOffsetSeconds;
};
void noteReading(const ReadingNote& reading);

}  // namespace platform
