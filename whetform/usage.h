// SPDX-License-Identifier: MIT
#pragma once
// whetform's command line: what it accepts, and its own part of the usage text.

#include "common/command_line.h"

namespace whetform {

inline constexpr common::CommandLineTable kCommandLine{
    "whetform",
    /*noQuestions=*/true,
    /*firstArgumentSwitch=*/false,
    /*detect=*/true,
    R"(Runs the form-entry single-precision Whetstone benchmark in x87 extended
arithmetic: calibrates a pass count for about 100 seconds and runs the
eight modules with it (about two minutes in all), prints its fixed-width
report, then asks nine questions about the machine in 38-character fields
and appends a record with the answers to Whets.txt in the current
directory (created when missing).
)",
    R"(0 after a run whose record was saved; 1 if Whets.txt cannot be
opened (nothing is measured) or the record was not saved; 2 after a
floating-point trap or for a usage error; 3 when the clock does not advance
(ratings of 0, the record still filed).
)"};

}  // namespace whetform
