// benchresults: reads the results files that the suite's programs append
// (Whets.txt with whetcal and whetform records, Dhry.txt with dhry records)
// and lists, exports, charts or compares their records.
//
// Exit status: 0 when every file was read whole; 1 when a file could not be
// read or written, or a part of a file could not be read as a record (it is
// reported on stderr and left out); 2 for a usage error.

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#ifdef BENCHRESULTS_ARCHIVE
#include "archive/commands.h"
#endif
#include "benchresults/compare.h"
#include "benchresults/formatter.h"
#include "benchresults/parser.h"
#include "benchresults/select.h"
#include "benchresults/spool.h"
#include "benchresults/text.h"
#include "platform/file_identity.h"

using namespace benchresults;
namespace fs = std::filesystem;

namespace {

constexpr int kOk = 0;
constexpr int kFailure = 1;
constexpr int kUsage = 2;

// Output is written out in pieces of about this size.
constexpr std::size_t kFlushSize = 1 << 20;
// Notes about duplicate records: this many one by one, then a count.
constexpr int kDuplicateNotes = 10;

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
};

void complain(const std::string& message) {
  std::string line = "benchresults: " + displayText(message, "?") + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

struct Input {
  std::string path;  // "-" for standard input
  std::string shown;
  std::optional<platform::FileIdentity> identity;
};

std::string lower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The inputs that the names stand for: a directory stands for every
// Whets.txt and Dhry.txt below it (any case), in the order of their paths.
bool expandInputs(const std::vector<std::string>& names, std::vector<Input>& inputs) {
  bool allFound = true;
  for (const std::string& name : names) {
    if (name == "-") {
      inputs.push_back({name, "<stdin>", platform::regularFileIdentity(platform::StandardStream::Input)});
      continue;
    }
    std::error_code error;
    if (!fs::is_directory(name, error)) {
      inputs.push_back({name, name, platform::regularFileIdentity(name)});
      continue;
    }
    std::vector<std::string> found;
    fs::recursive_directory_iterator walk(name, error), end;
    if (error) {
      complain("cannot read the directory " + name + ": " + error.message());
      allFound = false;
      continue;
    }
    for (; walk != end; walk.increment(error)) {
      if (error) break;
      std::string file = lower(walk->path().filename().string());
      if ((file == "whets.txt" || file == "dhry.txt") && walk->is_regular_file(error))
        found.push_back(walk->path().string());
    }
    if (error) {
      complain("cannot read the directory " + name + " whole: " + error.message());
      allFound = false;
    }
    if (found.empty()) complain(name + ": no Whets.txt or Dhry.txt in this directory or below it");
    std::sort(found.begin(), found.end());
    for (std::string& path : found) {
      auto identity = platform::regularFileIdentity(path);
      inputs.push_back({path, path, identity});
    }
  }
  return allFound;
}

// The output, written out piece by piece; remembers the first failure.
class Output {
 public:
  bool open(const std::string& path) {
    toStdout_ = path.empty() || path == "-";
    name_ = toStdout_ ? "standard output" : path;
    stream_ = toStdout_ ? stdout : std::fopen(path.c_str(), "wb");
    if (!stream_) {
      complain("cannot write " + path + ": " + std::strerror(errno));
      return false;
    }
    return true;
  }
  std::string& buffer() { return buffer_; }
  void flushIfFull() {
    if (buffer_.size() >= kFlushSize) flush();
  }
  void flush() {
    if (ok_ && !buffer_.empty() &&
        std::fwrite(buffer_.data(), 1, buffer_.size(), stream_) != buffer_.size())
      fail(errno);
    buffer_.clear();
  }
  bool close() {
    flush();
    if (ok_ && std::fflush(stream_) != 0) fail(errno);
    if (!toStdout_ && std::fclose(stream_) != 0 && ok_) fail(errno);
    return ok_;
  }

 private:
  void fail(int error) {
    ok_ = false;
    complain("cannot write " + name_ + ": " + std::strerror(error));
  }
  std::FILE* stream_ = nullptr;
  bool toStdout_ = true;
  std::string name_;
  std::string buffer_;
  bool ok_ = true;
};

// What every record read goes through: duplicates out, the selection,
// then the format (directly, or sorted through the spool).
class Pipeline : public RecordSink {
 public:
  Pipeline(const Selection& selection, Formatter& formatter, Output& output,
           SortingSpool* spool)
      : selection_(selection), formatter_(formatter), output_(output), spool_(spool) {}

  void record(const Record& r) override {
    ++records_;
    if (selection_.removeDuplicates && !seen_.firstTime(r.raw)) {
      if (++duplicates_ <= kDuplicateNotes) complain(r.file + ":" + std::to_string(r.line) + ": " + duplicateNote());
      return;
    }
    if (!selected(selection_, r)) return;
    if (spool_) {
      spool_->add(r);
    } else {
      formatter_.add(r, output_.buffer());
      output_.flushIfFull();
    }
  }
  void problem(const Problem& p) override {
    ++problems_;
    complain(describe(p));
  }

  std::size_t records() const { return records_; }
  std::size_t problems() const { return problems_; }
  std::size_t duplicates() const { return duplicates_; }
  bool duplicatesFull() const { return seen_.full(); }

 private:
  const Selection& selection_;
  Formatter& formatter_;
  Output& output_;
  SortingSpool* spool_;
  DuplicateFilter seen_;
  std::size_t records_ = 0, problems_ = 0, duplicates_ = 0;
};

bool hasExtension(const std::string& path, const char* extension) {
  return lower(fs::path(path).extension().string()) == extension;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Lists, exports, charts and compares the records of the benchmark results files "
               "(Whets.txt from whetcal and whetform, Dhry.txt from dhry).",
               "benchresults"};
  app.set_version_flag("--version", std::string("benchresults ") + BENCHRESULTS_VERSION);
  app.require_subcommand(1);
  app.footer(
      "FILES are results files, in any mix, with CR LF or LF line ends; - reads standard input; "
      "a directory stands for every Whets.txt and Dhry.txt below it.\nExit status: 0 all files "
      "read; 1 a file could not be read or written, or a part of it is not a readable record "
      "(reported on stderr and left out); 2 usage error.");
  app.failure_message([](const CLI::App*, const CLI::Error& e) {
    return "benchresults: " + std::string(e.what()) +
           "\nRun 'benchresults --help' for more information.\n";
  });

  Settings s;
  auto command = [&](const char* name, const char* description) {
    CLI::App* sub = app.add_subcommand(name, description);
    sub->add_option("FILES", s.files, "results files or directories (- for standard input)")
        ->required()
        ->type_name("FILE");
    sub->add_option("-o,--output", s.output, "write to FILE instead of standard output")
        ->type_name("FILE");
    sub->add_option("--program", s.program, "only the records of this program")
        ->check(CLI::IsMember({"whetcal", "whetform", "dhry"}));
    sub->add_option("--match", s.matches,
                    "only records whose answer FIELD holds TEXT, ignoring case (repeatable: all "
                    "must hold); FIELD is one of " + matchFieldNames())
        ->type_name("FIELD=TEXT");
    return sub;
  };
  auto sorted = [&](CLI::App* sub, const char* fallback) {
    sub->add_option("--sort", s.sort,
                    std::string("rating (fastest first), date (newest first) or file (as read); "
                                "default ") + fallback)
        ->check(CLI::IsMember({"rating", "date", "file"}));
    sub->add_flag("--reverse", s.reverse, "the order turned round");
  };
  // The formats that stream the records in the order asked for, one
  // command each; chart and compare, with options of their own, follow.
  struct StreamFormat {
    const char* name;
    const char* help;
    std::unique_ptr<Formatter> (*make)(const OutputOptions&);
    CLI::App* command;
  };
  StreamFormat streamFormats[] = {
      {"list", "a table for the terminal, one row per record", makeListFormatter, nullptr},
      {"csv", "every field of every record as CSV (RFC 4180)", makeCsvFormatter, nullptr},
      {"json", "every field of every record as JSON", makeJsonFormatter, nullptr},
  };
  for (StreamFormat& f : streamFormats) {
    f.command = command(f.name, f.help);
    sorted(f.command, "file");
  }
  CLI::App* csv = streamFormats[1].command;
  const char* rawHelp =
      "answers exactly as filed; by default an answer that starts with =, +, -, @, a tab or a "
      "carriage return gets a leading ' so that a spreadsheet does not run it as a formula";
  csv->add_flag("--raw", s.raw, rawHelp);
  CLI::App* chart = command("chart", "a chart comparing the records, as SVG or HTML");
  sorted(chart, "rating");
  chart->add_option("--format", s.format, "svg or html (default: from the -o file name, else svg)")
      ->check(CLI::IsMember({"svg", "html"}));
  chart->add_option("--title", s.title, "the chart's title")->capture_default_str();
  chart->add_option("--top", s.top, "at most N rows of each kind, the fastest (0: all)")
      ->capture_default_str()
      ->type_name("N");
  CLI::App* compare = command(
      "compare", "records grouped by machine: count, mean, sd, min, max of each rating and module "
                 "rate, and their ratio to a baseline group");
  compare->add_option("--format", s.format, "table, csv or json (default table)")
      ->check(CLI::IsMember({"table", "csv", "json"}));
  compare->add_option("--baseline", s.baseline,
                      "the group the ratios compare with: its number, or a text of its machine "
                      "(default: the first group)");
  compare->add_flag("--raw", s.raw, rawHelp);
#ifdef BENCHRESULTS_ARCHIVE
  archive::Commands archiveCommands(app);
#endif

  // CLI11 would only say that a command is required.
  if (argc > 1 && argv[1][0] != '-') {
    bool known = false;
    std::string names;
    for (const CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; })) {
      known = known || sub->get_name() == argv[1];
      names += (names.empty() ? "" : ", ") + sub->get_name();
    }
    if (!known) {
      complain(std::string("unknown command \"") + argv[1] + "\"; the commands are " + names);
      std::fputs("Run 'benchresults --help' for more information.\n", stderr);
      return kUsage;
    }
  }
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

  Selection selection;
  if (!s.program.empty()) selection.program = programNamed(s.program);
  for (const std::string& argument : s.matches) {
    FieldMatch match;
    std::string error = parseMatch(argument, match);
    if (!error.empty()) {
      complain(error);
      return kUsage;
    }
    selection.matches.push_back(std::move(match));
  }
  selection.sort = *sortKeyNamed(s.sort.empty() ? (*chart ? "rating" : "file") : s.sort);
  selection.reverse = s.reverse;

  OutputOptions outputOptions;
  bool toStdout = s.output.empty() || s.output == "-";
  outputOptions.terminal = toStdout && platform::standardOutputIsTerminal();
  outputOptions.raw = s.raw;

  std::unique_ptr<Formatter> formatter;
  const StreamFormat* streamed = nullptr;
  for (const StreamFormat& f : streamFormats)
    if (*f.command) streamed = &f;
  if (streamed) formatter = streamed->make(outputOptions);
  if (*chart) {
    ChartOptions options;
    std::string format = s.format;
    if (!toStdout) {
      std::string named = hasExtension(s.output, ".svg")                                   ? "svg"
                          : hasExtension(s.output, ".html") || hasExtension(s.output, ".htm") ? "html"
                                                                                              : "";
      if (named.empty() || (!format.empty() && format != named)) {
        complain("chart writes SVG or HTML: name the output FILE.svg or FILE.html" +
                 std::string(format.empty() ? "" : " to match --format " + format) + ", not " +
                 s.output);
        return kUsage;
      }
      format = named;
    }
    options.html = format == "html";
    options.title = s.title;
    options.top = s.top;
    options.sort = selection.sort;
    options.reverse = selection.reverse;
    formatter = makeChartFormatter(options);
  }
  if (*compare) {
    CompareOptions options;
    options.format = s.format == "csv"    ? CompareFormat::Csv
                     : s.format == "json" ? CompareFormat::Json
                                          : CompareFormat::Table;
    options.baseline = s.baseline;
    options.output = outputOptions;
    formatter = makeCompareFormatter(options);
  }

  std::vector<Input> inputs;
  bool allRead = expandInputs(s.files, inputs);

  // Writing the output over one of the results files would destroy it:
  // -o naming it, or standard output redirected to it (>, >>).
  std::optional<platform::FileIdentity> outputIdentity =
      toStdout ? platform::regularFileIdentity(platform::StandardStream::Output)
               : platform::regularFileIdentity(s.output);
  if (outputIdentity) {
    for (const Input& input : inputs) {
      if (input.identity && *input.identity == *outputIdentity) {
        complain("the output " + (toStdout ? std::string("(standard output)") : s.output) +
                 " is the results file " + input.shown + "; not overwriting it");
        return kUsage;
      }
    }
  }

  Output output;
  if (!output.open(s.output)) return kFailure;

  // The chart keeps and orders its own rows; compare ignores the order.
  std::unique_ptr<SortingSpool> spool;
  if (streamed && (selection.sort != SortKey::File || selection.reverse))
    spool = std::make_unique<SortingSpool>(selection.sort, selection.reverse);
  Pipeline pipeline(selection, *formatter, output, spool.get());

  int status = kOk;
  try {
    formatter->begin(output.buffer());
    std::vector<std::pair<platform::FileIdentity, std::string>> read;
    for (const Input& input : inputs) {
      if (input.identity) {
        auto same = std::find_if(read.begin(), read.end(),
                                 [&](const auto& r) { return r.first == *input.identity; });
        if (same != read.end()) {
          complain(input.shown +
                   (input.shown == same->second ? " is named twice"
                                                : " is the same file as " + same->second) +
                   "; read once");
          continue;
        }
        read.push_back({*input.identity, input.shown});
      }
      bool standardInput = input.path == "-";
      std::FILE* stream = standardInput ? stdin : std::fopen(input.path.c_str(), "rb");
      if (!stream) {
        complain("cannot read " + input.path + ": " + std::strerror(errno));
        allRead = false;
        continue;
      }
      std::size_t recordsBefore = pipeline.records(), problemsBefore = pipeline.problems();
      StreamSource source(stream);
      parseResults(input.shown, source, pipeline);
      if (source.failed()) {
        complain("error reading " + input.shown + ": " + std::strerror(source.errorNumber()));
        allRead = false;
      }
      if (!standardInput) std::fclose(stream);
      if (!source.failed() && pipeline.records() == recordsBefore &&
          pipeline.problems() == problemsBefore)
        complain(input.shown + ": no records");
    }
    if (spool)
      spool->replay([&](const Record& r) {
        formatter->add(r, output.buffer());
        output.flushIfFull();
      });
    formatter->finish(output.buffer());
  } catch (const FormatError& e) {
    complain(e.what());
    status = kUsage;
  } catch (const std::exception& e) {
    complain(e.what());
    status = kFailure;
  }

  if (pipeline.duplicates() > 0)
    complain(std::to_string(pipeline.duplicates()) +
             (pipeline.duplicates() == 1 ? " record was a copy" : " records were copies") +
             " of a record read before and " + (pipeline.duplicates() == 1 ? "is" : "are") +
             " listed once");
  if (pipeline.duplicatesFull())
    complain("too many different records to tell them all apart: later copies may be listed again");
  for (const std::string& note : formatter->notes()) complain(note);
  if (pipeline.problems() > 0)
    complain(std::to_string(pipeline.problems()) +
             (pipeline.problems() == 1 ? " part" : " parts") +
             " of the input could not be read as records and " +
             (pipeline.problems() == 1 ? "is" : "are") + " left out");
  bool written = output.close();
  if (status != kOk) return status;
  return allRead && written && pipeline.problems() == 0 ? kOk : kFailure;
}
