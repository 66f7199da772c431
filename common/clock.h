// SPDX-License-Identifier: MIT
#pragma once
// The benchmark clock: hundredths of a second since program start, from
// the time of day, corrected once for midnight.

#include <cstdint>

namespace common {

// Takes the start reading. Call it first thing in main, before anything
// else runs.
void startClock();

// Hundredths of a second since startClock().
std::uint32_t clockTicks();

// clockTicks() times the single-precision tick length 0.01f, as a double.
double clockSeconds();

// Hundredths since midnight for a time of day: ((h*60+m)*60+s)*100+hh.
std::uint32_t ticksOfDay(int hours, int minutes, int seconds, int hundredths);

// Elapsed hundredths from start to now, adding one day if midnight passed.
std::uint32_t ticksSince(std::uint32_t start, std::uint32_t now);

}  // namespace common
