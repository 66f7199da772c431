// SPDX-License-Identifier: MIT
#pragma once
// The program's clock of whole seconds, read through the eight-character
// time string "HH:MM:SS".

#include "platform/clock.h"
#include "whetcompiled/mbf.h"

namespace whetcompiled {

struct TimeString {
  char text[9];  // "HH:MM:SS" and a terminator
};

// The time string of one reading: hundredths of 50 or more round the
// seconds up, carrying into the minutes and hours. The hours are not
// wrapped, so the last half second of the day reads "24:00:00".
TimeString timeString(const platform::TimeOfDay& reading);

// The value of the two characters at 1-based position `position`.
int twoDigitValue(const TimeString& s, int position);

// The seconds of the first string, the minutes of the second and the
// hours of the third, as seconds + (3600 * hours + 60 * minutes) in
// single arithmetic (exact for whole numbers below 2^24). Parts of
// different readings mix when a minute or an hour turns between them;
// nothing corrects that, nor the restart at 0 after midnight.
Single clockValue(const TimeString& forSeconds, const TimeString& forMinutes,
                  const TimeString& forHours);

}  // namespace whetcompiled
