// SPDX-License-Identifier: MIT
#pragma once
// whetcal's command line: what it accepts, and its own part of the usage text.

#include "common/command_line.h"

namespace whetcal {

inline constexpr common::CommandLineTable kCommandLine{
    "whetcal",
    /*noQuestions=*/true,
    /*firstArgumentSwitch=*/true,
    /*detect=*/true,
    R"(Runs the calibrated single-precision Whetstone benchmark: calibrates a pass
count for about 100 seconds of module time and runs the eight modules with
it (about two minutes in all), prints each module's rate and the MWIPS
rating, then asks nine questions about the machine and appends a record
with the answers to Whets.txt in the current directory (created when
missing).
)",
    R"(0 after a run whose record was saved; 1 if Whets.txt cannot be
opened (nothing is measured) or the record was not saved; 2 for a usage
error; 3 when the clock does not advance (ratings of 0, the record still
filed).
)"};

}  // namespace whetcal
