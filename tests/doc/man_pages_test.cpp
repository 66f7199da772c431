// SPDX-License-Identifier: MIT
// Every manual page renders through man-db without a warning, and names
// every option (and, for benchresults, every command) that its program
// accepts: the benchmark programs' from their command-line tables,
// benchresults's from its own --help.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "common/command_line.h"
#include "tests/support/run_program.h"
#include "tests/support/suite_programs.h"

namespace {

// The page as man shows it, with warnings, wide and without hyphenation so
// that no option is broken across lines; stderr is kept with it.
std::string renderPage(const std::string& name) {
  const std::string command = std::string("MANWIDTH=200 LC_ALL=C.UTF-8 MAN_DISABLE_SECCOMP=1 ") +
                              MAN_PATH + " --warnings --no-hyphenation --no-justification -l " +
                              MAN_PAGES_DIR + "/" + name + ".1.gz 2>&1";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "";
  std::string text;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0) << command;
  return text;
}

// word stands in text on its own: not as part of a longer option or name.
bool mentions(const std::string& text, const std::string& word) {
  auto partOfWord = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; };
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    const bool startsAlone = at == 0 || !partOfWord(text[at - 1]);
    const std::size_t end = at + word.size();
    if (startsAlone && (end == text.size() || !partOfWord(text[end]))) return true;
  }
  return false;
}

void expectPageNames(const std::string& page, const std::vector<std::string>& words) {
  const std::string text = renderPage(page);
  EXPECT_EQ(text.find("warning"), std::string::npos) << text;
  EXPECT_NE(text.find("NAME"), std::string::npos);
  for (const std::string& word : words)
    EXPECT_TRUE(mentions(text, word)) << "doc/man/" << page << ".1 does not mention " << word;
}

TEST(DocManPages, EachBenchmarkPageNamesEveryOptionOfItsProgram) {
  for (const testsupport::SuiteBenchmark& program : testsupport::kSuiteBenchmarks) {
    const common::CommandLineTable* table = program.commandLine;
    SCOPED_TRACE(table->program);
    std::vector<std::string> words = common::acceptedOptions(*table);
    if (table->firstArgumentSwitch) words.push_back("N");
    expectPageNames(table->program, words);
  }
}

std::string helpOf(const std::vector<std::string>& args) {
  testsupport::RunOptions o;
  o.args = args;
  o.stdinMode = testsupport::StdinMode::DevNull;
  o.workDir = testsupport::makeTempDir("man_help_");
  o.timeoutSeconds = 20;
  const testsupport::RunResult r = testsupport::runProgram(BENCHRESULTS_PATH, o);
  testsupport::removeTree(o.workDir);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return r.out;
}

// The lines of one section of a CLI11 help text ("Options:", "Subcommands:").
std::vector<std::string> sectionLines(const std::string& help, const std::string& heading) {
  std::vector<std::string> lines;
  std::size_t at = help.find("\n" + heading + "\n");
  if (at == std::string::npos) return lines;
  at += heading.size() + 2;
  for (std::size_t end; (end = help.find('\n', at)) != std::string::npos && end > at; at = end + 1)
    lines.push_back(help.substr(at, end - at));
  return lines;
}

TEST(DocManPages, TheBenchresultsPageNamesEveryCommandAndOption) {
  const std::string top = helpOf({"--help"});
  std::vector<std::string> commands;
  const std::regex command("^  ([a-z][-a-z]*) ");
  for (const std::string& line : sectionLines(top, "Subcommands:")) {
    std::smatch m;
    if (std::regex_search(line, m, command)) commands.push_back(m[1]);
  }
  ASSERT_FALSE(commands.empty()) << top;
  std::vector<std::string> words = commands;
  // Options start their help line: "  -o,--output FILE   ...".
  const std::regex option("^  ((-[A-Za-z]|--[a-z][-a-z]*)(,(-[A-Za-z]|--[a-z][-a-z]*))*)");
  std::vector<std::string> helps = {top};
  for (const std::string& c : commands) helps.push_back(helpOf({c, "--help"}));
  for (const std::string& help : helps) {
    for (const std::string& line : sectionLines(help, "Options:")) {
      std::smatch m;
      if (!std::regex_search(line, m, option)) continue;
      const std::string names = m[1];
      for (std::size_t at = 0, comma; at < names.size(); at = comma + 1) {
        comma = names.find(',', at);
        if (comma == std::string::npos) comma = names.size();
        words.push_back(names.substr(at, comma - at));
      }
    }
  }
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());
  expectPageNames("benchresults", words);
}

}  // namespace
