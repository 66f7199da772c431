// SPDX-License-Identifier: MIT
#include "common/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "common/build_info.h"

namespace common {

namespace {

// Turns argv into a CommandLine and answers the requests that end a program early, both driven by
// the caller's CommandLineTable. optionsOf() expands the table into option words, which
// parseCommandLine() matches and acceptedOptions() lists; usageText() words its lines from the
// same table flags on its own, so a new option has to be added in both places. The caller parses
// first and, when the action is not kRun, ends with the status from answerCommandLine(). No state
// is kept between calls.
enum class Meaning { kNoQuestions, kDetect, kHelp, kVersion };

struct Option {
  const char* word;
  Meaning meaning;
};

// The option words a table accepts: the one list that the parser reads and
// acceptedOptions() shows.
std::vector<Option> optionsOf(const CommandLineTable& table) {
  // The order here is the order acceptedOptions() returns. The parser does not depend on it, as no
  // word occurs twice.
  std::vector<Option> options;
  if (table.noQuestions)
    options.insert(options.end(),
                   {{"-n", Meaning::kNoQuestions}, {"--no-questions", Meaning::kNoQuestions}});
  if (table.detect) options.push_back({"--detect", Meaning::kDetect});
  options.insert(options.end(), {{"-h", Meaning::kHelp},
                                 {"--help", Meaning::kHelp},
                                 {"/?", Meaning::kHelp},
                                 {"--version", Meaning::kVersion}});
  return options;
}

// An argument is shown back to the user: bytes that could act on the
// terminal are shown as '?'.
std::string printable(std::string_view text) {
  std::string shown;
  // Taken as unsigned char because a byte such as 0xC3 from a UTF-8 letter would be negative as a
  // signed char, fall below 0x20 and be shown as '?'.
  for (unsigned char c : text) shown += (c < 0x20 || c == 0x7f) ? '?' : char(c);
  return shown;
}

bool writeText(std::FILE* stream, const std::string& text) {
  // fwrite may only fill the stream's buffer, so a full disk can first show at the flush; both
  // have to succeed.
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size() &&
         std::fflush(stream) == 0;
}

// The usage text or version on stdout: 0, or 1 (said on stderr) if it
// could not be written, so that a full disk is not taken for an answer.
int answerOnStdout(const CommandLineTable& table, const std::string& text) {
  if (writeText(stdout, text)) return 0;
  // Saved before anything else runs: building the message and writing to stderr may both change
  // errno.
  const int error = errno;
  writeText(stderr, std::string(table.program) +
                        ": cannot write standard output: " + std::strerror(error) + "\n");
  return 1;
}

}  // namespace

CommandLine parseCommandLine(const CommandLineTable& table, int argc, const char* const* argv) {
  const std::vector<Option> options = optionsOf(table);
  CommandLine line;
  bool help = false, version = false, optionsEnded = false, firstOperand = true;
  for (int i = 1; i < argc; ++i) {
    // Each argv entry up to argc must be a terminated string, as the view finds its length by
    // looking for the NUL.
    const std::string_view word = argv[i];
    // Only the first "--" is dropped. After it every word is an operand, so in "-- -n" the "-n"
    // leaves the questions on.
    if (!optionsEnded && word == "--") {
      optionsEnded = true;
      continue;
    }
    // Stays null unless the whole word matches: "--help=1" is not known and ends up as the bad
    // argument. It points into options, which must not change during the loop.
    const Option* known = nullptr;
    for (const Option& o : options)
      if (!optionsEnded && word == o.word) known = &o;
    if (known) {
      switch (known->meaning) {
        case Meaning::kNoQuestions: line.askQuestions = false; break;
        case Meaning::kDetect:
          line.detect = true;
          // Typed and detected answers would fill the same six fields, so detection turns the
          // questions off.
          line.askQuestions = false;
          break;
        case Meaning::kHelp: help = true; break;
        case Meaning::kVersion: version = true; break;
      }
    } else if (!optionsEnded && !word.empty() && word[0] == '-') {
      // Copied, so that the result does not depend on argv. Parsing goes on, but the first bad
      // word is the one kept.
      if (line.badArgument.empty()) line.badArgument = std::string(word);
    } else {
      // Only the first operand's first character counts, as it always has.
      if (firstOperand && table.firstArgumentSwitch && !word.empty() &&
          (word[0] == 'N' || word[0] == 'n'))
        line.askQuestions = false;
      // Cleared by any operand, even an empty one: in "x N" the N no longer counts. Options do not
      // come here, so in "--detect N" it is still the first operand.
      firstOperand = false;
    }
  }
  // A mistyped option is reported even beside --help: the user learns
  // which word was wrong.
  if (!line.badArgument.empty())
    line.action = CommandAction::kUsageError;
  else if (help)
    line.action = CommandAction::kHelp;
  else if (version)
    line.action = CommandAction::kVersion;
  // With both --help and --version given, help wins in either order. If none of the three cases
  // applies, the action is still its initial kRun.
  return line;
}

std::vector<std::string> acceptedOptions(const CommandLineTable& table) {
  std::vector<std::string> words;
  for (const Option& o : optionsOf(table)) words.push_back(o.word);
  return words;
}

std::string usageText(const CommandLineTable& table) {
  const std::string name = table.program;
  // Each part ends in " | ", and the last three characters are cut off below: "-n | --detect | "
  // becomes "[-n | --detect]".
  std::string switches;
  if (table.firstArgumentSwitch) switches += "N | ";
  if (table.noQuestions) switches += "-n | ";
  if (table.detect) switches += "--detect | ";
  std::string text = "Usage: " + name;
  if (!switches.empty()) text += " [" + switches.substr(0, switches.size() - 3) + "]";
  text += "\n       " + name + " -h | --help | /? | --version\n\n" + table.description + "\n";
  if (table.firstArgumentSwitch)
    text +=
        "  N, n...             a first argument starting with N or n: no questions\n"
        "                      and no final key wait; the answers are left empty\n";
  // "the same" refers to the N line just above, so these two blocks must stay in this order.
  if (table.noQuestions)
    text += table.firstArgumentSwitch
                ? "  -n, --no-questions  the same\n"
                : "  -n, --no-questions  no questions: the answers are left blank\n";
  if (table.detect)
    text +=
        "  --detect            as -n, but the machine's model, CPU, clock, cache,\n"
        "                      build and OS are filled in from the system\n";
  text +=
      "  -h, --help, /?      show this text\n"
      "  --version           show the suite's version\n\n";
  return text + "Exit status: " + table.exitStatuses;
}

// kRun prints nothing and gives 0, as a successful --help does. The caller must therefore test
// line.action, not this status, to decide whether to go on.
int answerCommandLine(const CommandLineTable& table, const CommandLine& line) {
  switch (line.action) {
    case CommandAction::kHelp: return answerOnStdout(table, usageText(table));
    case CommandAction::kVersion:
      return answerOnStdout(table, std::string(table.program) + " " + suiteVersion() + "\n");
    case CommandAction::kUsageError:
      writeText(stderr, std::string(table.program) + ": unknown option '" +
                            printable(line.badArgument) + "'; try '" + table.program +
                            " --help'\n");
      return 2;
    case CommandAction::kRun: break;
  }
  return 0;
}

const char* suiteVersion() { return BENCH_SUITE_VERSION; }

}  // namespace common
