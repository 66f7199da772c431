// SPDX-License-Identifier: MIT
#pragma once
// For the operating-system parts of machine detection: the answers' text,
// the same on every system.

#include <string>

namespace platform {

// Tabs, line ends and other control bytes become blanks, runs of blanks
// one blank, and the ends are trimmed: a value is one line of plain text
// that fits the results file's line layout.
std::string tidyMachineText(const std::string& raw);

// A processor's name without what makes it long and says nothing of the
// model: "(R)", "(TM)", a clock "@ 3.20GHz" and the "CPU" before it,
// "Processor" and a core count ("Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz" is "Intel Core
// i7-8700"), so that it fits every program's answer field.
std::string shortProcessorName(const std::string& name);

// A cache level and its size as the answers give it: "L3 32 MB", "L2 640 KB".
std::string cacheDescription(long level, long long kilobytes);

}  // namespace platform
