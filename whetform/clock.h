// SPDX-License-Identifier: MIT
#pragma once
// whetform's clock: the time of day as a single.

namespace whetform {

// Seconds since midnight, as a single: no reference to the program start
// and no midnight correction.
float clockOfDay();

}  // namespace whetform
