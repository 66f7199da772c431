// The optimised build must still do every Dhrystone run's work: counted
// with callgrind, the instructions inside DhryRun (with the procedures and
// the C library's string functions it calls) double when the runs double,
// and one run stays near the count of its statements as compiled here, so
// that a compiler that drops or hoists work fails this test instead of
// inflating the rating.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/run_program.h"

namespace {

long long runInstructions(long runs, const std::string& dir) {
  const std::string out = dir + "/callgrind.out";
  testsupport::RunOptions o;
  o.args = {"--tool=callgrind", "--callgrind-out-file=" + out, "--collect-atstart=no",
            "--toggle-collect=*DhryRun*", DHRY_PROBE_PATH, std::to_string(runs)};
  o.timeoutSeconds = 300;
  testsupport::RunResult r = testsupport::runProgram(VALGRIND_PATH, o);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::ifstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("summary:", 0) == 0 || line.rfind("totals:", 0) == 0)
      return std::atoll(line.c_str() + line.find(':') + 1);
  }
  ADD_FAILURE() << "no totals in callgrind output";
  return 0;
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
