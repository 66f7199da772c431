// SPDX-License-Identifier: MIT
// The optimised build must still do every Dhrystone run's work: counted
// with callgrind, the instructions inside DhryRun (with the procedures and
// the C library's string functions it calls) double when the runs double,
// and one run stays near the count of its statements as compiled here, so
// that a compiler that drops or hoists work fails this test instead of
// inflating the rating.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/callgrind.h"
#include "tests/support/run_program.h"

namespace {

long long runInstructions(long runs, const std::string& dir) {
  return testsupport::countInstructions(VALGRIND_PATH, DHRY_PROBE_PATH, {std::to_string(runs)},
                                        "*DhryRun*", dir);
}

TEST(DhryFidelity, EveryRunDoesItsWork) {
  const std::string dir = testsupport::makeTempDir("dhry_fidelity_");
  const long runs = 20000;
  const long long once = runInstructions(runs, dir);
  const long long twice = runInstructions(2 * runs, dir);
  ASSERT_GT(once, 0);
  EXPECT_NEAR(double(twice) / double(once), 2.0, 0.01);
  // About 295 instructions per run with the procedures as separate calls
  // and the library's strcpy and strcmp; far fewer means work was dropped.
  const double perRun = double(twice - once) / runs;
  RecordProperty("instructions_per_run", std::to_string(perRun));
  EXPECT_GT(perRun, 250.0);
  EXPECT_LT(perRun, 400.0);
  testsupport::removeTree(dir);
}

}  // namespace
