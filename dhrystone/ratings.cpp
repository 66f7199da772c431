// SPDX-License-Identifier: MIT
#include "dhrystone/ratings.h"

namespace dhrystone {

namespace {
// The double nearest to 1/1757: one VAX MIPS stands for 1757 Dhrystones
// per second.
constexpr double kVaxMipsPerDhrystone = 0.0005691519635742744;
}  // namespace

Ratings computeRatings(std::uint32_t NumberOfRuns, double UserTime) {
  Ratings r{};
  // Left to right, each step rounded to double: the time is scaled to
  // microseconds before it is divided by the runs.
  r.Microseconds = UserTime * 1000000.0 / static_cast<double>(NumberOfRuns);
  const double perSecond = static_cast<double>(NumberOfRuns) / UserTime;
  r.DhrystonesPerSecond = perSecond;
  r.VaxMips = perSecond * kVaxMipsPerDhrystone;
  return r;
}

}  // namespace dhrystone
