// SPDX-License-Identifier: MIT
// The optimised build must still do every module's work: counted with
// callgrind, the instructions of a module's loop double when its loop count
// doubles (nothing hoisted out of the loop or folded across iterations),
// and each inner iteration executes at least as many instructions as the
// module is credited with operations (nothing dropped).

#include <gtest/gtest.h>

#include <string>

#include "tests/support/callgrind.h"
#include "tests/support/run_program.h"
#include "whetstone/definition.h"

namespace {

// Instructions executed inside the module's loop function.
long long loopInstructions(int module, int count, const std::string& dir) {
  return testsupport::countInstructions(VALGRIND_PATH, WHETCAL_PROBE_PATH,
                                        {std::to_string(module), std::to_string(count)},
                                        "*loopN" + std::to_string(module) + "*", dir);
}

TEST(WhetcalFidelity, EveryModuleDoesItsWorkOncePerIteration) {
  const std::string dir = testsupport::makeTempDir("fidelity_");
  const int loopScale = 100;
  for (int module = 1; module <= 8; ++module) {
    const whetstone::ModuleDefinition& d = whetstone::kModuleDefinitions[module - 1];
    const int count = d.countPerScale * loopScale;
    // N1 runs its statements ten times per counted iteration; N2's inner
    // iteration is one PA call (six times 16 operations).
    const int repeats = module == 1 ? 10 : 1;
    testsupport::expectWorkOncePerIteration(
        "N" + std::to_string(module), loopInstructions(module, count, dir),
        loopInstructions(module, 2 * count, dir), double(count) * repeats,
        double(d.opsPerIteration) / repeats);
  }
  testsupport::removeTree(dir);
}

}  // namespace
