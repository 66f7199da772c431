// SPDX-License-Identifier: MIT
#pragma once
// The benchmark programs' command line. Each program describes what it
// accepts in one table (a CommandLineTable); this code reads argv against
// it, and answers --help, --version and usage errors before the program
// does anything else: no file is opened and nothing is measured.
//
// The words are exact: "-h", "--help" and "/?" ask for the usage text,
// "--version" for the suite's version, "-n" and "--no-questions" turn the
// questions off where a program has them, "--detect" fills the machine's
// answers from the system, and "--" ends the options. A first argument
// that does not begin with "-" keeps its old meaning where the program has
// one (starting with N or n: no questions); other such arguments are
// ignored. Anything else that begins with "-" is a usage error.

#include <string>
#include <vector>

namespace common {

struct CommandLineTable {
  const char* program;  // the name in messages: "whetcal"
  // -n, --no-questions and a first argument starting with N or n.
  bool noQuestions = false;
  // Whether the first argument's N or n counts (whetcal and dhry).
  bool firstArgumentSwitch = false;
  bool detect = false;  // --detect
  // The program's own part of --help: what it runs, how long it takes and
  // what it writes; then its exit statuses. The synopsis and the options
  // between them are made from the table.
  const char* description = "";
  const char* exitStatuses = "";
};

enum class CommandAction { kRun, kHelp, kVersion, kUsageError };

struct CommandLine {
  CommandAction action = CommandAction::kRun;
  bool askQuestions = true;  // false with N, -n, --no-questions or --detect
  bool detect = false;
  std::string badArgument;  // the first unknown option, for kUsageError
};

CommandLine parseCommandLine(const CommandLineTable& table, int argc, const char* const* argv);

// Every option word that the table accepts, in the order of the usage texts.
std::vector<std::string> acceptedOptions(const CommandLineTable& table);

// The text of --help: synopsis, description, options, exit statuses.
std::string usageText(const CommandLineTable& table);

// For any action but kRun: prints the usage text or the version on stdout,
// or the usage error on stderr, and returns the exit status: 0; 1 if stdout
// could not be written (said on stderr); 2 for a usage error.
int answerCommandLine(const CommandLineTable& table, const CommandLine& line);

// The suite's version ("1.0"), from the build.
const char* suiteVersion();

}  // namespace common
