// SPDX-License-Identifier: MIT
#include "tests/support/callgrind.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "tests/support/run_program.h"

namespace testsupport {

namespace {
// The "summary:" (or "totals:") line of one callgrind output file, or -1.
long long totalOf(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("summary:", 0) == 0 || line.rfind("totals:", 0) == 0)
      return std::atoll(line.c_str() + line.find(':') + 1);
  }
  return -1;
}
}  // namespace

long long countInstructions(const std::string& valgrind, const std::string& program,
                            const std::vector<std::string>& args,
                            const std::string& functionPattern, const std::string& scratchDir) {
  const std::string out = scratchDir + "/callgrind.out";
  RunOptions o;
  o.args = {"--tool=callgrind", "--callgrind-out-file=" + out, "--collect-atstart=no",
            "--toggle-collect=" + functionPattern, program};
  o.args.insert(o.args.end(), args.begin(), args.end());
  o.timeoutSeconds = 600;
  o.hostProgram = true;
  RunResult r = runProgram(valgrind, o);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const long long total = totalOf(out);
  if (total >= 0) return total;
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

std::vector<long long> countBetweenCalls(const std::string& valgrind, const std::string& program,
                                         const std::vector<std::string>& args,
                                         const std::string& boundary,
                                         const std::string& scratchDir) {
  const std::string out = scratchDir + "/intervals.out";
  RunOptions o;
  // callgrind files its per-function settings under the literal start of
  // each pattern and keeps one setting there, so the exclusion of the
  // boundary's own instructions names it by a pattern that starts with a
  // wildcard. --toggle-collect also turns collection off at the start
  // unless a later --collect-atstart=yes turns it back on: collection then
  // pauses inside the boundary function only.
  o.args = {"--tool=callgrind",
            "--callgrind-out-file=" + out,
            "--dump-before=" + boundary,
            "--toggle-collect=*" + boundary,
            "--collect-atstart=yes",
            program};
  o.args.insert(o.args.end(), args.begin(), args.end());
  o.timeoutSeconds = 600;
  o.hostProgram = true;
  const RunResult r = runProgram(valgrind, o);
  EXPECT_EQ(r.exitCode, 0) << r.err;

  // One file per call of the boundary (out.1, out.2, ...), and the rest of
  // the run in out itself.
  std::vector<long long> intervals;
  for (int part = 1;; ++part) {
    const long long total = totalOf(out + "." + std::to_string(part));
    if (total < 0) break;
    intervals.push_back(total);
    std::remove((out + "." + std::to_string(part)).c_str());
  }
  const long long rest = totalOf(out);
  if (rest < 0) {
    ADD_FAILURE() << "no totals in callgrind output of " << program;
    return {};
  }
  intervals.push_back(rest);
  std::remove(out.c_str());
  return intervals;
}

}  // namespace testsupport
