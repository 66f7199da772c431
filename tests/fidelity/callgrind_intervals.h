#pragma once
// Counts, with valgrind's callgrind tool, the instructions a program
// executes between successive calls of one function: callgrind writes its
// counts out each time the function is entered and starts again from zero,
// and leaves out what the function itself executes. For a program that
// reads a clock before and after each timed loop, the intervals between
// the clock readings are then exactly the timed work, wherever the
// optimiser has put the loops.

#include <string>
#include <vector>

namespace fidelity {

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

}  // namespace fidelity
