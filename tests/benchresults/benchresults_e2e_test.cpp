// SPDX-License-Identifier: MIT
// End-to-end runs of the real benchresults binary: its command line, exit
// statuses and files, and round trips of records that the suite's own
// programs filed under a clock that advances a fixed step per reading.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/benchresults/expect_record.h"
#include "tests/benchresults/fixtures.h"
#include "tests/support/file_tree.h"
#include "tests/support/pty_session.h"
#include "tests/support/run_program.h"
#include "tests/support/text_compare.h"

using testsupport::crlf;
using testsupport::readFile;
using testsupport::RunOptions;
using testsupport::RunResult;
using Json = nlohmann::json;

namespace {

// Shared ground for the end-to-end tests. gtest builds a new fixture for each test, so a test
// starts in its own empty directory and can leave files there for later commands of the same test
// without touching another test. Both ways of starting a program run it inside that directory,
// which is why the expected messages can name plain relative files such as Whets.txt.
class BenchresultsRun : public ::testing::Test {
 protected:
  // The path is kept in dir_, so TearDown removes whatever the test and the programs it ran have
  // left there, including subdirectories.
  void SetUp() override { dir_ = testsupport::makeTempDir("benchresults-e2e-"); }
  void TearDown() override { testsupport::removeTree(dir_); }

  // Writes the bytes as given: "wb" allows no newline translation, so text passed through crlf()
  // arrives with its CRLFs intact. The name may hold a subdirectory, but that must already exist,
  // as fopen makes none. A failed ASSERT leaves this function and not the calling test, which then
  // goes on without the file.
  void write(const std::string& name, const std::string& text) {
    std::FILE* file = std::fopen((dir_ + "/" + name).c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  }

  // Runs the benchresults binary to its end and hands back its exit status and both output
  // streams. The arguments do not include the program's own name. Without stdinText the program is
  // given empty input.
  RunResult run(std::vector<std::string> args, const std::string& stdinText = "") {
    RunOptions options;
    options.args = std::move(args);
    options.stdinText = stdinText;
    options.workDir = dir_;
    options.timeoutSeconds = 60;
    return testsupport::runProgram(BENCHRESULTS_PATH, options);
  }

  // One of the suite's programs, in the work directory, under a clock of
  // a fixed step per reading.
  RunResult runProgram(const char* path, const std::string& step, std::vector<std::string> args,
                       const std::string& answers) {
    RunOptions options;
    options.args = std::move(args);
    options.stdinText = answers;
    options.workDir = dir_;
    // The clock's start date is what the filed records show as month 3 of 2026. The step is text
    // such as "i0.5" or "i6", so whetcal's setting reads "@2026-03-05 10:00:00 i0.5". A different
    // start date would break the month and year expected of the records read back.
    options.fakeTime = "@2026-03-05 10:00:00 " + step;
    options.timeoutSeconds = 120;
    // The qualification is needed: inside the class the plain name finds this member and hides the
    // function of the namespace.
    return testsupport::runProgram(path, options);
  }

  std::string dir_;
};

TEST_F(BenchresultsRun, HelpAndVersion) {
  RunResult help = run({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.err, "");
  // rfind with position 0 can match at the very start and nowhere else, so this is a test for a
  // prefix. The same form is used for prefixes in the rest of the tests.
  EXPECT_EQ(help.out.rfind("Lists, exports, charts and compares the records", 0), 0u);
  for (const char* text : {"Usage: benchresults [OPTIONS] SUBCOMMAND", "--version", "list", "csv",
                           "json", "chart", "compare", "Exit status: 0"})
    EXPECT_NE(help.out.find(text), std::string::npos) << text;

  RunResult chartHelp = run({"chart", "--help"});
  EXPECT_EQ(chartHelp.exitCode, 0);
  for (const char* text : {"Usage: benchresults chart [OPTIONS] FILES...", "-o,--output FILE",
                           "--format", "--sort", "--reverse", "--match", "--program", "--top",
                           "--title"})
    EXPECT_NE(chartHelp.out.find(text), std::string::npos) << text;

  RunResult csvHelp = run({"csv", "--help"});
  EXPECT_NE(csvHelp.out.find("--raw"), std::string::npos);
  // The phrase has to appear unbroken, so a line break placed inside it by a new wrapping of the
  // help text makes this fail even if the words are unchanged.
  EXPECT_NE(csvHelp.out.find("gets a leading ' so that a spreadsheet does not run it as a formula"),
            std::string::npos);

  RunResult version = run({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "benchresults 1.0\n");
  EXPECT_EQ(version.err, "");
}

TEST_F(BenchresultsRun, UsageErrorsExitWithTwo) {
  // The file holds a good record, so where a command below names it, the exit status of 2 comes
  // from the command line and not from the input.
  write("Whets.txt", fixtures::kWhetcal);
  // In order: no command, a command without files, an unknown command, an unknown option, an
  // unknown format, an unknown sort key, -o without its value, and an unknown program name. The
  // checks below hold for all of them, so a new row must also write nothing to standard output and
  // mention --help.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"list"},
      {"sort", "Whets.txt"},
      {"list", "--colour", "Whets.txt"},
      {"chart", "--format", "png", "Whets.txt"},
      {"chart", "--sort", "speed", "Whets.txt"},
      {"csv", "Whets.txt", "-o"},
      {"list", "--program", "whetclassic", "Whets.txt"},
  };
  for (const auto& args : cases) {
    std::string shown;
    for (const auto& a : args) shown += a + " ";
    SCOPED_TRACE(shown);
    RunResult r = run(args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("benchresults: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("--help"), std::string::npos);  // where to read more
  }
  // What the usage errors say.
  struct Said {
    std::vector<std::string> args;
    std::string err;
  };
  // Each text is compared as the beginning of standard error. A text that ends in a newline
  // therefore fixes the whole first line, while one without it, as for the unknown command, leaves
  // open what follows. Every row needs at least two arguments, since the trace below reads args[0]
  // and args[1].
  const Said said[] = {
      {{"foo", "Whets.txt"},
       "benchresults: unknown command \"foo\"; the commands are list, csv, json, chart, compare"},
      {{"chart", "Whets.txt", "-o", "x.png"},
       "benchresults: chart writes SVG or HTML: name the output FILE.svg or FILE.html, not x.png\n"},
      {{"chart", "Whets.txt", "--format", "html", "-o", "x.svg"},
       "benchresults: chart writes SVG or HTML: name the output FILE.svg or FILE.html to match "
       "--format html, not x.svg\n"},
      {{"list", "Whets.txt", "--match", "speed=fast"},
       "benchresults: --match: no answer field \"speed\"; the fields are pc_model, cpu, clock_mhz, "
       "cache, hw_options, os_dos, run_by, from, email\n"},
      {{"compare", "Whets.txt", "--baseline", "7"}, "benchresults: --baseline 7: there are 1 machine\n"},
      // An unknown option is named, at the top level and in each command,
      // whatever else is missing.
      {{"--frobnicate", "Whets.txt"}, "benchresults: unknown option --frobnicate; see benchresults --help\n"},
      {{"list", "--frobnicate"}, "benchresults: unknown option --frobnicate; see benchresults list --help\n"},
      {{"compare", "Whets.txt", "--top=3"}, "benchresults: unknown option --top; see benchresults compare --help\n"},
      {{"csv", "--match", "-x=1", "-x", "Whets.txt"}, "benchresults: unknown option -x; see benchresults csv --help\n"},
  };
  for (const Said& c : said) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    RunResult r = run(c.args);
    EXPECT_EQ(r.exitCode, 2);
    // substr gives back less when standard error is shorter than the expected text, so a message
    // that was cut short fails the comparison instead of throwing.
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
  }
  struct stat info;
  // stat succeeds with 0, so a nonzero result shows that the refused chart command did not leave
  // an x.png behind.
  EXPECT_NE(stat((dir_ + "/x.png").c_str(), &info), 0);
}

// Writing the output over a results file would destroy the results: -o
// naming it, or standard output redirected to it, also when it is read as
// standard input or found in a directory. (A shell truncates the file of
// a ">" before the program starts; ">>" leaves it to the program.)
TEST_F(BenchresultsRun, NeverWritesOverAResultsFile) {
  write("Whets.txt", fixtures::kWhetcal);
  // The directory has to be made before the write into it, because write() creates no directories.
  mkdir((dir_ + "/lab").c_str(), 0700);
  write("lab/WHETS.TXT", fixtures::kWhetform);
  struct Case {
    const char* command;
    const char* said;
  };
  // The message names the output first and then the results file as it was reached: standard input
  // is <stdin>, and a file found through a directory carries that argument in front, so "list ."
  // gives ./lab/WHETS.TXT while "chart lab" gives lab/WHETS.TXT. The redirections use ">>", since
  // with ">" the shell would have emptied the file before the program could look at it.
  const Case cases[] = {
      {"csv Whets.txt -o ./Whets.txt", "the output ./Whets.txt is the results file Whets.txt"},
      {"csv - -o Whets.txt < Whets.txt", "the output Whets.txt is the results file <stdin>"},
      {"csv Whets.txt >> Whets.txt", "the output (standard output) is the results file Whets.txt"},
      {"json - < Whets.txt >> Whets.txt", "the output (standard output) is the results file <stdin>"},
      {"list . >> lab/WHETS.TXT", "the output (standard output) is the results file ./lab/WHETS.TXT"},
      {"chart lab >> lab/WHETS.TXT", "the output (standard output) is the results file lab/WHETS.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    RunOptions options;
    // A shell is needed because the cases contain redirections. exec puts the program in the
    // shell's place, so the status checked below is the program's own.
    options.args = {"-c", "exec " + testsupport::shellCommandFor(BENCHRESULTS_PATH) + " " + c.command};
    options.workDir = dir_;
    // Set wherever these tests start a program of the system instead of one of the suite: here
    // /bin/sh, later /usr/bin/env.
    options.hostProgram = true;
    RunResult r = testsupport::runProgram("/bin/sh", options);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, std::string("benchresults: ") + c.said + "; not overwriting it\n");
    // Both files are compared after each case, whichever one the case aimed at, so damage to the
    // other file shows up too, and a later case cannot start from a file that an earlier one
    // changed.
    EXPECT_EQ(readFile(dir_ + "/Whets.txt"), fixtures::kWhetcal);
    EXPECT_EQ(readFile(dir_ + "/lab/WHETS.TXT"), fixtures::kWhetform);
  }
  // A device or a pipe is no results file.
  RunOptions options;
  // Input and output are the very same device here, so a check that compared nothing but the
  // identity of the two files would refuse this command. Exit status 0 shows that devices are
  // exempt.
  options.args = {"-c", "exec " + testsupport::shellCommandFor(BENCHRESULTS_PATH) +
                             " csv - < /dev/null > /dev/null"};
  options.workDir = dir_;
  options.hostProgram = true;
  EXPECT_EQ(testsupport::runProgram("/bin/sh", options).exitCode, 0);
}

TEST_F(BenchresultsRun, ReportsWhatItCannotReadAndExitsWithOne) {
  write("Whets.txt", crlf(fixtures::kWhetcal + "a note\n" + fixtures::kWhetform));
  write("Dhry.txt", crlf(fixtures::kDhry));
  mkdir((dir_ + "/results").c_str(), 0700);

  // One good file, one that does not exist, one empty directory and another good file. The
  // expected messages do not come in the order of the arguments: the one about the directory is
  // first. The records do keep the order of the arguments, and a failing argument in the middle
  // does not stop Dhry.txt from being read.
  RunResult r = run({"list", "Whets.txt", "missing.txt", "results", "Dhry.txt"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_SAME_TEXT(
      "benchresults: results: no results files in this directory or below it\n"
      "benchresults: Whets.txt:33: this line is not part of a results record: \"a note\"\n"
      "benchresults: cannot read missing.txt: No such file or directory\n"
      "benchresults: 1 part of the input could not be read as records and is left out\n",
      r.err);
  // The records that could be read are all there.
  EXPECT_SAME_TEXT(
      "File:line     Program   Month   PC model               CPU          Clock MHz  Rating\n"
      "Whets.txt:1   whetcal   3/2026  Dell, \"Optiplex\" 100%  Pentium Pro  200        78.873  MWIPS\n"
      "Whets.txt:34  whetform  3/2026  Zeos, \"Pantera\" 90%    Pentium P5   90         45.678  MWIPS     inconsistent\n"
      "Dhry.txt:1    dhry      3/1997  Gateway 2000, \"P5-90\"  Pentium      90          15.78  VAX MIPS\n",
      r.out);

  // The same good file on its own gives status 0 and no messages, so the status of 1 above is owed
  // to the other arguments.
  RunResult good = run({"list", "Dhry.txt"});
  EXPECT_EQ(good.exitCode, 0);
  EXPECT_EQ(good.err, "");

  // An empty results file (a run stopped before its record) is no error.
  write("Empty.txt", "");
  RunResult empty = run({"csv", "Empty.txt"});
  EXPECT_EQ(empty.exitCode, 0);
  EXPECT_EQ(empty.err, "benchresults: Empty.txt: no records\n");
  // The first CRLF has to be the last two bytes, which leaves room for one row. Wholly empty
  // output fails as well: find then returns npos, while 0 - 2 wraps round to npos - 1.
  EXPECT_EQ(empty.out.find("\r\n"), empty.out.size() - 2);  // the heading row alone
}

TEST_F(BenchresultsRun, FailsWhenItCannotWriteItsOutput) {
  write("Dhry.txt", crlf(fixtures::kDhry));
  RunResult missingDir = run({"csv", "Dhry.txt", "-o", "no/such/dir/out.csv"});
  // Failures to read or write give status 1, whereas mistakes in the command line give 2. The
  // missing directories are not created for the user, and the system's own reason closes the
  // message.
  EXPECT_EQ(missingDir.exitCode, 1);
  EXPECT_EQ(missingDir.err, "benchresults: cannot write no/such/dir/out.csv: No such file or directory\n");

  RunOptions options;
  options.args = {"json", "Dhry.txt"};
  options.workDir = dir_;
  // /dev/full is a Linux device that opens normally and refuses every write with "no space left".
  // The program therefore learns of the failure from writing or flushing and not from opening, and
  // it must check those results to reach status 1.
  options.stdoutPath = "/dev/full";
  RunResult full = testsupport::runProgram(BENCHRESULTS_PATH, options);
  EXPECT_EQ(full.exitCode, 1);
  EXPECT_EQ(full.err, "benchresults: cannot write standard output: No space left on device\n");
}

TEST_F(BenchresultsRun, WritesEachFormatToStdoutOrAFile) {
  write("Whets.txt", crlf(fixtures::kWhetcal));
  RunResult toStdout = run({"csv", "Whets.txt"});
  RunResult toFile = run({"csv", "Whets.txt", "-o", "out.csv"});
  EXPECT_EQ(toStdout.exitCode, 0);
  EXPECT_EQ(toFile.exitCode, 0);
  EXPECT_EQ(toFile.out, "");
  // The two runs must agree byte for byte, so the CSV keeps its CRLF line ends in a file as well
  // as on standard output.
  EXPECT_EQ(readFile(dir_ + "/out.csv"), toStdout.out);
  // The leading CRLF ties the match to the start of a data row. The PC model contains commas and
  // quotes, so the cell is quoted and its inner quotes are doubled: Dell, "Optiplex" 100% becomes
  // "Dell, ""Optiplex"" 100%".
  EXPECT_NE(toStdout.out.find("\r\nWhets.txt,1,whetcal,3,2026,\"Dell, \"\"Optiplex\"\" 100%\","),
            std::string::npos);

  // Standard input, named "-".
  RunResult fromStdin = run({"json", "-"}, crlf(fixtures::kDhry));
  EXPECT_EQ(fromStdin.exitCode, 0);
  Json document = Json::parse(fromStdin.out);
  EXPECT_EQ(document["records"][0]["file"], "<stdin>");
  EXPECT_EQ(document["records"][0]["vax_mips"], 15.78);

  // No --format is given, so the kind of picture follows from the output name. CHART.HTM covers
  // both the short extension and capital letters and has to give HTML.
  for (const char* name : {"chart.svg", "chart.html", "CHART.HTM"}) {
    SCOPED_TRACE(name);
    RunResult chart = run({"chart", "Whets.txt", "-o", name, "--title", "Lab"});
    EXPECT_EQ(chart.exitCode, 0);
    EXPECT_EQ(chart.out, "");
    std::string picture = readFile(dir_ + "/" + name);
    bool html = std::string(name) != "chart.svg";
    EXPECT_EQ(picture.rfind(html ? "<!DOCTYPE html>" : "<?xml", 0), 0u);
    EXPECT_NE(picture.find("<title>Lab</title>"), std::string::npos);
  }
  // Without -o there is no file name to go by, so --format html by itself must decide what is
  // written to standard output.
  RunResult forced = run({"chart", "Whets.txt", "--format", "html"});
  EXPECT_EQ(forced.out.rfind("<!DOCTYPE html>", 0), 0u);
}

// A directory stands for every results file below it, in the order of
// their paths: a .txt file (any case) whose first 4 KiB hold the start of
// a record, whatever its name; other files are not read.
TEST_F(BenchresultsRun, ReadsTheResultsFilesBelowADirectory) {
  // mkdir makes one level at a time, so each parent stands before its children. lab/b is made
  // before lab/a, so a listing in the order of creation would not match the sorted one expected
  // below.
  for (const char* sub : {"/lab", "/lab/b", "/lab/a", "/lab/a/deep"}) mkdir((dir_ + sub).c_str(), 0700);
  write("lab/b/Whets.txt", crlf(fixtures::kWhetform));
  write("lab/a/DHRY.TXT", crlf(fixtures::kDhry));
  write("lab/a/deep/whets.txt", crlf(fixtures::kWhetcal));
  // A .txt file without a record in it. It is passed over in silence when found through a
  // directory, as the empty standard error below shows.
  write("lab/a/notes.txt", "not results\n");
  // This holds a good record, but its name ends in .bak and not in .txt, so it must not be listed.
  write("lab/Whets.txt.bak", crlf(fixtures::kWhetcal));
  // Renamed as the programs' closing notice suggests.
  write("lab/a/P6 at 200.Txt", "\r\n" + crlf(fixtures::kWhetcalNoQuestions));
  // The 4096 dots fill the first 4 KiB exactly, so the record starts at offset 4097, just beyond
  // what is searched. The file is therefore taken for something else and skipped without a
  // message.
  write("lab/late.txt", std::string(4096, '.') + "\n" + crlf(fixtures::kWhetcal));
  RunResult r = run({"list", "lab"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_SAME_TEXT(
      "File:line               Program   Month    PC model               CPU          Clock MHz  Rating\n"
      "lab/a/DHRY.TXT:1        dhry      3/1997   Gateway 2000, \"P5-90\"  Pentium      90          15.78  VAX MIPS\n"
      "lab/a/P6 at 200.Txt:2   whetcal   12/1999                                                 78.873  MWIPS\n"
      "lab/a/deep/whets.txt:1  whetcal   3/2026   Dell, \"Optiplex\" 100%  Pentium Pro  200        78.873  MWIPS\n"
      "lab/b/Whets.txt:1       whetform  3/2026   Zeos, \"Pantera\" 90%    Pentium P5   90         45.678  MWIPS     inconsistent\n",
      r.out);
}

// The same file named twice, or found again through a directory, is read
// once; a record filed twice byte for byte is listed once. Both are noted
// and neither is an error.
TEST_F(BenchresultsRun, ListsWhatWasReadTwiceOnce) {
  mkdir((dir_ + "/lab").c_str(), 0700);
  write("lab/Whets.txt", crlf(fixtures::kWhetcal + fixtures::kWhetform + fixtures::kWhetcal));
  write("Copy.txt", crlf(fixtures::kWhetform));
  RunResult r = run({"csv", "lab/Whets.txt", "lab", "./lab/Whets.txt", "Copy.txt"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_SAME_TEXT(
      "benchresults: lab/Whets.txt:65: the same record as one read before; listed once\n"
      "benchresults: lab/Whets.txt is named twice; read once\n"
      "benchresults: ./lab/Whets.txt is the same file as lab/Whets.txt; read once\n"
      "benchresults: Copy.txt:1: the same record as one read before; listed once\n"
      "benchresults: 2 records were copies of a record read before and are listed once\n",
      r.err);
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 3);  // the heading and two records
}

// A file of many parts is read by worker threads; every output, note and
// exit status is the one that reading it in one thread gives: copies,
// problems and records of every program spread over the parts, the
// list's widths taken from its first rows, a selection and a sort.
TEST_F(BenchresultsRun, ReadsAFileInPartsAsInOneThread) {
  const std::string* layouts[] = {&fixtures::kWhetcal, &fixtures::kWhetform, &fixtures::kDhry};
  std::string text;
  // The three layouts take turns through 4000 records, so wherever the file is divided, the parts
  // hold records of different programs and lengths.
  for (int k = 0; k < 4000; ++k) {
    std::string record = *layouts[k % 3];
    // find gives the start of the word, which is seven letters long, so the number lands right
    // behind it: for k = 12 the whetcal record's "Pentium Pro" becomes "Pentium 12 Pro". The
    // selection "cpu=pentium 1" in the commands below relies on this.
    record.insert(record.find("Pentium") + 7, " " + std::to_string(k % 7 == 6 ? k - 5 : k));
    // k = 0 is one of the multiples, so the very first row already carries the long name; the
    // others, at 997, 1994, 2991 and 3988, lie far behind the rows that the list's widths are
    // taken from.
    if (k % 997 == 0) record = fixtures::replaceOnce(record, "Pentium", "Pentium with a much longer name");
    // This is true for k = 250, 750 and so on up to 3750, which puts eight stray lines into the
    // text, spread over its whole length.
    if (k % 500 == 250) text += "a note left between two records\n";
    // Three records, at k = 1299, 2599 and 3899, lose their second half. Nothing is added in its
    // place, so the text of the next record follows directly on the cut.
    if (k % 1300 == 1299) record = record.substr(0, record.size() / 2);  // cut short
    // Records with an odd number get CRLF line ends and the others plain LF, so both kinds occur
    // in one file and may meet in any part of it.
    text += k % 2 ? crlf(record) : record;
  }
  write("Whets.txt", text);
  const std::vector<std::vector<std::string>> commands = {
      {"list", "Whets.txt"},
      {"csv", "Whets.txt"},
      {"json", "-"},
      {"list", "--sort", "rating", "Whets.txt"},
      {"json", "--program", "whetcal", "--match", "cpu=pentium 1", "Whets.txt"},
      {"chart", "--top", "5", "Whets.txt"},
  };
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command[0] + " " + command[1]);
    std::vector<std::string> alone = command, inParts = command;
    // The option goes in right behind the command's name. 0 threads gives the reading in one
    // thread that serves as the model, and 3 gives the reading in parts that is measured against
    // it.
    alone.insert(alone.begin() + 1, {"--threads", "0"});
    inParts.insert(inParts.begin() + 1, {"--threads", "3"});
    // The text is offered on standard input to each command, although just the one with "-" takes
    // its records from there.
    RunResult one = run(alone, text), several = run(inParts, text);
    EXPECT_EQ(one.exitCode, 1);  // the notes and the cut records
    EXPECT_EQ(several.exitCode, one.exitCode);
    // Guards the comparison below, since two outputs that were both empty or broken off early
    // would be equal too.
    EXPECT_GT(one.out.size(), 10000u);
    // Written as a plain truth test so that a failure prints one short message; EXPECT_EQ would
    // print both of these very large outputs.
    EXPECT_TRUE(one.out == several.out) << "the outputs differ";
    EXPECT_SAME_TEXT(one.err, several.err);
  }
}

// Sorted output goes through a temporary file, so it is the same for a
// file and for standard input.
TEST_F(BenchresultsRun, SortsAndFilters) {
  std::string faster = crlf(fixtures::kWhetcal);
  // The text searched for is 24 characters long and its replacement is too, so the layout of the
  // line stays as it was.
  faster.replace(faster.find("Month run         3/2026"), 24, "Month run         7/2027");
  faster.replace(faster.find("78.873"), 6, "99.000");
  // The same search again finds the second place where the rating stands, because the first one
  // now reads 99.000. Both have to change. Should the record ever hold the rating once only, find
  // would return npos and replace would throw.
  faster.replace(faster.find("78.873"), 6, "99.000");
  // The order fixes the line numbers by which the cases below know the records: whetform starts at
  // 1, dhry at 33, the faster whetcal at 55 and the plain whetcal at 87.
  std::string text = crlf(fixtures::kWhetform) + crlf(fixtures::kDhry) + faster + crlf(fixtures::kWhetcal);
  write("Whets.txt", text);
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> places;
  };
  // Without --sort the records keep their order in the file, and --reverse turns the whole list
  // round. By rating, the highest comes first within each program, and --reverse swaps 55 and 87
  // but leaves the programs in place. By date, the newest comes first: 7/2027 at 55, then the two
  // of 3/2026 in file order, 1 and 87, then 3/1997. Several --match options must all hold, and
  // they ignore case: "from=uk" finds "Leeds, UK".
  const Case cases[] = {
      {{}, {"1", "33", "55", "87"}},
      {{"--reverse"}, {"87", "55", "33", "1"}},
      {{"--sort", "rating"}, {"55", "87", "1", "33"}},
      {{"--sort", "rating", "--reverse"}, {"87", "55", "1", "33"}},  // each program apart
      {{"--sort", "date"}, {"55", "1", "87", "33"}},
      {{"--program", "whetcal", "--sort", "rating"}, {"55", "87"}},
      {{"--match", "from=uk", "--match", "cpu=P5"}, {"1"}},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    SCOPED_TRACE(shown);
    for (bool standardInput : {false, true}) {
      std::vector<std::string> args = {"json", standardInput ? "-" : "Whets.txt"};
      args.insert(args.end(), c.args.begin(), c.args.end());
      RunResult r = run(args, standardInput ? text : "");
      EXPECT_EQ(r.exitCode, 0) << r.err;
      std::vector<std::string> places;
      Json document = Json::parse(r.out);
      // The line number serves as the record's identity. That works because all four records sit
      // in one text and so start at different lines.
      for (const Json& record : document.at("records"))
        places.push_back(std::to_string(record.at("line").get<long>()));
      EXPECT_EQ(places, c.places);
    }
  }
}

// One machine's whetcal, whetform and dhry records: whetform's MWIPS made
// the highest, so that one ranking of both Whetstone programs would put
// it first. Every output that ranks keeps each program apart.
TEST_F(BenchresultsRun, NoOutputRanksTwoProgramsTogether) {
  std::string whetform = fixtures::kWhetform;
  // Moving on by the six characters just written keeps the search from looking at the replacement
  // again.
  for (std::size_t at = 0; (at = whetform.find("45.678", at)) != std::string::npos; at += 6)
    whetform.replace(at, 6, "99.999");
  // whetform stands first in the file and also has the higher figure, so neither the file's order
  // nor a common ranking would give the order expected below, which puts whetcal first.
  write("Whets.txt", crlf(whetform + fixtures::kWhetcal));
  write("Dhry.txt", crlf(fixtures::kDhry));
  // Takes the first place of each mark and asks that the places ascend. A mark that is missing
  // gives npos, the largest value possible: in front of a mark that was found it breaks the order,
  // and in last place it is caught by the separate check.
  auto order = [](const std::string& text, const std::vector<std::string>& marks) {
    std::vector<std::size_t> at;
    for (const std::string& m : marks) at.push_back(text.find(m));
    return std::is_sorted(at.begin(), at.end()) && at.back() != std::string::npos;
  };
  RunResult list = run({"list", "--sort", "rating", "Whets.txt", "Dhry.txt"});
  EXPECT_TRUE(order(list.out, {"  whetcal  ", "  whetform  ", "  dhry  "})) << list.out;
  const std::pair<const char*, std::vector<std::string>> formats[] = {
      {"csv", {",whetcal,", ",whetform,", ",dhry,"}},
      {"json", {"\"program\":\"whetcal\"", "\"program\":\"whetform\"", "\"program\":\"dhry\""}},
  };
  for (const auto& [format, marks] : formats) {
    SCOPED_TRACE(format);
    // The order of the programs must be the same in both directions, since --reverse turns round
    // the ranking within a program and not the programs themselves.
    for (bool reversed : {false, true}) {
      std::vector<std::string> args = {format, "--sort", "rating", "Whets.txt", "Dhry.txt"};
      if (reversed) args.push_back("--reverse");
      RunResult r = run(args);
      EXPECT_TRUE(order(r.out, marks)) << r.out;
    }
  }
  // The edited ratings no longer agree with the rest of the whetform record. Without
  // --include-inconsistent the chart could leave that record out, and there would be no whetform
  // heading to find.
  RunResult chart = run({"chart", "--include-inconsistent", "Whets.txt", "Dhry.txt"});
  EXPECT_TRUE(order(chart.out, {">whetcal, Whetstone single precision: MWIPS<",
                                ">whetform, Whetstone single precision: MWIPS<",
                                ">dhry, Dhrystone 1.1: VAX MIPS<"}))
      << chart.out;
  RunResult compare = run({"compare", "--include-inconsistent", "Whets.txt", "Dhry.txt"});
  EXPECT_TRUE(order(compare.out, {"whetcal (MWIPS), 1 machine", "whetform (MWIPS), 1 machine",
                                  "dhry (VAX MIPS), 1 machine"}))
      << compare.out;
  EXPECT_EQ(compare.out.find("times as fast"), std::string::npos);  // nothing to rank within a program
}

// A selection that matches nothing says so once and gives the format's
// empty output.
TEST_F(BenchresultsRun, AnEmptySelectionSaysSoAndWritesAnEmptyOutput) {
  write("Whets.txt", crlf(fixtures::kWhetcal));
  const std::pair<const char*, std::string> cases[] = {
      {"csv", "file,line,program,month,year,pc_model,"},
      {"json", "{\"schema\": 1, \"records\": []}\n"},
  };
  for (const auto& [command, empty] : cases) {
    SCOPED_TRACE(command);
    RunResult r = run({command, "Whets.txt", "--match", "cpu=zzz"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.substr(0, empty.size()), empty);
    // The first newline must be the last character, so the output is one line. For JSON this also
    // means that nothing follows the text compared above; for CSV, that no data row follows the
    // heading.
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1);  // the heading alone
    EXPECT_EQ(r.err, "benchresults: no records match --match cpu=zzz\n");
  }
  RunResult json = run({"json", "Whets.txt", "--program", "dhry"});
  EXPECT_TRUE(Json::parse(json.out).at("records").empty());
  EXPECT_EQ(json.err, "benchresults: no records match --program dhry\n");
  // at() throws when the key is absent, so the document must still contain "machines", as an empty
  // array, even when nothing was selected.
  EXPECT_EQ(Json::parse(run({"compare", "--format", "json", "Whets.txt", "--program", "dhry"}).out).at("machines"),
            Json::array());
}

// whetcal's record of another rating (six characters) and PC model.
std::string whetcalRun(const std::string& mwips, const std::string& model) {
  std::string text = fixtures::kWhetcal;
  // The rating stands in more than one place in the record, and all of them are changed. Moving on
  // by six fits the length of both texts and is also what ends the loop when mwips is "78.873"
  // itself, as in the first call below; searching from the same place again would find it for
  // ever.
  for (std::size_t at = 0; (at = text.find("78.873", at)) != std::string::npos; at += 6)
    text.replace(at, 6, mwips);
  return fixtures::replaceOnce(text, "Dell, \"Optiplex\" 100%", model);
}

// The whole summary, byte for byte: the bootstrap is reproducible, and
// the same on every platform the tests run on.
TEST_F(BenchresultsRun, ComparesMachines) {
  std::string whets;
  for (const char* mwips : {"78.873", "80.125", "79.500", "81.020", "77.950"}) whets += whetcalRun(mwips, "Lab");
  for (const char* mwips : {"50.125", "49.875", "51.250", "48.500", "50.000", "52.000"})
    whets += whetcalRun(mwips, "Test bench");
  // Machines are told apart by their descriptions and numbered as they first appear: Lab is 1,
  // Test bench 2, the unchanged whetcal record's Dell 3, whetform's Zeos 4 and the Gateway of
  // Dhry.txt 5. Adding records in front of others here would renumber the whole table below.
  write("Whets.txt", crlf(whets + fixtures::kWhetcal + fixtures::kWhetform));
  write("Dhry.txt", crlf(fixtures::kDhry));
  // The ratings edited above no longer agree with the module rates, nor do
  // the hand-made whetform record's figures: they are compared only when
  // asked for.
  RunResult consistent = run({"compare", "Whets.txt", "Dhry.txt"});
  EXPECT_EQ(consistent.exitCode, 0);
  EXPECT_EQ(consistent.out.find("Zeos"), std::string::npos) << consistent.out;
  RunResult table = run({"compare", "Whets.txt", "Dhry.txt", "--include-inconsistent"});
  EXPECT_EQ(table.exitCode, 0);
  // The rows are ordered by median but keep their numbers, hence 1, 3, 2. Test bench has six runs,
  // so its median lies midway between 50.000 and 50.125 and is shown as 50.062; Lab's is 79.500,
  // and 79.5 / 50.0625 gives 1.59. The geometric means equal those ratios because one program
  // alone is shared. The literals are split after \x93 since a digit right behind it would be read
  // as part of the escape.
  EXPECT_EQ(table.out,
            "whetcal (MWIPS), 3 machines; ratios to #2 Test bench \xC2\xB7 Pentium Pro \xC2\xB7 200 MHz \xC2\xB7 256 KB, the slowest\n"
            "  #  Machine                                     n      median     cv         min         max  ratio (95% interval)             p\n"
            "  1  Lab \xC2\xB7 Pentium Pro \xC2\xB7 200 MHz \xC2\xB7 256 KB        5      79.500   1.5%      77.950      81.020  1.59 (1.54\xE2\x80\x93" "1.62)             0.004\n"
            "  3  Dell, \"Optiplex\" 100% \xC2\xB7 Pentium Pro \xC2\xB7...    1      78.873      -      78.873      78.873  1.58                  too few runs\n"
            "  2  Test bench \xC2\xB7 Pentium Pro \xC2\xB7 200 MHz \xC2\xB7 ...    6      50.062   2.4%      48.500      52.000  1                         baseline\n"
            "  Lab \xC2\xB7 Pentium Pro \xC2\xB7 200 MHz \xC2\xB7 256 KB ran 1.59 (1.54\xE2\x80\x93" "1.62) times as fast as Test bench \xC2\xB7 Pentium Pro \xC2\xB7 200 MHz \xC2\xB7 256 KB in whetcal (5 and 6 runs, p = 0.004)\n"
            "  Dell, \"Optiplex\" 100% \xC2\xB7 Pentium Pro \xC2\xB7 200 MHz \xC2\xB7 256 KB ran 1.58 times as fast as Test bench \xC2\xB7 Pentium Pro \xC2\xB7 200 MHz \xC2\xB7 256 KB in whetcal (1 and 6 runs, too few runs for an interval or a test)\n"
            "\n"
            "whetform (MWIPS), 1 machine; ratios to #4 Zeos, \"Pantera\" 90% \xC2\xB7 Pentium P5 \xC2\xB7 90 MHz \xC2\xB7 256K, the slowest\n"
            "  #  Machine                                     n      median     cv         min         max  ratio (95% interval)             p\n"
            "  4  Zeos, \"Pantera\" 90% \xC2\xB7 Pentium P5 \xC2\xB7 90...    1      45.678      -      45.678      45.678  1                         baseline\n"
            "\n"
            "dhry (VAX MIPS), 1 machine; ratios to #5 Gateway 2000, \"P5-90\" \xC2\xB7 Pentium \xC2\xB7 90 MHz \xC2\xB7 256 KB, the slowest\n"
            "  #  Machine                                     n      median     cv         min         max  ratio (95% interval)             p\n"
            "  5  Gateway 2000, \"P5-90\" \xC2\xB7 Pentium \xC2\xB7 90 ...    1      15.780      -      15.780      15.780  1                         baseline\n"
            "\n"
            "Geometric mean of each machine's ratios to #2 Test bench \xC2\xB7 Pentium Pro \xC2\xB7 200 MHz \xC2\xB7 256 KB over the programs both ran\n"
            "  #  Machine                                   ratio  programs\n"
            "  1  Lab \xC2\xB7 Pentium Pro \xC2\xB7 200 MHz \xC2\xB7 256 KB       1.59  whetcal\n"
            "  3  Dell, \"Optiplex\" 100% \xC2\xB7 Pentium Pro \xC2\xB7...   1.58  whetcal\n");
  EXPECT_EQ(table.err, "");
  // Three ways to name one machine: its number with or without the #, or a part of its
  // description. Dhry.txt is not read here, which does not matter, as its machine would come last.
  for (const char* baseline : {"#3", "3", "Optiplex"}) {
    SCOPED_TRACE(baseline);
    RunResult named = run({"compare", "Whets.txt", "--include-inconsistent", "--baseline", baseline});
    EXPECT_EQ(named.exitCode, 0);
    EXPECT_NE(named.out.find("ratios to #3 Dell, \"Optiplex\" 100% \xC2\xB7 Pentium Pro \xC2\xB7 200 MHz \xC2\xB7 256 KB, named by --baseline\n"),
              std::string::npos)
        << named.out;
  }
  RunResult wrong = run({"compare", "Whets.txt", "--include-inconsistent", "--baseline", "#9"});
  EXPECT_EQ(wrong.exitCode, 2);
  // Whets.txt alone holds four machines, so 9 lies out of range. That counts as a usage error,
  // with status 2, although it cannot be noticed until the records have been read.
  EXPECT_EQ(wrong.err, "benchresults: --baseline #9: there are 4 machines\n");
  RunResult json = run({"compare", "Dhry.txt", "--format", "json"});
  EXPECT_EQ(Json::parse(json.out).at("machines")[0].at("machine").at("cpu"), "Pentium");
}

// The shipped example of two lab machines, filed by whetcal under driven
// clocks: the summary with its interval, test, outlier and sentence.
TEST_F(BenchresultsRun, ComparesTheShippedExample) {
  // Copying the example into the work directory lets the commands name it without a path, so the
  // outlier line below can expect "lab-runs.txt:321" wherever the sources lie.
  write("lab-runs.txt", readFile(std::string(EXAMPLES_DIR) + "/lab-runs.txt"));
  RunResult r = run({"compare", "lab-runs.txt"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The ratio is that of the medians, 78.873 / 23.216 = 3.40. The outlier of 25.903 is marked but
  // not removed: it is still the maximum of its row and one of the seven runs. No
  // --include-inconsistent is needed, because these records came from the program itself and their
  // figures agree.
  EXPECT_EQ(r.out,
            "whetcal (MWIPS), 2 machines; ratios to #2 Test bench 2 \xC2\xB7 P55C \xC2\xB7 200 MHz \xC2\xB7 512K, the slowest\n"
            "  #  Machine                                     n      median     cv         min         max  ratio (95% interval)             p\n"
            "  1  Lab tower 3 \xC2\xB7 K6-III \xC2\xB7 450 MHz \xC2\xB7 256K       5      78.873   6.1%      73.131      85.094  3.40 (2.91\xE2\x80\x93" "3.71)             0.003\n"
            "  2  Test bench 2 \xC2\xB7 P55C \xC2\xB7 200 MHz \xC2\xB7 512K        7      23.216   7.5%      20.756      25.903  1                         baseline  1 outlier\n"
            "  Outliers (more than 3.5 modified z-scores from their machine's median; kept in every figure):\n"
            "    #2  lab-runs.txt:321  25.903 MWIPS\n"
            "  Lab tower 3 \xC2\xB7 K6-III \xC2\xB7 450 MHz \xC2\xB7 256K ran 3.40 (2.91\xE2\x80\x93" "3.71) times as fast as Test bench 2 \xC2\xB7 P55C \xC2\xB7 200 MHz \xC2\xB7 512K in whetcal (5 and 7 runs, p = 0.003)\n");
  // Markdown and the baseline's forms on the same file.
  RunResult markdown = run({"compare", "lab-runs.txt", "--format", "markdown", "--baseline", "lab tower"});
  EXPECT_NE(markdown.out.find("| 2 | Test bench 2 \xC2\xB7 P55C \xC2\xB7 200 MHz \xC2\xB7 512K | 7 | 23.216 |"),
            std::string::npos)
      << markdown.out;
}

// On a terminal, hostile answers are shown harmless; into a file they are
// kept.
TEST_F(BenchresultsRun, SendsNoControlCharacterToATerminal) {
  std::string hostile = fixtures::kWhetcal;
  // The CPU answer now holds the escape sequence that sets a terminal's title, ended by BEL, and
  // U+202E, the character that turns the direction of text round. "Pro" is kept at the end as
  // plain text to look for on the screen.
  hostile.replace(hostile.find("Pentium Pro"), 11, "\x1b]0;owned\x07 \xE2\x80\xAE" "Pro");
  write("Whets.txt", crlf(hostile));
  for (const char* command : {"list", "csv", "json"}) {
    SCOPED_TRACE(command);
    // The program has to have a terminal as its output here. The captured output of run() is none,
    // so it would not show this behaviour.
    testsupport::PtySession pty(BENCHRESULTS_PATH, {command, "Whets.txt"}, "", dir_);
    ASSERT_TRUE(pty.waitExit());
    EXPECT_EQ(pty.exitCode(), 0);
    // Shows that the record really was printed; on an empty screen the three searches below would
    // find nothing either.
    EXPECT_NE(pty.screen().find("Pro"), std::string::npos);
    EXPECT_EQ(pty.screen().find('\x1b'), std::string::npos);
    EXPECT_EQ(pty.screen().find('\x07'), std::string::npos);
    EXPECT_EQ(pty.screen().find("\xE2\x80\xAE"), std::string::npos);
  }
  RunResult toFile = run({"csv", "Whets.txt", "-o", "out.csv"});
  // The bytes are unchanged in the file, and the commas on both sides show that the cell is
  // written without quotes.
  EXPECT_NE(readFile(dir_ + "/out.csv").find(",\x1b]0;owned\x07 \xE2\x80\xAE" "Pro,"), std::string::npos);
}

// One cell of a flat OpenDocument spreadsheet: its value type ("float",
// "string" or empty), its value attribute and its text.
struct SheetCell {
  std::string type, value, text;
};

std::string attribute(const std::string& tag, const std::string& name) {
  std::size_t at = tag.find(" " + name + "=\"");
  if (at == std::string::npos) return "";
  // Skips the blank, the name and the two characters =" to reach the value: for text:c that is 6 +
  // 3 = 9 characters. The blank and the =" in the search keep office:value from matching
  // office:value-type. A missing attribute gives the same empty string as an empty one, and
  // entities in the value are left as they are.
  at += name.size() + 3;
  return tag.substr(at, tag.find('"', at) - at);
}

// The text of a cell's paragraphs: runs of blanks are <text:s text:c="N"/>;
// what stands between the paragraphs is the file's indentation.
std::string cellText(const std::string& xml) {
  std::string text;
  bool inParagraph = false;
  // Each branch moves i forward itself, by a tag, an entity or one character. The jumps rely on
  // well-formed XML, where every < has its > and every & its semicolon.
  for (std::size_t i = 0; i < xml.size();) {
    if (xml[i] == '<') {
      std::size_t end = xml.find('>', i);
      std::string tag = xml.substr(i, end - i + 1);
      // An empty paragraph is written as one tag ending in "/>" and gets no closing tag, so it
      // must not switch the collecting on; otherwise the indentation after it would be taken for
      // text.
      if (tag.rfind("<text:p", 0) == 0) inParagraph = tag[tag.size() - 2] != '/';
      if (tag == "</text:p>") inParagraph = false;
      // The prefix <text:s also begins <text:span, which marks formatting and stands for no
      // blanks, so that one is excluded. Other tags within a paragraph are dropped and their text
      // is kept.
      if (inParagraph && tag.rfind("<text:s", 0) == 0 && tag.rfind("<text:span", 0) != 0) {
        std::string count = attribute(tag, "text:c");
        // Without a count the tag stands for one blank. The dhry options, which start with three
        // blanks, come out right because of this step.
        text.append(count.empty() ? 1 : std::stoul(count), ' ');
      }
      i = end + 1;
    } else if (!inParagraph) {
      ++i;
    } else if (xml[i] == '&') {
      std::size_t end = xml.find(';', i);
      std::string entity = xml.substr(i, end - i + 1);
      // Four entities are matched by name, and what remains is taken to be the apostrophe, the
      // fifth one that XML defines.
      text += entity == "&quot;" ? "\"" : entity == "&amp;" ? "&" : entity == "&lt;" ? "<"
              : entity == "&gt;" ? ">" : "'";
      i = end + 1;
    } else {
      text += xml[i++];
    }
  }
  return text;
}

// Turns the saved sheet into rows of cells by searching for the tags, with positions that match
// the CSV's columns. A row runs from its opening tag to the next closing one, so nested tables are
// not provided for.
std::vector<std::vector<SheetCell>> sheetRows(const std::string& fods) {
  std::vector<std::vector<SheetCell>> rows;
  std::size_t at = 0;
  while ((at = fods.find("<table:table-row", at)) != std::string::npos) {
    std::size_t end = fods.find("</table:table-row>", at);
    std::string row = fods.substr(at, end - at);
    // Going on from the closing tag is enough: it starts with "</" and so does not match the
    // search for the next opening tag.
    at = end;
    std::vector<SheetCell> cells;
    for (std::size_t c = 0; (c = row.find("<table:table-cell", c)) != std::string::npos;) {
      std::size_t tagEnd = row.find('>', c);
      std::string tag = row.substr(c, tagEnd - c + 1);
      SheetCell cell{attribute(tag, "office:value-type"), attribute(tag, "office:value"), ""};
      c = tagEnd + 1;
      // A cell without content is a single tag ending in "/>". Looking for a closing tag would
      // then find that of a later cell and swallow the cells between.
      if (tag[tag.size() - 2] != '/') {
        std::size_t close = row.find("</table:table-cell>", c);
        cell.text = cellText(row.substr(c, close - c));
        c = close;
      }
      // Neighbouring cells that are alike are stored once with a count. Writing them out again
      // keeps an index equal to the column number; a cell with a count of 3 would otherwise shift
      // everything behind it by two.
      std::string repeat = attribute(tag, "table:number-columns-repeated");
      cells.insert(cells.end(), repeat.empty() ? 1 : std::stoul(repeat), cell);
    }
    rows.push_back(cells);
  }
  return rows;
}

// The CSV opens in a spreadsheet with every column in place: LibreOffice
// reads it (with its default CSV settings) into a sheet that is saved as
// flat XML, and the sheet is compared with the records.
TEST_F(BenchresultsRun, CsvOpensInASpreadsheetWithEveryColumnInPlace) {
  if (std::system("command -v libreoffice >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "LibreOffice is not installed";
  write("Whets.txt", crlf(fixtures::kWhetcal + fixtures::kWhetform));
  write("Dhry.txt", crlf(fixtures::kDhry));
  ASSERT_EQ(run({"csv", "Whets.txt", "Dhry.txt", "-o", "results.csv"}).exitCode, 0);
  RunOptions convert;
  // A profile of its own inside the work directory keeps the conversion apart from the user's
  // settings and from a LibreOffice that is already running, and it is removed with the directory.
  // The program is started through env so that it is found on the PATH, as in the check above.
  convert.args = {"libreoffice", "-env:UserInstallation=file://" + dir_ + "/profile", "--headless",
                  "--convert-to", "fods", "--outdir", dir_, dir_ + "/results.csv"};
  convert.workDir = dir_;
  convert.stdinMode = testsupport::StdinMode::DevNull;
  convert.timeoutSeconds = 180;
  convert.hostProgram = true;
  RunResult converted = testsupport::runProgram("/usr/bin/env", convert);
  ASSERT_EQ(converted.exitCode, 0) << converted.err;
  // The converter keeps the base name and changes the extension, so results.csv becomes
  // results.fods in the output directory.
  std::vector<std::vector<SheetCell>> rows = sheetRows(readFile(dir_ + "/results.fods"));
  // The heading, two records from Whets.txt and one from Dhry.txt.
  ASSERT_EQ(rows.size(), 4u);
  // The highest column looked at is 62, so at least 63 cells are needed. More are allowed, as the
  // sheet may fill up a row with empty cells.
  ASSERT_GE(rows[0].size(), 63u);
  EXPECT_EQ(rows[0][0].text, "file");
  EXPECT_EQ(rows[0][16].text, "mwips");
  EXPECT_EQ(rows[0][62].text, "vax_mips");
  struct Expected {
    std::size_t row, column;
    const char* type;
    const char* content;  // the value of a number, the text of a text
  };
  // Rows and columns count from 0 and row 0 is the heading, so row 1 is whetcal, row 2 whetform
  // and row 3 dhry. The texts were chosen to hold commas, quotes, semicolons, percent signs, a
  // leading minus and leading blanks, which could split a cell or change its type on the way. A
  // column that slipped would put the wrong content under a number here.
  const Expected cells[] = {
      {1, 1, "float", "1"},
      {1, 3, "float", "3"},
      {1, 4, "float", "2026"},
      {1, 5, "string", "Dell, \"Optiplex\" 100%"},
      {1, 12, "string", "-otexan -zp4 -om -fp5 -5r"},
      {1, 16, "float", "78.873"},
      {1, 17, "float", "3.55"},
      {1, 38, "string", "N5 sin,cos etc."},
      {1, 39, "float", "0.49904659390449524"},
      {1, 41, "float", "4.659"},
      {2, 2, "string", "whetform"},
      {2, 14, "string", "Leeds, UK"},
      {2, 57, "float", "2.5"},
      {3, 5, "string", "Gateway 2000, \"P5-90\""},
      {3, 9, "string", "PCI; 100% ISA"},
      {3, 12, "string", "   -otexan -zp8 -5r"},
      {3, 58, "string", "O.K."},
      {3, 59, "float", "160010"},
      {3, 60, "float", "36.06"},
      {3, 61, "float", "27730"},
      {3, 62, "float", "15.78"},
  };
  for (const Expected& e : cells) {
    SCOPED_TRACE(std::to_string(e.row) + "," + std::to_string(e.column));
    // Checked before the cell is fetched, since indexing a vector beyond its end is undefined.
    ASSERT_LT(e.column, rows[e.row].size());
    const SheetCell& cell = rows[e.row][e.column];
    EXPECT_EQ(cell.type, e.type);
    // The sheet keeps a number to the 15 significant digits of its display.
    if (cell.type == "float")
      EXPECT_NEAR(std::stod(cell.value), std::stod(e.content), 1e-14 * std::stod(e.content));
    else
      EXPECT_EQ(cell.text, e.content);
  }
}

void expectFiled(const Json& record, const std::vector<std::pair<const char*, Json>>& fields) {
  // Fields of the record that are not in the list go unchecked. A listed field that is missing
  // makes at() throw, which gtest reports as a failure. JSON numbers compare by value, so an
  // expected 200 also matches 200.0.
  for (const auto& [key, value] : fields) EXPECT_EQ(record.at(key), value) << key;
}

// A table of the module lines that a timed run filed: label, result,
// rate, seconds; MFLOPS for N1, N2 and N6.
void expectModules(const Json& record, const std::vector<std::vector<Json>>& rows) {
  // The loop below indexes eight modules, so a wrong count has to end the function first. The rows
  // passed in are not checked: there must be eight, with four values each.
  ASSERT_EQ(record.at("modules").size(), 8u);
  for (int k = 0; k < 8; ++k) {
    SCOPED_TRACE(k + 1);
    const Json& m = record["modules"][k];
    // k counts from 0, so N1, N2 and N6 are 0, 1 and 5.
    bool mflops = k == 0 || k == 1 || k == 5;
    EXPECT_EQ(m.at("label"), rows[k][0]);
    EXPECT_EQ(m.at("result"), rows[k][1]);
    EXPECT_EQ(m.at(mflops ? "mflops" : "mops"), rows[k][2]);
    // Both rate fields are present in every module; the one that does not apply is null and not
    // left out.
    EXPECT_TRUE(m.at(mflops ? "mops" : "mflops").is_null());
    EXPECT_EQ(m.at("seconds"), rows[k][3]);
  }
}

// Nine answers, one to a line, in the order model, CPU, clock, cache, hardware options, system,
// name, place and e-mail. The empty line is the answer for the hardware options. Leaving it out
// would move the later answers up by one field.
const char* const kAnswers =
    "Dell, \"Optiplex\" 100%\nPentium Pro\n200\n256 KB\n\nMS-DOS 6.22\nA. N. Other\nLeeds\nx@y.z\n";

// whetcal at 0.5 s per clock reading: every module takes 0.5 s (N1
// 0.05 s), the timed run 28 passes; then its record is read back.
TEST_F(BenchresultsRun, ReadsBackWhatWhetcalFiled) {
  RunResult quiet = runProgram(WHETCAL_PATH, "i0.5", {"N"}, "");
  ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
  RunResult asked = runProgram(WHETCAL_PATH, "i0.5", {}, kAnswers);
  ASSERT_EQ(asked.exitCode, 0) << asked.err;
  std::string filed = readFile(dir_ + "/Whets.txt");
  std::string withAnswers = crlf(fixtures::kWhetcal);
  // Compares the end of the file with the fixture byte for byte, so the hand-kept record that the
  // other tests use cannot drift from what the program really writes.
  ASSERT_EQ(filed.substr(filed.size() - withAnswers.size()), withAnswers);

  RunResult r = run({"json", "Whets.txt"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  // The value is copied out of the parsed document, which is a temporary; a reference to it would
  // dangle after this line.
  Json records = Json::parse(r.out).at("records");
  ASSERT_EQ(records.size(), 2u);
  // The seconds add up to the 3.55 expected of the whole record: 0.05 for N1 and seven times 0.5.
  // Both runs see the same clock, so one table serves for both records.
  const std::vector<std::vector<Json>> modules = {
      {"N1 floating point", -1.12475025653839111, 10.752, 0.05},
      {"N2 floating point", -1.12274754047393799, 7.526, 0.5},
      {"N3 if then else", 1.0, 5.796, 0.5},
      {"N4 fixed point", 12.0, 17.64, 0.5},
      {"N5 sin,cos etc.", 0.49904659390449524, 4.659, 0.5},
      {"N6 floating point", 0.99999988079071045, 30.206, 0.5},
      {"N7 assignments", 3.0, 10.349, 0.5},
      {"N8 exp,sqrt etc.", 0.75110864639282227, 2.083, 0.5}};
  // Questions that were not asked leave empty texts, except for the e-mail, which reads back as a
  // single blank.
  expectFiled(records[0], {{"file", "Whets.txt"}, {"line", 1}, {"program", "whetcal"},
                           {"month", 3}, {"year", 2026}, {"pc_model", ""}, {"cpu", ""},
                           {"clock_mhz_text", ""}, {"cache", ""}, {"hw_options", ""}, {"os_dos", ""},
                           {"compiler", "Watcom C/C++ 10.5 16 bit"},
                           {"options", "-otexan -zp4 -om -fp5 -5r"}, {"run_by", ""},
                           {"from", ""}, {"email", " "}, {"mwips", 78.873}, {"seconds", 3.55}});
  expectModules(records[0], modules);
  expectFiled(records[1], {{"line", 33}, {"program", "whetcal"}, {"month", 3}, {"year", 2026},
                           {"pc_model", "Dell, \"Optiplex\" 100%"}, {"cpu", "Pentium Pro"},
                           {"clock_mhz", 200}, {"clock_mhz_text", "200"}, {"cache", "256 KB"}, {"hw_options", ""},
                           {"os_dos", "MS-DOS 6.22"}, {"compiler", "Watcom C/C++ 10.5 16 bit"},
                           {"options", "-otexan -zp4 -om -fp5 -5r"}, {"run_by", "A. N. Other"},
                           {"from", "Leeds"}, {"email", "x@y.z"}, {"mwips", 78.873},
                           {"seconds", 3.55}});
  expectModules(records[1], modules);
}

TEST_F(BenchresultsRun, ReadsBackWhatDhryFiled) {
#ifndef DHRY_PATH
  // The body must be left out by the preprocessor and not by a condition at run time, as it names
  // DHRY_PATH, which does not exist in such a build.
  GTEST_SKIP() << "dhry is not part of this build";
#else
  // 6 s per clock reading: the first pass of 10000 runs takes 6.00 s and
  // ends the loop: 600.00 microseconds per run, 10000 / 6 = 1667 runs per
  // second, 1666.67 / 1757 = 0.95 VAX MIPS.
  RunResult quiet = runProgram(DHRY_PATH, "i6", {"N"}, "");
  ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
  RunResult asked = runProgram(DHRY_PATH, "i6", {}, kAnswers);
  ASSERT_EQ(asked.exitCode, 0) << asked.err;
  RunResult r = run({"json", "Dhry.txt"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  Json records = Json::parse(r.out).at("records");
  ASSERT_EQ(records.size(), 2u);
  // What the clock and the build decide is the same in both runs, so it is listed once and checked
  // against both records; the answers are checked apart.
  const std::vector<std::pair<const char*, Json>> ratings = {
      {"compiler", "Watcom C/C++ 10.5 16 bit"}, {"options", "   -otexan -zp8 -5r"},
      {"check", "O.K."}, {"check_value", 10010}, {"microseconds", 600.0},
      {"dhrystones_per_second", 1667.0}, {"vax_mips", 0.95}};
  expectFiled(records[0], {{"file", "Dhry.txt"}, {"line", 1}, {"program", "dhry"}, {"month", 3},
                           {"year", 2026}, {"pc_model", ""}, {"cpu", ""}, {"clock_mhz_text", ""},
                           {"cache", ""}, {"hw_options", ""}, {"os_dos", ""}, {"run_by", ""},
                           {"from", ""}, {"email", " "}});
  expectFiled(records[0], ratings);
  expectFiled(records[1], {{"line", 23}, {"program", "dhry"}, {"month", 3}, {"year", 2026},
                           {"pc_model", "Dell, \"Optiplex\" 100%"}, {"cpu", "Pentium Pro"},
                           {"clock_mhz", 200}, {"clock_mhz_text", "200"}, {"cache", "256 KB"}, {"hw_options", ""},
                           {"os_dos", "MS-DOS 6.22"}, {"run_by", "A. N. Other"},
                           {"from", "Leeds"}, {"email", "x@y.z"}});
  expectFiled(records[1], ratings);
#endif
}

TEST_F(BenchresultsRun, ReadsBackWhatWhetformFiled) {
#ifndef WHETFORM_PATH
  GTEST_SKIP() << "whetform is not part of this build";
#else
  // The same schedule as whetcal's: the same pass count and module times,
  // whetform's own check values (to 7 significant digits) and layout.
  RunResult asked = runProgram(WHETFORM_PATH, "i0.5", {}, kAnswers);
  ASSERT_EQ(asked.exitCode, 0) << asked.err;
  // whetform files into Whets.txt just as whetcal does, so the program field, and not the file's
  // name, tells the two kinds of record apart.
  RunResult r = run({"json", "Whets.txt"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  Json records = Json::parse(r.out).at("records");
  ASSERT_EQ(records.size(), 1u);
  expectFiled(records[0], {{"file", "Whets.txt"}, {"line", 1}, {"program", "whetform"},
                           {"month", 3}, {"year", 2026}, {"pc_model", "Dell, \"Optiplex\" 100%"},
                           {"cpu", "Pentium Pro"}, {"clock_mhz", 200}, {"clock_mhz_text", "200"}, {"cache", "256 KB"},
                           {"hw_options", ""}, {"os_dos", "MS-DOS 6.22"},
                           {"compiler", "MS Fortran 5.1"},
                           {"options", "DOS.exe F77 I/L80287 time and loop opt"},
                           {"run_by", "A. N. Other"}, {"from", "Leeds"}, {"email", "x@y.z"},
                           {"mwips", 78.873}, {"seconds", 3.55}});
  // Rates and times are those of whetcal's table because the clock is the same, while the results
  // carry fewer digits, such as -1.12475 in place of -1.12475025653839111.
  expectModules(records[0], {{"N1 floating point", -1.12475, 10.752, 0.05},
                             {"N2 floating point", -1.122748, 7.526, 0.5},
                             {"N3 if then else", 1.0, 5.796, 0.5},
                             {"N4 fixed point", 12.0, 17.64, 0.5},
                             {"N5 sin,cos etc.", 0.499074, 4.659, 0.5},
                             {"N6 floating point", 0.9999999, 30.206, 0.5},
                             {"N7 assignments", 3.0, 10.349, 0.5},
                             {"N8 exp,sqrt etc.", 0.7509553, 2.083, 0.5}});
#endif
}

// One machine detected by whetcal, whetform and dhry is one machine in
// compare; after a kernel update it has a second configuration.
TEST_F(BenchresultsRun, OneMachineDetectedByEveryProgramIsOneMachineWithItsConfigurations) {
  // A made-up system tree that takes the place of the real machine's files, so the detected
  // answers do not depend on where the test runs.
  const std::string root = dir_ + "/root";
  // Writes the whole tree again with another kernel release. The rest stays the same, so a
  // difference between the detected records can come from the kernel alone.
  auto tree = [&](const std::string& kernel) {
    testsupport::writeFiles(
        root, {{"sys/class/dmi/id/sys_vendor", "Acme\n"},
               {"sys/class/dmi/id/product_name", "Rocket 5000 with a long model name\n"},
               {"proc/cpuinfo", "model name\t: Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz\ncpu MHz\t: 3192.001\n"},
               {"sys/devices/system/cpu/cpu0/cache/index3/level", "3\n"},
               {"sys/devices/system/cpu/cpu0/cache/index3/size", "12288K\n"},
               {"etc/os-release", "NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n"},
               {"proc/sys/kernel/osrelease", kernel + "\n"}});
  };
  // Has its own options because it must pass BENCH_SYSROOT, which points the program at the
  // made-up tree. The --detect option takes the place of typed answers, so no input is given.
  auto detect = [&](const char* path, const char* step) {
    RunOptions options;
    options.args = {"--detect"};
    options.workDir = dir_;
    options.fakeTime = std::string("@2026-03-05 10:00:00 ") + step;
    options.extraEnv = {"BENCH_SYSROOT=" + root};
    options.timeoutSeconds = 120;
    RunResult r = testsupport::runProgram(path, options);
    EXPECT_EQ(r.exitCode, 0) << r.err;
  };
  tree("6.1.0-18-amd64");
  // Grows along with the programs that this build really has, in the order in which they are run,
  // and is compared with the programs that the summary lists.
  std::vector<std::string> programs = {"whetcal"};
  detect(WHETCAL_PATH, "i0.5");
#ifdef WHETFORM_PATH
  detect(WHETFORM_PATH, "i0.5");
  programs.push_back("whetform");
#endif
#ifdef DHRY_PATH
  detect(DHRY_PATH, "i6");
  programs.push_back("dhry");
#endif
  tree("6.1.0-21-amd64");  // a point release of the same kernel: the same answer
  detect(WHETCAL_PATH, "i0.5");
  tree("6.5.0-1-amd64");
  detect(WHETCAL_PATH, "i0.5");
  // The made-up tree lies below "." as well, but none of its files is a .txt, so it adds nothing
  // to the records.
  RunResult r = run({"compare", "--format", "json", "."});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  Json machines = Json::parse(r.out).at("machines");
  ASSERT_EQ(machines.size(), 1u) << r.out;
  EXPECT_EQ(machines[0].at("machine").at("cpu"), "Intel Core i7-8700");
  // The detected answers are tidied: the model loses its last word, "name", and the CPU line its
  // trademark signs, the word CPU and its clock. If they differed between the programs, there
  // would be more than one machine here.
  EXPECT_EQ(machines[0].at("machine").at("pc_model"), "Acme Rocket 5000 with a long model");
  std::vector<std::string> ran;
  for (const Json& p : machines[0].at("programs")) ran.push_back(p.at("program"));
  EXPECT_EQ(ran, programs);
  const Json& configurations = machines[0].at("configurations");
  // The kernel is shortened to its first two numbers, so 6.1.0-18 and 6.1.0-21 both give Linux 6.1
  // and share one configuration, and 6.5.0-1 makes the second. That one was met by the last
  // whetcal run alone, hence its single run.
  ASSERT_EQ(configurations.size(), 2u) << r.out;
  EXPECT_EQ(configurations[0].at("os_dos"), "Debian 12, Linux 6.1");
  EXPECT_EQ(configurations[1].at("os_dos"), "Debian 12, Linux 6.5");
  EXPECT_EQ(configurations[1].at("programs")[0].at("runs"), 1);
}

}  // namespace
