#include "tests/support/callgrind.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "tests/support/run_program.h"

namespace testsupport {

long long countInstructions(const std::string& valgrind, const std::string& program,
                            const std::vector<std::string>& args,
                            const std::string& functionPattern, const std::string& scratchDir) {
  const std::string out = scratchDir + "/callgrind.out";
  RunOptions o;
  o.args = {"--tool=callgrind", "--callgrind-out-file=" + out, "--collect-atstart=no",
            "--toggle-collect=" + functionPattern, program};
  o.args.insert(o.args.end(), args.begin(), args.end());
  o.timeoutSeconds = 600;
  RunResult r = runProgram(valgrind, o);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::ifstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("summary:", 0) == 0 || line.rfind("totals:", 0) == 0)
      return std::atoll(line.c_str() + line.find(':') + 1);
  }
  ADD_FAILURE() << "no totals in callgrind output of " << program;
  return -1;
}

void expectWorkOncePerIteration(const std::string& name, long long once, long long twice,
                                double iterations, double credited, double tolerance) {
  SCOPED_TRACE(name);
  ASSERT_GT(once, 0);
  const double perIteration = double(twice - once) / iterations;
  ::testing::Test::RecordProperty(name + "_instructions_per_inner", std::to_string(perIteration));
  EXPECT_NEAR(double(twice) / double(once), 2.0, tolerance);
  EXPECT_GE(perIteration, credited) << "instructions per inner iteration: " << perIteration;
}

}  // namespace testsupport
