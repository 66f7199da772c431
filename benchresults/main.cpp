// benchresults: reads the results files that the suite's programs append
// (Whets.txt with whetcal and whetform records, Dhry.txt with dhry records)
// and lists, exports or charts their records.
//
// Exit status: 0 when every file was read whole; 1 when a file could not be
// read or written, or a part of a file could not be read as a record (it is
// reported on stderr and left out); 2 for a usage error.

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#ifdef BENCHRESULTS_ARCHIVE
#include "archive/commands.h"
#endif
#include "benchresults/formatter.h"
#include "benchresults/parser.h"
#include "benchresults/text.h"

using namespace benchresults;

namespace {

constexpr int kOk = 0;
constexpr int kFailure = 1;
constexpr int kUsage = 2;

struct Settings {
  std::vector<std::string> files;
  std::string output;
  std::string format;
  std::string order = "rating";
  std::string title = "Benchmark results";
};

void complain(const std::string& message) {
  std::string line = "benchresults: " + displayText(message, "?") + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// Reads every named file; returns false if any could not be read whole.
bool readInputs(const std::vector<std::string>& names, ParseOutcome& outcome) {
  bool allRead = true;
  for (const std::string& name : names) {
    bool standardInput = name == "-";
    std::string shownName = standardInput ? "<stdin>" : name;
    std::FILE* stream = standardInput ? stdin : std::fopen(name.c_str(), "rb");
    if (!stream) {
      complain("cannot read " + name + ": " + std::strerror(errno));
      allRead = false;
      continue;
    }
    std::size_t recordsBefore = outcome.records.size();
    std::size_t problemsBefore = outcome.problems.size();
    StreamLineSource source(stream);
    parseResults(shownName, source, outcome);
    if (source.failed()) {
      complain("error reading " + shownName + ": " + std::strerror(source.errorNumber()));
      allRead = false;
    }
    if (!standardInput) std::fclose(stream);
    for (std::size_t k = problemsBefore; k < outcome.problems.size(); ++k) {
      const Problem& p = outcome.problems[k];
      complain(p.file + ":" + std::to_string(p.line) + ": " + p.message);
    }
    if (!source.failed() && outcome.records.size() == recordsBefore &&
        outcome.problems.size() == problemsBefore)
      complain(shownName + ": no records");
  }
  return allRead;
}

bool writeOutput(const std::string& path, const std::string& text) {
  bool toStdout = path.empty() || path == "-";
  std::FILE* stream = toStdout ? stdout : std::fopen(path.c_str(), "wb");
  if (!stream) {
    complain("cannot write " + path + ": " + std::strerror(errno));
    return false;
  }
  bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  int error = errno;
  if (std::fflush(stream) != 0 && written) written = false, error = errno;
  if (!toStdout && std::fclose(stream) != 0 && written) written = false, error = errno;
  if (!written)
    complain("cannot write " + (toStdout ? std::string("standard output") : path) + ": " +
             std::strerror(error));
  return written;
}

// Writing the output over one of the results files would destroy it.
bool outputIsAnInput(const Settings& s) {
  if (s.output.empty() || s.output == "-") return false;
  for (const std::string& name : s.files) {
    std::error_code error;
    if (name != "-" && std::filesystem::equivalent(name, s.output, error)) return true;
  }
  return false;
}

bool endsWith(const std::string& s, const std::string& suffix) {
  if (s.size() < suffix.size()) return false;
  std::string tail = s.substr(s.size() - suffix.size());
  for (char& c : tail) c = char(std::tolower(static_cast<unsigned char>(c)));
  return tail == suffix;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Lists, exports and charts the records of the benchmark results files "
               "(Whets.txt from whetcal and whetform, Dhry.txt from dhry).",
               "benchresults"};
  app.set_version_flag("--version", std::string("benchresults ") + BENCHRESULTS_VERSION);
  app.require_subcommand(1);
  app.footer(
      "FILES are results files, in any mix, with CR LF or LF line ends; - reads standard "
      "input.\nExit status: 0 all files read; 1 a file could not be read or written, or a part "
      "of it is not a readable record (reported on stderr and left out); 2 usage error.");
  app.failure_message([](const CLI::App*, const CLI::Error& e) {
    return "benchresults: " + std::string(e.what()) +
           "\nRun 'benchresults --help' for more information.\n";
  });

  Settings s;
  auto command = [&](const char* name, const char* description) {
    CLI::App* sub = app.add_subcommand(name, description);
    sub->add_option("FILES", s.files, "results files (- for standard input)")
        ->required()
        ->type_name("FILE");
    sub->add_option("-o,--output", s.output, "write to FILE instead of standard output")
        ->type_name("FILE");
    return sub;
  };
  CLI::App* list = command("list", "a table for the terminal, one row per record");
  CLI::App* csv = command("csv", "every field of every record as CSV (RFC 4180)");
  CLI::App* json = command("json", "every field of every record as JSON");
  CLI::App* chart = command("chart", "a chart comparing the records, as SVG or HTML");
  chart->add_option("--format", s.format, "svg or html (default: from the -o file name, else svg)")
      ->check(CLI::IsMember({"svg", "html"}));
  chart->add_option("--order", s.order, "rows fastest first (rating) or as read (file)")
      ->capture_default_str()
      ->check(CLI::IsMember({"rating", "file"}));
  chart->add_option("--title", s.title, "the chart's title")->capture_default_str();
#ifdef BENCHRESULTS_ARCHIVE
  archive::Commands archiveCommands(app);
#endif

  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {  // --help, --version
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    return kUsage;
  }
#ifdef BENCHRESULTS_ARCHIVE
  if (archiveCommands.chosen()) return archiveCommands.run();
#endif
  if (outputIsAnInput(s)) {
    complain("the output file " + s.output + " is one of the results files; not overwriting it");
    return kUsage;
  }

  std::unique_ptr<Formatter> formatter;
  if (*list) formatter = makeListFormatter();
  if (*csv) formatter = makeCsvFormatter();
  if (*json) formatter = makeJsonFormatter();
  if (*chart) {
    ChartOptions options;
    options.html = s.format.empty() ? endsWith(s.output, ".html") || endsWith(s.output, ".htm")
                                    : s.format == "html";
    options.fileOrder = s.order == "file";
    options.title = s.title;
    formatter = makeChartFormatter(options);
  }

  ParseOutcome outcome;
  bool allRead = readInputs(s.files, outcome);
  if (!outcome.problems.empty())
    complain(std::to_string(outcome.problems.size()) +
             (outcome.problems.size() == 1 ? " part" : " parts") +
             " of the input could not be read as records and " +
             (outcome.problems.size() == 1 ? "is" : "are") + " left out");
  bool written = writeOutput(s.output, formatter->render(outcome.records));
  return allRead && written && outcome.problems.empty() ? kOk : kFailure;
}
