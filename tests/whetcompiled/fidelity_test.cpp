// SPDX-License-Identifier: MIT
// whetcompiled's optimised build must still do every module's work. Its
// module loops are expanded into MODULES, so the test counts what each
// module executes in its timed interval: between the CLOCK call before its
// loop and the one after (CLOCK's own instructions left out), with the
// number format's operations, the elementary functions and PA, PO and P3.
// Counted with callgrind, each interval doubles when LOOP doubles (nothing
// hoisted out of the loop or folded across iterations), and each iteration
// executes at least as many instructions as the module is credited with
// operations (nothing dropped).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/callgrind.h"
#include "tests/support/run_program.h"
#include "whetstone/definition.h"

namespace {

// Instruction counts between the calls of CLOCK in one run of MODULES.
std::vector<long long> intervals(int LOOP, const std::string& dir) {
  return testsupport::countBetweenCalls(VALGRIND_PATH, WHETCOMPILED_PROBE_PATH,
                                     {std::to_string(LOOP)}, "whetcompiled::CLOCK()", dir);
}

TEST(WhetcompiledFidelity, EveryModuleDoesItsWorkOncePerIteration) {
  const std::string dir = testsupport::makeTempDir("whetcompiled_fidelity_");
  const int LOOP = 10;
  const std::vector<long long> once = intervals(LOOP, dir);
  const std::vector<long long> twice = intervals(2 * LOOP, dir);
  // Two CLOCK calls per module: the program's start, then for module k
  // its timed interval (index 2k - 1) and its report line (index 2k).
  ASSERT_EQ(once.size(), 17u) << "CLOCK is not called twice per module as a function of its own";
  ASSERT_EQ(twice.size(), 17u);
  // Line N1 is not repeated ten times and N5 runs its full count.
  for (int module = 1; module <= 8; ++module) {
    const whetstone::ModuleDefinition& d = whetstone::kModuleDefinitions[module - 1];
    testsupport::expectWorkOncePerIteration("N" + std::to_string(module), once[2 * module - 1],
                                            twice[2 * module - 1], double(d.countPerScale) * LOOP,
                                            d.opsPerIteration);
  }
  testsupport::removeTree(dir);
}

}  // namespace
