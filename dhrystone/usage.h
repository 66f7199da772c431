// SPDX-License-Identifier: MIT
#pragma once
// dhry's command line: what it accepts, and its own part of the usage text.

#include "common/command_line.h"

namespace dhrystone {

inline constexpr common::CommandLineTable kCommandLine{
    "dhry",
    /*noQuestions=*/true,
    /*firstArgumentSwitch=*/true,
    /*detect=*/true,
    R"(Runs the Dhrystone 1.1 benchmark: passes of 10,000, 20,000 ... runs until
a pass takes more than 5 seconds (at most ten passes; about 10 to 20
seconds in all), checks the benchmark's result and prints microseconds per
run, Dhrystones per second and the VAX MIPS rating, then asks nine
questions about the machine and appends a record with the answers to
Dhry.txt in the current directory (created when missing).
)",
    R"(0 after a run whose record was saved; 1 if Dhry.txt cannot be
opened (nothing is measured) or the record was not saved; 2 for a usage
error; 3 when the clock does not advance (ratings of 0).
)"};

}  // namespace dhrystone
