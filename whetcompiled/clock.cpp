// SPDX-License-Identifier: MIT
#include "whetcompiled/clock.h"

#include "whetcompiled/constants.h"

namespace whetcompiled {

namespace {
// Writes exactly two characters and no terminator; a hundreds digit would be dropped.
void putTwoDigits(char* out, int value) {
  out[0] = char('0' + value / 10 % 10);
  out[1] = char('0' + value % 10);
}
}  // namespace

TimeString timeString(const platform::TimeOfDay& reading) {
  int hours = reading.hours, minutes = reading.minutes, seconds = reading.seconds;
  // The seconds are incremented only when the first test holds, so 09:59:59 with 50 hundredths
  // carries twice and gives 10:00:00.
  if (reading.hundredths >= 50 && ++seconds == 60) {
    seconds = 0;
    if (++minutes == 60) {
      minutes = 0;
      ++hours;
    }
  }
  TimeString s{};
  putTwoDigits(s.text, hours);
  s.text[2] = ':';
  putTwoDigits(s.text + 3, minutes);
  s.text[5] = ':';
  putTwoDigits(s.text + 6, seconds);
  s.text[8] = '\0';
  return s;
}

int twoDigitValue(const TimeString& s, int position) {
  // Position 7 reads text[6] as tens and text[7] as units; both must be digits, as nothing checks
  // them.
  return (s.text[position - 1] - '0') * 10 + (s.text[position] - '0');
}

Single clockValue(const TimeString& forSeconds, const TimeString& forMinutes,
                  const TimeString& forHours) {
  const Single seconds = Single::fromInteger(twoDigitValue(forSeconds, 7));
  const Single minutes = Single::fromInteger(twoDigitValue(forMinutes, 4));
  const Single hours = Single::fromInteger(twoDigitValue(forHours, 1));
  // With "01:02:03" passed three times this is 3 + (3600 + 120) = 3723.
  return seconds + (kSecondsPerHour * hours + kSecondsPerMinute * minutes);
}

}  // namespace whetcompiled
