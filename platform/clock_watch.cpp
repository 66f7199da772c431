// SPDX-License-Identifier: MIT
#include "platform/clock.h"

namespace platform {

namespace {
bool watching = false;
bool anyReading = false;
ReadingNote last{};
bool offsetChanged = false;
bool wentBack = false;
}  // namespace

void watchReadings() {
  watching = true;
  offsetChanged = false;
  wentBack = false;
}

bool utcOffsetChanged() { return offsetChanged; }

bool clockWentBack() { return wentBack; }

void noteReading(const ReadingNote& reading) {
  if (watching && anyReading) {
    if (reading.utcOffsetSeconds != last.utcOffsetSeconds) offsetChanged = true;
    // Either is a later reading that shows an earlier time to a program
    // that reads the time of day: a clock set back, or midnight.
    if (reading.hundredths < last.hundredths || reading.dayHundredths < last.dayHundredths)
      wentBack = true;
  }
  last = reading;
  anyReading = true;
}

}  // namespace platform
