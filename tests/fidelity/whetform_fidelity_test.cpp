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

namespace {

// Instructions executed inside the module's loop function, with the loop
// counts of loopScale and one pass.
long long loopInstructions(int module, int loopScale, const std::string& dir) {
  return testsupport::countInstructions(VALGRIND_PATH, WHETFORM_PROBE_PATH,
                                        {std::to_string(module), std::to_string(loopScale)},
                                        "*whetform::loopN" + std::to_string(module) + "*", dir);
}

struct ModuleWork {
  int module;
  int countPerScale;        // loop count per unit of loopScale
  double innerPerCount;     // inner iterations per counted iteration
  double creditedPerInner;  // operations credited per inner iteration
};

TEST(WhetformFidelity, EveryModuleDoesItsWorkOncePerIteration) {
  const std::string dir = testsupport::makeTempDir("whetform_fidelity_");
  const int loopScale = 100;
  const ModuleWork modules[] = {
      {1, 12, 10, 16.0 / 10},  // credited 16 per counted iteration, which runs 10 times
      {2, 14, 1, 96},          // one PA call: six times 16 operations
      {3, 345, 1, 3},  {4, 210, 1, 15}, {5, 32, 1, 26},  // N5 runs its full count
      {6, 899, 1, 6},  {7, 616, 1, 3},  {8, 93, 1, 4},
  };
  for (const ModuleWork& m : modules) {
    SCOPED_TRACE("N" + std::to_string(m.module));
    const long long once = loopInstructions(m.module, loopScale, dir);
    const long long twice = loopInstructions(m.module, 2 * loopScale, dir);
    ASSERT_GT(once, 0);
    const double perInner = double(twice - once) / (m.countPerScale * loopScale * m.innerPerCount);
    RecordProperty("N" + std::to_string(m.module) + "_instructions_per_inner",
                   std::to_string(perInner));
    EXPECT_NEAR(double(twice) / double(once), 2.0, 0.03);
    EXPECT_GE(perInner, m.creditedPerInner) << "instructions per inner iteration: " << perInner;
  }
  testsupport::removeTree(dir);
}

}  // namespace
