// SPDX-License-Identifier: MIT
#pragma once
// whetclassic's command line: what it accepts, and its own part of the usage text.

#include "common/command_line.h"

namespace whetclassic {

inline constexpr common::CommandLineTable kCommandLine{
    "whetclassic",
    /*noQuestions=*/false,
    /*firstArgumentSwitch=*/false,
    /*detect=*/false,
    R"(Runs the classic fixed-length single-precision Whetstone benchmark on the
x87: calibrates a loop multiplier (1, 10, 100 ... until one run of the
eight modules takes more than a second), then runs the modules once for
about three minutes, printing each module's rate as it ends and at last
the MWIPS rating. It asks nothing and writes no file; its end line goes to
standard error.
)",
    R"(0 after a complete run; 1 without a numeric coprocessor; 2 for
a usage error; 3 when the clock does not advance (ratings of 0); 254
after Ctrl-C.
)"};

}  // namespace whetclassic
