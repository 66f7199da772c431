// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/command_line.h"
#include "whetcal/usage.h"
#include "whetclassic/usage.h"
#include "whetform/usage.h"

namespace {

// A table of command lines goes through common::parseCommandLine, and each result is compared with
// the action, the two switches and the rejected word expected for it. A row names the program
// table it is parsed against, so the same word can be a switch for one program and an error for
// another: "-n" runs whetcal and whetform without questions, while whetclassic rejects it. Rows
// hold only the words after the program name, which the loop puts in front.
struct Case {
  const common::CommandLineTable* table;
  std::vector<const char*> args;
  common::CommandAction action;
  bool askQuestions;
  bool detect;
  const char* badArgument;
};

constexpr auto kRun = common::CommandAction::kRun;
constexpr auto kHelp = common::CommandAction::kHelp;
constexpr auto kVersion = common::CommandAction::kVersion;
constexpr auto kError = common::CommandAction::kUsageError;
// These pointers share their names with the namespaces they point into. That compiles because a
// name before "::" is looked up only among namespaces, types and templates, so
// whetcal::kCommandLine still finds the namespace, while a plain whetcal in the rows below is the
// pointer.
const common::CommandLineTable* const whetcal = &whetcal::kCommandLine;
const common::CommandLineTable* const whetform = &whetform::kCommandLine;
const common::CommandLineTable* const whetclassic = &whetclassic::kCommandLine;

TEST(CommonCommandLine, ReadsTheArgumentsAgainstEachProgramsTable) {
  const Case cases[] = {
      {whetcal, {}, kRun, true, false, ""},
      // The first argument's first character, as it always was.
      {whetcal, {"N"}, kRun, false, false, ""},
      {whetcal, {"no", "Y"}, kRun, false, false, ""},
      {whetcal, {"Y", "N"}, kRun, true, false, ""},
      {whetcal, {"/N"}, kRun, true, false, ""},
      {whetcal, {"-n"}, kRun, false, false, ""},
      {whetcal, {"Y", "--no-questions"}, kRun, false, false, ""},
      {whetcal, {"--detect"}, kRun, false, true, ""},
      {whetcal, {"--detect", "Y"}, kRun, false, true, ""},
      // After "--" everything is an argument, even a word with a dash.
      {whetcal, {"--", "-x"}, kRun, true, false, ""},
      {whetcal, {"--", "N"}, kRun, false, false, ""},
      {whetcal, {"--", "/?"}, kRun, true, false, ""},
      {whetcal, {"N", "-h"}, kHelp, false, false, ""},
      {whetcal, {"--help"}, kHelp, true, false, ""},
      {whetcal, {"/?"}, kHelp, true, false, ""},
      {whetcal, {"--version"}, kVersion, true, false, ""},
      {whetcal, {"--version", "--help"}, kHelp, true, false, ""},
      // Words that begin with a dash and are none of the above.
      {whetcal, {"-x"}, kError, true, false, "-x"},
      {whetcal, {"-N"}, kError, true, false, "-N"},
      {whetcal, {"-"}, kError, true, false, "-"},
      {whetcal, {"--help", "--bogus", "-y"}, kError, true, false, "--bogus"},
      {whetcal, {"--detect=yes"}, kError, true, false, "--detect=yes"},
      {whetcal, {"--det"}, kError, true, false, "--det"},
      {whetcal, {"-nh"}, kError, true, false, "-nh"},
      // whetform has no N switch, but -n and --detect.
      {whetform, {"N"}, kRun, true, false, ""},
      {whetform, {"-n"}, kRun, false, false, ""},
      {whetform, {"--detect"}, kRun, false, true, ""},
      // whetclassic asks nothing: only help and version.
      {whetclassic, {"N", "Y"}, kRun, true, false, ""},
      {whetclassic, {"-n"}, kError, true, false, "-n"},
      {whetclassic, {"--detect"}, kError, true, false, "--detect"},
      {whetclassic, {"-h"}, kHelp, true, false, ""},
  };
  // The rows also fix which word wins when several are given: an unknown option beats help, as in
  // "--help --bogus -y", where the first unknown word is the one reported, and help beats version
  // in either program's table.
  for (const Case& c : cases) {
    std::vector<const char*> argv = {c.table->program};
    // The program name takes argv[0], so argc is one more than the row's words. No null pointer
    // ends this vector, so the count alone bounds what the parser may read.
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::string shown = c.table->program;
    for (const char* a : c.args) shown += std::string(" ") + a;
    const common::CommandLine line =
        common::parseCommandLine(*c.table, int(argv.size()), argv.data());
    // All four results are checked on every row, also for help and errors: "N -h" must still come
    // back with askQuestions false. The checks do not stop the loop, so each carries the whole
    // command line to show which row failed.
    EXPECT_EQ(line.action, c.action) << shown;
    EXPECT_EQ(line.askQuestions, c.askQuestions) << shown;
    EXPECT_EQ(line.detect, c.detect) << shown;
    EXPECT_EQ(line.badArgument, c.badArgument) << shown;
  }
}

}  // namespace
