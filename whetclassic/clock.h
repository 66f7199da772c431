// SPDX-License-Identifier: MIT
#pragma once
// The benchmark's clock: the time of day in seconds, as a single.

#include <cstdint>

namespace whetclassic {

// Hours (0-23), minutes, seconds and hundredths of the time of day.
void GETTIM(std::int16_t& H, std::int16_t& M, std::int16_t& S, std::int16_t& HS);

// The time of day in seconds; the argument is ignored. Restarts at 0 at
// midnight, and nothing corrects for that.
float SECOND(float& ignored);

// single(((H x 60 + M) x 60 + S) + HS / 100): the sum is formed in extended
// precision and rounded once, so late in the day the reading moves in steps
// of 2^-7 s.
float secondsOfDay(std::int16_t H, std::int16_t M, std::int16_t S, std::int16_t HS);

}  // namespace whetclassic
