// SPDX-License-Identifier: MIT
// whetclassic's optimised build must still do every report line's work:
// counted with callgrind, the instructions inside a line's body (its
// starting values, its loop with the procedures it calls, and its POUT
// call) double when its loop count doubles (nothing hoisted out of the
// loop or folded across iterations), and each iteration executes at least
// as many instructions as the line is credited with operations (nothing
// dropped).

#include <gtest/gtest.h>

#include <string>

#include "tests/support/callgrind.h"
#include "tests/support/run_program.h"
#include "whetstone/definition.h"

namespace {

// Instructions executed inside the line's body with the multiplier LOOP.
long long lineInstructions(int line, int LOOP, const std::string& dir) {
  return testsupport::countInstructions(VALGRIND_PATH, WHETCLASSIC_PROBE_PATH,
                                        {std::to_string(line), std::to_string(LOOP)},
                                        "*whetclassic::lineN" + std::to_string(line) + "*", dir);
}

TEST(WhetclassicFidelity, EveryLineDoesItsWorkOncePerIteration) {
  const std::string dir = testsupport::makeTempDir("whetclassic_fidelity_");
  // Small enough for line N5 to keep its work per iteration: X decays by
  // 2T = 0.99995 per iteration, and after about 4800 iterations X + Y falls
  // below pi/4, where the library's cosine needs no argument reduction.
  const int LOOP = 20;
  // Line N1 is not repeated ten times and N5 runs its full count.
  for (int line = 1; line <= 8; ++line) {
    const whetstone::ModuleDefinition& d = whetstone::kModuleDefinitions[line - 1];
    testsupport::expectWorkOncePerIteration(
        "N" + std::to_string(line), lineInstructions(line, LOOP, dir),
        lineInstructions(line, 2 * LOOP, dir), double(d.countPerScale) * LOOP, d.opsPerIteration);
  }
  testsupport::removeTree(dir);
}

}  // namespace
