// SPDX-License-Identifier: MIT
#pragma once
// whetcompiled's command line: what it accepts, and its own part of the usage text.

#include "common/command_line.h"

namespace whetcompiled {

inline constexpr common::CommandLineTable kCommandLine{
    "whetcompiled",
    /*noQuestions=*/false,
    /*firstArgumentSwitch=*/false,
    /*detect=*/false,
    R"(Runs the classic Whetstone benchmark in its own software floating point,
with a clock of whole seconds: calibrates a loop multiplier with whole runs
of the eight modules, printing check lines and run totals, then runs the
modules once for about three minutes, printing each module's rate, and
ends with the MWIPS rating and a stop line. It asks nothing and writes no
file; the screen is cleared only when standard output is a terminal.
)",
    R"(0 after the stop line; 1 after a run-time error; 2 for a usage
error; 3 when the clock does not advance (ratings of 0).
)"};

}  // namespace whetcompiled
