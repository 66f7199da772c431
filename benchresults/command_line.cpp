// SPDX-License-Identifier: MIT
#include "benchresults/command_line.h"

#include <cstdio>
#include <filesystem>

#include "results/compare.h"
#include "results/text.h"

namespace benchresults {

using namespace results;

namespace {

// Each char goes through unsigned char first, since std::tolower is undefined for the negative
// values that bytes above 0x7F have where char is signed.
std::string lower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The extension is compared with its dot, so the caller passes it in lower case and dotted:
// "Run.SVG" matches ".svg". A name that is nothing but ".svg" has no extension by
// std::filesystem's rules and does not match.
bool hasExtension(const std::string& path, const char* extension) {
  return lower(std::filesystem::path(path).extension().string()) == extension;
}

const char* const kInconsistentHelp =
    "also records whose own figures disagree (left out by default)";
const char* const kRawHelp =
    "answers exactly as filed; by default an answer that starts with =, +, -, @, a tab or a "
    "carriage return gets a leading ' so that a spreadsheet does not run it as a formula";

}  // namespace

// Builds the whole command tree before anything is parsed. The options are bound to members of
// settings_, so app_.parse() writes the answers straight into them, and this object must stay at
// its address from here on. The command pointers in streamFormats_ start as nullptr and are filled
// in by the loop below.
CommandLine::CommandLine()
    : app_{"Lists, exports, charts and compares the records of the benchmark results files "
           "(Whets.txt from whetcal and whetform, Dhry.txt from dhry).",
           "benchresults"},
      streamFormats_{
          {"list", "a table for the terminal, one row per record", makeListFormatter, nullptr},
          {"csv", "every field of every record as CSV (RFC 4180)", makeCsvFormatter, nullptr},
          {"json", "every field of every record as JSON", makeJsonFormatter, nullptr},
      } {
  app_.set_version_flag("--version", std::string("benchresults ") + BENCHRESULTS_VERSION);
  // Exactly one command per run. This is what lets the commands share the fields of settings_,
  // such as format for chart and compare, without one overwriting another's.
  app_.require_subcommand(1);
  app_.footer(
      "FILES are results files, in any mix, with CR LF or LF line ends; - reads standard input; "
      "a directory stands for every results file below it (a .txt file, any name, whose start holds "
      "a record).\nExit status: 0 all files "
      "read; 1 a file could not be read or written, or a part of it is not a readable record "
      "(reported on stderr and left out); 2 usage error.");
  // app_.exit() in parse() prints this text for a parse error, which gives CLI11's messages the
  // same "benchresults: " prefix.
  app_.failure_message([](const CLI::App*, const CLI::Error& e) {
    return "benchresults: " + std::string(e.what()) +
           "\nRun 'benchresults --help' for more information.\n";
  });

  for (StreamFormat& f : streamFormats_) {
    f.command = command(f.name, f.help);
    sorted(f.command, "file");
  }
  // Index 1 is csv, by the order of the initializer above; reordering the table would move the
  // flag to another command.
  streamFormats_[1].command->add_flag("--raw", settings_.raw, kRawHelp);

  chart_ = command("chart", "a chart comparing the records, as SVG or HTML");
  sorted(chart_, "rating");
  // No default is stored: format stays empty when the option is not given, and formatter() relies
  // on that to tell a contradiction with the file name from a plain default.
  chart_
      ->add_option("--format", settings_.format,
                   "svg or html (default: from the -o file name, else svg)")
      ->check(CLI::IsMember({"svg", "html"}));
  chart_->add_option("--title", settings_.title, "the chart's title")->capture_default_str();
  chart_->add_option("--top", settings_.top, "at most N rows of each program, the fastest (0: all)")
      ->capture_default_str()
      ->type_name("N");
  chart_->add_flag("--include-inconsistent", settings_.includeInconsistent, kInconsistentHelp);

  // This command gets no sorted() call, so settings_.sort stays empty for it and selection() falls
  // back to "file".
  compare_ = command(
      "compare",
      "records grouped by machine; for each program a summary, fastest first: runs, median, "
      "coefficient of variation, min, max, the ratio of the median to the baseline's with a 95% "
      "interval, and a test of whether the two differ");
  compare_->add_option("--format", settings_.format, "table, markdown, csv or json (default table)")
      ->check(CLI::IsMember({"table", "markdown", "csv", "json"}));
  compare_->add_option("--baseline", settings_.baseline,
                       "the machine the ratios compare with: #N or N (its number), or a text of "
                       "its name (default: for each program the slowest machine that ran it)");
  compare_->add_flag("--modules", settings_.modules,
                     "after the summary, each machine's module rates (table format)");
  compare_->add_flag("--raw", settings_.raw, kRawHelp);
  compare_->add_flag("--include-inconsistent", settings_.includeInconsistent, kInconsistentHelp);
  // The archive's commands join the same app_, so the lookups in unknownOption() and parse() find
  // them among its subcommands too.
  archiveCommands_ = std::make_unique<ArchiveCommands>(app_);
}

// Adds a command with the options that list, csv, json, chart and compare have in common; the
// caller adds the rest to the returned pointer, which app_ owns.
CLI::App* CommandLine::command(const char* name, const char* description) {
  Settings& s = settings_;
  CLI::App* sub = app_.add_subcommand(name, description);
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
  // The target is an optional, so an explicit 0 (parse in the writing thread) stays distinct from
  // no option at all. The emptied description keeps the range check out of the help text.
  sub->add_option("--threads", s.threads,
                  "threads that parse the input beside the one that writes the output (0: "
                  "parse in that one; default one fewer than the processors, at most 8)")
      ->type_name("N")
      ->check(CLI::Range(0u, 64u).description(""));
  return sub;
}

// The fallback only goes into the help text. The default that takes effect is chosen in
// selection(), and the two must be changed together.
void CommandLine::sorted(CLI::App* sub, const char* fallback) {
  sub->add_option("--sort", settings_.sort,
                  std::string("rating (fastest first), date (newest first) or file (as read); "
                              "default ") + fallback)
      ->check(CLI::IsMember({"rating", "date", "file"}));
  sub->add_flag("--reverse", settings_.reverse, "the order turned round");
}

// The first option that neither the top level nor the chosen command
// takes, and the command ("" at the top level): CLI11 would report a
// missing command or FILES instead of naming it.
std::optional<std::pair<std::string, std::string>> CommandLine::unknownOption(int argc,
                                                                              char** argv) const {
  // The scope starts at the top level and moves to the command once its name is met; later plain
  // words are then taken as operands.
  const CLI::App* scope = &app_;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") break;
    // A lone "-" is standard input, hence an operand and not an option.
    if (arg.size() < 2 || arg[0] != '-') {
      if (scope == &app_) {
        const CLI::App* chosen = nullptr;
        // The filter that accepts everything makes CLI11 return every registered subcommand;
        // without a filter it gives those already parsed, and nothing has been parsed yet.
        for (const CLI::App* sub : app_.get_subcommands([](const CLI::App*) { return true; }))
          if (sub->get_name() == arg) chosen = sub;
        if (!chosen) return std::nullopt;  // an unknown command, named elsewhere
        scope = chosen;
      }
      continue;
    }
    // Cuts the argument down to the bare option name: "--top=5" becomes "--top", and "-oout.svg"
    // becomes "-o" on the line after next.
    const std::size_t equals = arg.find('=');
    std::string name = arg.substr(0, equals);
    if (name[1] != '-' && name.size() > 2) name = name.substr(0, 2);  // -oFILE
    const CLI::Option* option = scope->get_option_no_throw(name);
    if (!option && scope != &app_) option = app_.get_option_no_throw(name);
    if (!option)
      return std::make_pair(arg.substr(0, equals), scope == &app_ ? "" : scope->get_name());
    // The option's value, when it takes one and it is not in this argument.
    if (equals == std::string::npos && name == arg && option->get_items_expected_min() > 0) ++i;
  }
  return std::nullopt;
}

// Two checks of its own run before CLI11 parses, because they give clearer messages. An empty
// result means settings_ is filled and the other methods may be called.
std::optional<int> CommandLine::parse(int argc, char** argv) {
  if (auto unknown = unknownOption(argc, argv)) {
    const std::string help = "benchresults " + (unknown->second.empty() ? "" : unknown->second + " ") + "--help";
    complain("unknown option " + unknown->first + "; see " + help);
    return kUsage;
  }
  // CLI11 would only say that a command is required.
  if (argc > 1 && argv[1][0] != '-') {
    bool known = false;
    std::string names;
    for (const CLI::App* sub : app_.get_subcommands([](CLI::App*) { return true; })) {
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
    // CLI::Success derives from CLI::ParseError, so its handler has to come first; otherwise
    // --help would end with the usage status.
    app_.parse(argc, argv);
  } catch (const CLI::Success& e) {  // --help, --version
    return app_.exit(e);
  } catch (const CLI::ParseError& e) {
    app_.exit(e);
    // CLI11's own error codes are dropped in favour of the single documented status 2.
    return kUsage;
  }
  return std::nullopt;
}

// To be asked before formatter(), which treats any command that is neither a stream format nor
// chart as compare.
std::optional<int> CommandLine::runArchiveCommand() {
  if (archiveCommands_->chosen()) return archiveCommands_->run();
  return std::nullopt;
}

std::optional<Selection> CommandLine::selection(std::string& error) const {
  const Settings& s = settings_;
  Selection selection;
  if (!s.program.empty()) selection.program = programNamed(s.program);
  for (const std::string& argument : s.matches) {
    FieldMatch match;
    // An empty string from parseMatch means success, so error is left empty after a good match;
    // the first bad one ends the selection.
    error = parseMatch(argument, match);
    if (!error.empty()) return std::nullopt;
    selection.matches.push_back(std::move(match));
  }
  // The dereference relies on the IsMember check in sorted(), which lets only the three known keys
  // through. A command converts to true when it was the one parsed.
  selection.sort = *sortKeyNamed(s.sort.empty() ? (*chart_ ? "rating" : "file") : s.sort);
  selection.reverse = s.reverse;
  // What compares records leaves out those whose figures disagree.
  selection.includeInconsistent = s.includeInconsistent || !(*chart_ || *compare_);
  return selection;
}

// The program comes first, then the matches in their order, whatever order they were typed in;
// values are not quoted.
std::string CommandLine::selectionText() const {
  std::string text = settings_.program.empty() ? "" : "--program " + settings_.program;
  for (const std::string& m : settings_.matches) text += (text.empty() ? "" : " ") + ("--match " + m);
  return text;
}

bool CommandLine::streams() const {
  for (const StreamFormat& f : streamFormats_)
    if (*f.command) return true;
  return false;
}

std::unique_ptr<Formatter> CommandLine::formatter(const Selection& selection,
                                                  const OutputOptions& outputOptions,
                                                  std::string& error) const {
  const Settings& s = settings_;
  for (const StreamFormat& f : streamFormats_)
    if (*f.command) return f.make(outputOptions);
  if (*chart_) {
    ChartOptions options;
    std::string format = s.format;
    // On standard output there is no name to go by, so --format alone decides, and an empty format
    // ends up as SVG below.
    if (!toStdout()) {
      std::string named = hasExtension(s.output, ".svg")                                   ? "svg"
                          : hasExtension(s.output, ".html") || hasExtension(s.output, ".htm") ? "html"
                                                                                              : "";
      // The file name must settle the format even when --format is given: "--format html -o
      // chart.txt" is refused, and so is "--format svg -o chart.html".
      if (named.empty() || (!format.empty() && format != named)) {
        error = "chart writes SVG or HTML: name the output FILE.svg or FILE.html" +
                std::string(format.empty() ? "" : " to match --format " + format) + ", not " +
                s.output;
        return nullptr;
      }
      format = named;
    }
    options.html = format == "html";
    options.title = s.title;
    options.top = s.top;
    // Sort and direction are handed on because the chart orders its rows itself.
    options.sort = selection.sort;
    options.reverse = selection.reverse;
    return makeChartFormatter(options);
  }
  // Only compare is left at this point; an empty format falls through to the table.
  CompareOptions options;
  options.format = s.format == "csv"        ? CompareFormat::Csv
                   : s.format == "json"     ? CompareFormat::Json
                   : s.format == "markdown" ? CompareFormat::Markdown
                                            : CompareFormat::Table;
  options.modules = s.modules;
  options.baseline = s.baseline;
  options.output = outputOptions;
  return makeCompareFormatter(options);
}

}  // namespace benchresults
