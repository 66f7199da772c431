// SPDX-License-Identifier: MIT
#pragma once
// Processor time used by the program so far. The Whetstone programs read it
// only between timed runs, never inside a timed interval, to tell a clock
// that has stopped (or crawls) from a machine that is merely fast. It is
// the kernel's account of the process (not a clock reading), so a clock
// that is set, slewed or faked leaves it as it is.

namespace platform {

// User plus system time of this process in seconds (getrusage; on
// Windows, GetProcessTimes).
double processorSeconds();

}  // namespace platform
