// SPDX-License-Identifier: MIT
#include "common/clock.h"

#include "platform/clock.h"

namespace common {

namespace {
constexpr std::uint32_t kTicksPerDay = 8640000;
// The tick length is a single constant (0.01 rounded to single); the
// product is formed in double from it, which is part of every time shown.
constexpr float kTickLength = 0.01f;
std::uint32_t startTicks = 0;

std::uint32_t readTicks() {
  platform::TimeOfDay t = platform::timeOfDay();
  return ticksOfDay(t.hours, t.minutes, t.seconds, t.hundredths);
}
}  // namespace

std::uint32_t ticksOfDay(int hours, int minutes, int seconds, int hundredths) {
  return ((static_cast<std::uint32_t>(hours) * 60 + static_cast<std::uint32_t>(minutes)) * 60 +
          static_cast<std::uint32_t>(seconds)) *
             100 +
         static_cast<std::uint32_t>(hundredths);
}

std::uint32_t ticksSince(std::uint32_t start, std::uint32_t now) {
  if (now < start) now += kTicksPerDay;
  return now - start;
}

void startClock() { startTicks = readTicks(); }

std::uint32_t clockTicks() { return ticksSince(startTicks, readTicks()); }

double clockSeconds() { return static_cast<double>(clockTicks()) * static_cast<double>(kTickLength); }

}  // namespace common
