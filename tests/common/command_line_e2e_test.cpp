// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/command_line.h"
#include "tests/support/run_program.h"
#include "tests/support/suite_programs.h"

namespace {

struct Answer {
  std::vector<std::string> args;
  int status;
  std::string out, err;
};

// Each answer comes at once: the clock is real and stdin stays open, so a
// program that started a run instead would time out.
TEST(CommonCommandLineAnswers, HelpVersionAndUsageErrorsRunNothingAndCreateNothing) {
  for (const testsupport::SuiteBenchmark& p : testsupport::kSuiteBenchmarks) {
    if (!p.built) continue;  // an x87 program where the machine has no unit
    const common::CommandLineTable& table = *p.commandLine;
    const std::string name = table.program;
    const Answer answers[] = {
        {{"--help"}, 0, common::usageText(table), ""},
        {{"-h"}, 0, common::usageText(table), ""},
        {{"/?"}, 0, common::usageText(table), ""},
        {{"N", "--help"}, 0, common::usageText(table), ""},
        {{"--version"}, 0, name + " " + common::suiteVersion() + "\n", ""},
        {{"-x"}, 2, "", name + ": unknown option '-x'; try '" + name + " --help'\n"},
        {{"--help", "--verbose\x1b[2J"},
         2,
         "",
         name + ": unknown option '--verbose?[2J'; try '" + name + " --help'\n"},
    };
    for (const Answer& a : answers) {
      SCOPED_TRACE(name + " " + a.args[0]);
      const std::string dir = testsupport::makeTempDir("command_line_");
      testsupport::RunOptions o;
      o.args = a.args;
      o.stdinMode = testsupport::StdinMode::Pipe;
      o.workDir = dir;
      o.timeoutSeconds = 10;
      const testsupport::RunResult r = testsupport::runProgram(p.path, o);
      ASSERT_FALSE(r.timedOut);
      EXPECT_EQ(r.exitCode, a.status);
      EXPECT_EQ(r.out, a.out);
      EXPECT_EQ(r.err, a.err);
      EXPECT_TRUE(std::filesystem::is_empty(dir)) << "no file is created";
      testsupport::removeTree(dir);
    }
  }
}

// An answer that cannot be written is a failure, not an answer.
TEST(CommonCommandLineAnswers, AFullStandardOutputFailsTheAnswer) {
  for (const char* args : {"--help", "--version"}) {
    testsupport::RunOptions o;
    o.args = {args};
    o.stdinMode = testsupport::StdinMode::DevNull;
    o.stdoutPath = "/dev/full";
    o.workDir = testsupport::makeTempDir("command_line_");
    const testsupport::RunResult r = testsupport::runProgram(WHETCAL_PATH, o);
    testsupport::removeTree(o.workDir);
    EXPECT_EQ(r.exitCode, 1) << args;
    EXPECT_EQ(r.err, "whetcal: cannot write standard output: No space left on device\n");
  }
}

}  // namespace
