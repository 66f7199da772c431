#pragma once
// Processor time used by the program so far. whetclassic reads it only
// between calibration calls, never inside a timed interval, to tell a clock
// that has stopped (or crawls) from a machine that is merely fast.

namespace platform {

// User plus system time of this process in seconds (getrusage; on
// Windows, GetProcessTimes).
double processorSeconds();

}  // namespace platform
