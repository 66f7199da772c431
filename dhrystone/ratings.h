// SPDX-License-Identifier: MIT
#pragma once
// The three ratings of a Dhrystone run, from the runs of the last pass and
// that pass's time.

#include <cstdint>

namespace dhrystone {

struct Ratings {
  double Microseconds;         // per run
  double DhrystonesPerSecond;  // runs per second
  double VaxMips;              // Dhrystones per second over 1757
};

Ratings computeRatings(std::uint32_t NumberOfRuns, double UserTime);

}  // namespace dhrystone
