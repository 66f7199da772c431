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

}  // namespace testsupport
