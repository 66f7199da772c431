// SPDX-License-Identifier: MIT
#pragma once
// Counts the instructions a program executes inside the functions matching
// a pattern (and what they call), with valgrind's callgrind tool: a count
// that is the same for the same binary and inputs, whatever else the
// machine is doing.

#include <string>
#include <vector>

namespace testsupport {

// Runs `valgrind --tool=callgrind` on program with args, collecting only
// inside functions matching functionPattern (callgrind's --toggle-collect
// syntax, e.g. "*loopN1*"). scratchDir holds the output file. Returns the
// total, or -1 (with a test failure added) if valgrind did not give one.
long long countInstructions(const std::string& valgrind, const std::string& program,
                            const std::vector<std::string>& args,
                            const std::string& functionPattern, const std::string& scratchDir);

// The check of a Whetstone module loop counted at n and at 2n iterations
// (once, twice): the counts double within `tolerance` (nothing hoisted out
// of the loop or folded across iterations), and one iteration executes at
// least `credited` instructions, the operations the module is credited with
// (nothing dropped). Records the instructions per iteration as
// "<name>_instructions_per_inner".
void expectWorkOncePerIteration(const std::string& name, long long once, long long twice,
                                double iterations, double credited, double tolerance = 0.03);

// Counts the instructions a program executes between successive calls of
// one function: callgrind writes its counts out each time the function is
// entered and starts again from zero, and leaves out what the function
// itself executes. For a program that reads a clock before and after each
// timed loop, the intervals between the clock readings are then exactly the
// timed work, wherever the optimiser has put the loops.
//
// Runs program with args under callgrind. boundary is a function's full
// name as callgrind shows it (e.g. "whetcompiled::CLOCK()"). Returns the
// instruction count of each interval in order: the first from the start of
// the program to the first call, then one between each call and the next,
// the last up to the end of the program; empty (with a test failure added)
// if valgrind did not give them.
std::vector<long long> countBetweenCalls(const std::string& valgrind, const std::string& program,
                                         const std::vector<std::string>& args,
                                         const std::string& boundary,
                                         const std::string& scratchDir);

}  // namespace testsupport
