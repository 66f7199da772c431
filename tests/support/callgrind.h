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

}  // namespace testsupport
