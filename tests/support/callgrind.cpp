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

}  // namespace testsupport
