// SPDX-License-Identifier: MIT
// whetform's optimised build must still do every module's work: counted
// with callgrind, the instructions inside a module's loop function double
// when its loop count doubles (nothing hoisted out of the loop or folded
// across iterations), and each inner iteration executes at least as many
// instructions as the module is credited with operations (nothing
// dropped).

#include <gtest/gtest.h>

#include <string>

#include "tests/support/callgrind.h"
#include "tests/support/run_program.h"
#include "whetstone/definition.h"

namespace {

// Instructions executed inside the module's loop function, with the loop
// counts of loopScale and one pass.
long long loopInstructions(int module, int loopScale, const std::string& dir) {
  return testsupport::countInstructions(VALGRIND_PATH, WHETFORM_PROBE_PATH,
                                        {std::to_string(module), std::to_string(loopScale)},
                                        "*whetform::loopN" + std::to_string(module) + "*", dir);
}

TEST(WhetformFidelity, EveryModuleDoesItsWorkOncePerIteration) {
  const std::string dir = testsupport::makeTempDir("whetform_fidelity_");
  const int loopScale = 100;
  for (int module = 1; module <= 8; ++module) {
    const whetstone::ModuleDefinition& d = whetstone::kModuleDefinitions[module - 1];
    // N1 runs its statements ten times per counted iteration; N5 runs its
    // full count here.
    const int repeats = module == 1 ? 10 : 1;
    testsupport::expectWorkOncePerIteration(
        "N" + std::to_string(module), loopInstructions(module, loopScale, dir),
        loopInstructions(module, 2 * loopScale, dir), double(d.countPerScale) * loopScale * repeats,
        double(d.opsPerIteration) / repeats);
  }
  testsupport::removeTree(dir);
}

}  // namespace
