// The optimised build must still do every module's work: counted with
// callgrind, the instructions of a module's loop double when its loop count
// doubles (nothing hoisted out of the loop or folded across iterations),
// and each inner iteration executes at least as many instructions as the
// module is credited with operations (nothing dropped).

#include <gtest/gtest.h>

#include <string>

#include "tests/support/callgrind.h"
#include "tests/support/run_program.h"

namespace {

// Instructions executed inside the module's loop function.
long long loopInstructions(int module, int count, const std::string& dir) {
  return testsupport::countInstructions(VALGRIND_PATH, WHETSTONE_PROBE_PATH,
                                        {std::to_string(module), std::to_string(count)},
                                        "*loopN" + std::to_string(module) + "*", dir);
}

struct ModuleWork {
  int module;
  int count;                // loop count of one pass (loopScale 100)
  double innerPerCount;     // inner iterations per unit of count
  double creditedPerInner;  // operations credited per inner iteration
};

TEST(WhetstoneFidelity, EveryModuleDoesItsWorkOncePerIteration) {
  const std::string dir = testsupport::makeTempDir("fidelity_");
  const ModuleWork modules[] = {
      {1, 1200, 10, 16.0 / 10},  // credited 16 per counted iteration, which runs 10 times
      {2, 1400, 1, 96},          // one PA call: six times 16 operations
      {3, 3450, 1, 3},   {4, 2100, 1, 15}, {5, 320, 1, 26},
      {6, 8990, 1, 6},   {7, 6160, 1, 3},  {8, 930, 1, 4},
  };
  for (const ModuleWork& m : modules) {
    SCOPED_TRACE("N" + std::to_string(m.module));
    const long long once = loopInstructions(m.module, m.count, dir);
    const long long twice = loopInstructions(m.module, 2 * m.count, dir);
    ASSERT_GT(once, 0);
    const double perCount = double(twice - once) / m.count;
    RecordProperty("N" + std::to_string(m.module) + "_instructions_per_inner",
                   std::to_string(perCount / m.innerPerCount));
    EXPECT_NEAR(double(twice) / double(once), 2.0, 0.03);
    EXPECT_GE(perCount / m.innerPerCount, m.creditedPerInner)
        << "instructions per inner iteration: " << perCount / m.innerPerCount;
  }
  testsupport::removeTree(dir);
}

}  // namespace
