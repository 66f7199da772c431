// SPDX-License-Identifier: MIT
#pragma once
// The command line of benchresults: its commands and options, and what
// they select.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include "results/formatter.h"
#include "results/select.h"

#include "benchresults/archive_commands.h"

namespace benchresults {

constexpr int kOk = 0;
constexpr int kFailure = 1;
constexpr int kUsage = 2;

struct Settings {
  std::vector<std::string> files;
  std::string output;
  std::string format;
  std::string program;
  std::string sort;
  bool reverse = false;
  std::vector<std::string> matches;
  bool raw = false;
  std::string title = "Benchmark results";
  std::size_t top = 200;
  std::string baseline;
  bool includeInconsistent = false;
  bool modules = false;
  // Worker threads that parse the input; unset: as many as pay.
  std::optional<unsigned> threads;
};

// A format that streams the records in the order asked for, with a
// command of its own.
struct StreamFormat {
  const char* name;
  const char* help;
  std::unique_ptr<results::Formatter> (*make)(const results::OutputOptions&);
  CLI::App* command;
};

class CommandLine {
 public:
  CommandLine();
  // Parses the arguments; an exit status when the program is done
  // (--help, --version, a usage error).
  std::optional<int> parse(int argc, char** argv);

  const Settings& settings() const { return settings_; }
  bool toStdout() const { return settings_.output.empty() || settings_.output == "-"; }
  // The archive command chosen, if any, run; nullopt when another was.
  std::optional<int> runArchiveCommand();
  // The selection asked for; a usage error's message in `error`.
  std::optional<results::Selection> selection(std::string& error) const;
  // The format of the command chosen, for the selection; nullptr and a
  // usage error's message in `error` when the options contradict.
  std::unique_ptr<results::Formatter> formatter(const results::Selection& selection,
                                                const results::OutputOptions& options,
                                                std::string& error) const;
  // The options that select records, as typed ("--program dhry --match
  // cpu=zzz"); empty when none was given.
  std::string selectionText() const;
  // True when the chosen command streams the records in order (list,
  // csv, json); chart and compare keep and order their own rows.
  bool streams() const;

 private:
  CLI::App* command(const char* name, const char* description);
  std::optional<std::pair<std::string, std::string>> unknownOption(int argc, char** argv) const;
  void sorted(CLI::App* sub, const char* fallback);

  CLI::App app_;
  Settings settings_;
  StreamFormat streamFormats_[3];
  CLI::App* chart_ = nullptr;
  CLI::App* compare_ = nullptr;
  std::unique_ptr<ArchiveCommands> archiveCommands_;
};

}  // namespace benchresults
