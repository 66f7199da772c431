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

namespace {

// Instructions executed inside the line's body with the multiplier LOOP.
long long lineInstructions(int line, int LOOP, const std::string& dir) {
  return testsupport::countInstructions(VALGRIND_PATH, WHETCLASSIC_PROBE_PATH,
                                        {std::to_string(line), std::to_string(LOOP)},
                                        "*whetclassic::lineN" + std::to_string(line) + "*", dir);
}

struct LineWork {
  int line;
  int countPerLoop;         // iterations per unit of LOOP
  double creditedPerInner;  // operations credited per iteration
};

TEST(WhetclassicFidelity, EveryLineDoesItsWorkOncePerIteration) {
  const std::string dir = testsupport::makeTempDir("whetclassic_fidelity_");
  // Small enough for line N5 to keep its work per iteration: X decays by
  // 2T = 0.99995 per iteration, and after about 4800 iterations X + Y falls
  // below pi/4, where the library's cosine needs no argument reduction.
  const int LOOP = 20;
  // Line N1 is not repeated ten times and N5 runs its full count.
  const LineWork lines[] = {
      {1, 12, 16},  {2, 14, 96}, {3, 345, 3}, {4, 210, 15},
      {5, 32, 26},  {6, 899, 6}, {7, 616, 3}, {8, 93, 4},
  };
  for (const LineWork& l : lines) {
    SCOPED_TRACE("N" + std::to_string(l.line));
    const long long once = lineInstructions(l.line, LOOP, dir);
    const long long twice = lineInstructions(l.line, 2 * LOOP, dir);
    ASSERT_GT(once, 0);
    const double perInner = double(twice - once) / (l.countPerLoop * LOOP);
    RecordProperty("N" + std::to_string(l.line) + "_instructions_per_inner",
                   std::to_string(perInner));
    EXPECT_NEAR(double(twice) / double(once), 2.0, 0.03);
    EXPECT_GE(perInner, l.creditedPerInner) << "instructions per iteration: " << perInner;
  }
  testsupport::removeTree(dir);
}

}  // namespace
