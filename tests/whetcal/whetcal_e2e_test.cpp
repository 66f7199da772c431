// SPDX-License-Identifier: MIT
// End-to-end runs of the real whetcal binary with the clock driven by
// libfaketime: each clock read advances the time by a fixed step, so the
// calibration, the pass count, every rate and the record are known exactly.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/build_info.h"
#include "common/questionnaire.h"
#include "tests/support/file_tree.h"
#include "tests/support/run_program.h"
#include "tests/support/text_compare.h"

using testsupport::crlf;
using testsupport::readFile;
using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::StdinMode;

namespace {

// The expected texts from here on are written with plain LF; the tests pass them through crlf()
// once, after joining the parts.
const std::string kTitle = "\n Single Precision C/C++ Whetstone Benchmark\n\n";
const std::string kNoInput = "No run time input data\n\n";
const std::string kWithInput = "With run time input data\n\n";

// 0.5 s per clock read: every module takes 0.5 s (N1 0.05 s), so step 1
// already exceeds 2 s and the timed run uses trunc(100 / 3.55) = 28 passes.
const char* const kHalfSecond = "@2026-03-05 10:00:00 i0.5";
const std::string kConsoleHalfSecond =
    "Calibrate\n"
    "       3.55 Seconds          1   Passes (x 100)\n"
    "\n"
    "Use 28  passes (x 100)\n"
    "\n"
    "          Single Precision C/C++ Whetstone Benchmark\n"
    "                  Watcom C/C++ 10.5 16 bit\n"
    "                  -otexan -zp4 -om -fp5 -5r\n"
    "\n"
    "Loop content                  Result              MFLOPS      MOPS   Seconds\n"
    "\n"
    "N1 floating point     -1.12475025653839111        10.752              0.050\n"
    "N2 floating point     -1.12274754047393799         7.526              0.500\n"
    "N3 if then else        1.00000000000000000                   5.796    0.500\n"
    "N4 fixed point        12.00000000000000000                  17.640    0.500\n"
    "N5 sin,cos etc.        0.49904659390449524                   4.659    0.500\n"
    "N6 floating point      0.99999988079071045        30.206              0.500\n"
    "N7 assignments         3.00000000000000000                  10.349    0.500\n"
    "N8 exp,sqrt etc.       0.75110864639282227                   2.083    0.500\n"
    "\n"
    "MWIPS                                             78.873              3.550\n"
    "\n";
// The figures of the console table, with one more space before the result and before the seconds.
// The two spreadsheet lines repeat the rates in another module order: MWIPS, then N1, N2, N6, N5,
// N8, N4, N3 and N7. A changed rate must therefore be corrected in two places in this string.
const std::string kRecordTableHalfSecond =
    "Loop content                   Result              MFLOPS      MOPS   Seconds\n"
    "\n"
    "N1 floating point      -1.12475025653839111        10.752               0.050\n"
    "N2 floating point      -1.12274754047393799         7.526               0.500\n"
    "N3 if then else         1.00000000000000000                   5.796     0.500\n"
    "N4 fixed point         12.00000000000000000                  17.640     0.500\n"
    "N5 sin,cos etc.         0.49904659390449524                   4.659     0.500\n"
    "N6 floating point       0.99999988079071045        30.206               0.500\n"
    "N7 assignments          3.00000000000000000                  10.349     0.500\n"
    "N8 exp,sqrt etc.        0.75110864639282227                   2.083     0.500\n"
    "\n"
    "MWIPS                                              78.873               3.550\n"
    "\n"
    "Results  to  load  to  spreadsheet                  MWIPS   Mflops1   Mflops2   Mflops3   "
    "Cosmops   Expmops  Fixpmops    Ifmops    Eqmops\n"
    "Results  to  load  to  spreadsheet                 78.873    10.752     7.526    30.206     "
    "4.659     2.083    17.640     5.796    10.349\n"
    "\n";

// 0.281 s per clock read: the hundredths then step by 28 or 29, so step 1
// sums to 1.998 s (shown as 2.00, not more than 2: calibration goes on) and
// step 2, with 5 passes, to 2.008 s.
const char* const kSlowerSteps = "@2026-03-05 10:00:00 i0.281";
// The pass count comes from the unrounded time: 100 x 5 / 2.008 = 249.004 gives 249, while the
// printed 2.01 would give 248. The timed run still takes only 1.998 s because the clock moves when
// it is read, not while the modules work. N4 happens to get the 29 hundredths step, hence 0.290,
// and MWIPS is 249 x 100 / (1.998 x 10) = 1246.246.
const std::string kConsoleSlowerSteps =
    "Calibrate\n"
    "       2.00 Seconds          1   Passes (x 100)\n"
    "       2.01 Seconds          5   Passes (x 100)\n"
    "\n"
    "Use 249  passes (x 100)\n"
    "\n"
    "          Single Precision C/C++ Whetstone Benchmark\n"
    "                  Watcom C/C++ 10.5 16 bit\n"
    "                  -otexan -zp4 -om -fp5 -5r\n"
    "\n"
    "Loop content                  Result              MFLOPS      MOPS   Seconds\n"
    "\n"
    "N1 floating point     -1.12475025653839111       170.743              0.028\n"
    "N2 floating point     -1.12274754047393799       119.520              0.280\n"
    "N3 if then else        1.00000000000000000                  92.041    0.280\n"
    "N4 fixed point        12.00000000000000000                 270.466    0.290\n"
    "N5 sin,cos etc.        0.49904659390449524                  73.989    0.280\n"
    "N6 floating point      0.99999988079071045       479.681              0.280\n"
    "N7 assignments         3.00000000000000000                 164.340    0.280\n"
    "N8 exp,sqrt etc.       0.75110864639282227                  33.081    0.280\n"
    "\n"
    "MWIPS                                           1246.246              1.998\n"
    "\n";
// The columns are right-aligned, so the wider MWIPS figure takes up two of the spaces that stand
// before 78.873 in the other table.
const std::string kRecordTableSlowerSteps =
    "Loop content                   Result              MFLOPS      MOPS   Seconds\n"
    "\n"
    "N1 floating point      -1.12475025653839111       170.743               0.028\n"
    "N2 floating point      -1.12274754047393799       119.520               0.280\n"
    "N3 if then else         1.00000000000000000                  92.041     0.280\n"
    "N4 fixed point         12.00000000000000000                 270.466     0.290\n"
    "N5 sin,cos etc.         0.49904659390449524                  73.989     0.280\n"
    "N6 floating point       0.99999988079071045       479.681               0.280\n"
    "N7 assignments          3.00000000000000000                 164.340     0.280\n"
    "N8 exp,sqrt etc.        0.75110864639282227                  33.081     0.280\n"
    "\n"
    "MWIPS                                            1246.246               1.998\n"
    "\n"
    "Results  to  load  to  spreadsheet                  MWIPS   Mflops1   Mflops2   Mflops3   "
    "Cosmops   Expmops  Fixpmops    Ifmops    Eqmops\n"
    "Results  to  load  to  spreadsheet               1246.246   170.743   119.520   479.681    "
    "73.989    33.081   270.466    92.041   164.340\n"
    "\n";

// Standard input is not echoed, so the nine prompts follow one another on a single line of the
// captured output. The line break that opens kClosing ends that line.
const std::string kQuestions =
    "Enter the following which will be added with results to file WHETS.TXT\n"
    "When submitting a number of results you need only provide details once\n"
    "but a cross reference such as an abbreviated CPU type would be useful.\n"
    "You can kill (exit or close) the program now and no data will be added.\n"
    "\n"
    "PC Supplier/model     ? "
    "CPU chip              ? "
    "Clock MHz             ? "
    "Cache size            ? "
    "Chipset & H/W options ? "
    "OS/DOS version        ? "
    "Your name             ? "
    "Company/Location      ? "
    "E-mail address        ? ";

// Expected after the questions and also in runs that ask none. It appears even when writing the
// record fails, but not when the results file cannot be opened.
const std::string kClosing =
    "\n"
    "A new results file will have been created in the same directory as the\n"
    ".EXE files if one did not already exist. If you made a mistake on input, \n"
    "you can use a text editor to correct it, delete the results or copy \n"
    "them to a different file name. If you intend to run multiple tests you\n"
    "you may wish to rename WHETS.TXT with a more informative title.\n"
    "\n"
    "Please submit feedback and results files as a posting in Section 12\n"
    "or to results@example.com\n"
    "\n";
// Expected only in runs that ask the questions; runs with N or --detect must end without it.
const std::string kKeyWait =
    "Press any key to exit\n"
    "\nIf this is displayed you must close the window in the normal way\n";

// A default-constructed value stands for a run that got no answers. The e-mail address starts as
// one space, not as an empty string, so its line in such a record ends with one space more than
// the other unanswered lines.
struct Answers {
  std::string model, cpu, mhz, cache, options, os, name, from;
  std::string email = " ";
};

// Builds one whole record with LF line ends, the answers in the order of the questions and the
// compiler lines set between OS/DOS and Run by. The caller supplies the table, which must belong
// to the same clock step as the expected console text.
std::string record(const std::string& month, const Answers& a, const std::string& table) {
  return "----------------- ----------------------------- --------- --------- --------- "
         "--------- --------- --------- --------- --------- ---------\n"
         "Whetstone Single  Precision Benchmark in C/C++\n"
         "\n"
         "Month run         " + month + "\n"
         "PC model          " + a.model + "\n"
         "CPU               " + a.cpu + "\n"
         "Clock MHz         " + a.mhz + "\n"
         "Cache             " + a.cache + "\n"
         "H/W Options       " + a.options + "\n"
         "OS/DOS            " + a.os + "\n"
         "Compiler          Watcom C/C++ 10.5 16 bit\n"
         "OptLevel          -otexan -zp4 -om -fp5 -5r\n"
         "Run by            " + a.name + "\n"
         "From              " + a.from + "\n"
         "E-mail address    " + a.email + "\n"
         "\n" + table;
}

class WhetcalRun : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testsupport::makeTempDir("whetcal_"); }
  void TearDown() override { testsupport::removeTree(dir_); }

  // Checks only that the program ended in time; exit code, output and record are left to the
  // caller. The timeout check does not stop the test, so the result is returned even after it
  // fails. Without an input argument the program gets an empty text on standard input.
  RunResult run(const std::vector<std::string>& args, const std::string& fakeTime,
                const std::string& input = "", StdinMode mode = StdinMode::Text) {
    RunOptions o;
    o.args = args;
    o.fakeTime = fakeTime;
    o.stdinText = input;
    o.stdinMode = mode;
    o.workDir = dir_;
    o.timeoutSeconds = 120;
    RunResult r = testsupport::runProgram(WHETCAL_PATH, o);
    EXPECT_FALSE(r.timedOut);
    return r;
  }
  // A missing file reads as an empty text, which cannot equal a record, so a run that files
  // nothing fails the comparison.
  std::string whets() const { return readFile(dir_ + "/Whets.txt"); }

  std::string dir_;
};

// Upper or lower case, a longer word and leading dashes must all be taken as N. The second
// argument and the waiting input line must have no effect on the output or the record.
TEST_F(WhetcalRun, SwitchNRunsWithoutQuestionsAndFilesAnEmptyRecord) {
  for (const char* arg : {"N", "n", "No", "-n", "--no-questions"}) {
    SCOPED_TRACE(arg);
    // The program appends, so the record of the previous round has to go before the file is
    // compared with a single one.
    unlink((dir_ + "/Whets.txt").c_str());
    RunResult r = run({arg, "ignored"}, kHalfSecond, "answer that is never read\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_SAME_TEXT(crlf(kTitle + kNoInput + kConsoleHalfSecond + kClosing), r.out);
    EXPECT_SAME_TEXT(crlf(record("3/2026", Answers{}, kRecordTableHalfSecond)), whets());
    EXPECT_EQ(r.err, "");
  }
}

// The system files are read below BENCH_SYSROOT, so the answers come from the small tree written
// here and not from the machine running the test. The tree lies inside dir_ and is removed with
// it.
TEST_F(WhetcalRun, DetectFillsTheMachineAnswersFromTheSystemWithoutAsking) {
  const std::string root = dir_ + "/root";
  // Six characters and then an 80-character word: the length limit falls inside that word, so the
  // whole word is dropped and only "Model" is left.
  const std::string longModel = "Model " + std::string(80, 'x');
  testsupport::writeFiles(root,
                          {{"sys/class/dmi/id/product_name", longModel + "\n"},
                           {"proc/cpuinfo", "model name\t: Example CPU 9000\ncpu MHz\t: 3000.0\n"},
                           {"etc/os-release", "PRETTY_NAME=\"Example OS 1\"\n"}});
  // The options are filled in here because run() can set neither the extra environment nor the
  // shorter timeout.
  RunOptions o;
  o.args = {"--detect"};
  o.fakeTime = kHalfSecond;
  o.stdinMode = StdinMode::Pipe;  // a read or key wait would never end
  o.workDir = dir_;
  o.extraEnv = {"BENCH_SYSROOT=" + root};
  o.timeoutSeconds = 60;
  RunResult r = testsupport::runProgram(WHETCAL_PATH, o);
  // Stops the test at once, since the output and record of a program that had to be ended would
  // only add misleading differences.
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_SAME_TEXT(crlf(kTitle + kNoInput + kConsoleHalfSecond + kClosing), r.out);
  // Name and origin stay empty and the e-mail address stays a space: --detect fills in the
  // machine's answers only. The clock rate 3000.0 is filed as 3000.
  Answers a;
  a.model = "Model";  // cut after a whole word to fit every program's field
  a.cpu = "Example CPU 9000";
  a.mhz = "3000";
  // This build (a sanitized build says more, cut); the cache is missing.
  a.options = common::fitDetectedAnswer(BENCH_BUILD_DESCRIPTION);
  a.os = "Example OS 1";
  EXPECT_SAME_TEXT(crlf(record("3/2026", a, kRecordTableHalfSecond)), whets());
}

// The boundary case of the calibration: step 1 prints 2.00 but took 1.998 s, so a second step with
// five times the passes must follow. A test against the rounded figure, or one that stops at
// exactly 2, could go wrong here unnoticed with the half-second clock.
TEST_F(WhetcalRun, CalibrationGoesOnWhileAStepTakesNoMoreThanTwoSeconds) {
  RunResult r = run({"N"}, kSlowerSteps);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_SAME_TEXT(crlf(kTitle + kNoInput + kConsoleSlowerSteps + kClosing), r.out);
  EXPECT_SAME_TEXT(crlf(record("3/2026", Answers{}, kRecordTableSlowerSteps)), whets());
}

TEST_F(WhetcalRun, AnswersAreFiledLiterallyAndCutAt79Characters) {
  const std::string exactly79(79, 'a');
  const std::string longLine = std::string(79, 'b') + std::string(21, 'c');
  // Nine lines for nine questions. If the rest of the overlong second line were left in the input,
  // it would become answer 3 and shift the later ones, which the comparison of the record would
  // show.
  const std::string input = exactly79 + "\n" +      // 1: kept whole
                            longLine + "\r\n" +     // 2: cut; the rest is not answer 3
                            "100% & %s %n\n" +      // 3: never a format
                            "L2\t512 KB\n" +        // 4: tab kept
                            "\n" +                  // 5: empty line: stays empty
                            "Linux 6.1\n" +         // 6
                            "J\xC3\xBCrgen\n" +     // 7: bytes as typed
                            "Z\xFCrich, \"Lab\"\n"  // 8
                            "me@example.org\n";     // 9
  RunResult r = run({}, kHalfSecond, input);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_SAME_TEXT(crlf(kTitle + kWithInput + kConsoleHalfSecond + kQuestions + kClosing + kKeyWait),
                   r.out);
  // options is not set because the fifth line is empty. The e-mail answer replaces the initial
  // space.
  Answers a;
  a.model = exactly79;
  a.cpu = std::string(79, 'b');
  a.mhz = "100% & %s %n";
  a.cache = "L2\t512 KB";
  a.os = "Linux 6.1";
  a.name = "J\xC3\xBCrgen";
  a.from = "Z\xFCrich, \"Lab\"";
  a.email = "me@example.org";
  EXPECT_SAME_TEXT(crlf(record("3/2026", a, kRecordTableHalfSecond)), whets());
}

// A slash does not introduce the switch: /N must ask, although -n does not. An empty argument
// counts as any other word.
TEST_F(WhetcalRun, AnySwitchButNAsksTheQuestions) {
  // Input that has already ended leaves every answer at its initial value:
  // the same record as a run without questions.
  for (const char* arg : {"Y", "/N", ""}) {
    SCOPED_TRACE(arg);
    unlink((dir_ + "/Whets.txt").c_str());
    RunResult r = run({arg}, kHalfSecond, "");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_SAME_TEXT(crlf(kTitle + kWithInput + kConsoleHalfSecond + kQuestions + kClosing + kKeyWait),
                     r.out);
    EXPECT_SAME_TEXT(crlf(record("3/2026", Answers{}, kRecordTableHalfSecond)), whets());
  }
}

TEST_F(WhetcalRun, InputEndingEarlyKeepsTheRemainingAnswers) {
  // What was typed before the input ended is kept as the answer, even without a line end. After
  // Ctrl-Z nothing more may be read, so neither the 133 nor the line after it reaches the record.
  // The literal is split after \x1A because the digits would otherwise be taken as part of the hex
  // escape.
  struct Case {
    const char* name;
    std::string input;
  } cases[] = {
      {"end of file inside the second answer", "Acme PC\nP5-133"},
      {"Ctrl-Z inside the second answer", "Acme PC\nP5-133\x1A" "133\nmore\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unlink((dir_ + "/Whets.txt").c_str());
    RunResult r = run({}, kHalfSecond, c.input);
    EXPECT_EQ(r.exitCode, 0);
    // The remaining questions are still printed, though no input is left to answer them.
    EXPECT_SAME_TEXT(crlf(kTitle + kWithInput + kConsoleHalfSecond + kQuestions + kClosing + kKeyWait),
                     r.out);
    Answers a;
    a.model = "Acme PC";
    a.cpu = "P5-133";
    EXPECT_SAME_TEXT(crlf(record("3/2026", a, kRecordTableHalfSecond)), whets());
  }
}

// With standard input closed or at its end from the start, the questions and the key wait must not
// block the run. Only the exit code and the record are checked, and the record is the one without
// answers.
TEST_F(WhetcalRun, FinishesWithStdinClosedOrNull) {
  for (StdinMode mode : {StdinMode::Closed, StdinMode::DevNull}) {
    unlink((dir_ + "/Whets.txt").c_str());
    RunResult r = run({}, kHalfSecond, "", mode);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_SAME_TEXT(crlf(record("3/2026", Answers{}, kRecordTableHalfSecond)), whets());
  }
}

TEST_F(WhetcalRun, AppendsBelowExistingRecords) {
  // The text deliberately ends without a line end. The expected file joins the first record
  // directly to it, so the program must neither add a separator nor change the existing bytes.
  const std::string earlier = crlf("an earlier record\nedited by hand");
  {
    FILE* f = fopen((dir_ + "/Whets.txt").c_str(), "wb");
    fwrite(earlier.data(), 1, earlier.size(), f);
    // Closing flushes the text to disk before the program opens the same file.
    fclose(f);
  }
  // The result of this run is not examined; its record is checked as the first of the two expected
  // below.
  run({"N"}, kHalfSecond);
  RunResult r = run({"N"}, kHalfSecond);
  EXPECT_EQ(r.exitCode, 0);
  const std::string one = crlf(record("3/2026", Answers{}, kRecordTableHalfSecond));
  EXPECT_SAME_TEXT(earlier + one + one, whets());
}

// The console text and the table are those of a run within one day, so midnight may change neither
// a module time nor the pass count of 28. Only the month line differs, and it is written without a
// leading zero.
TEST_F(WhetcalRun, AcrossMidnightTimesStayPositiveAndTheDateIsReadAtTheEnd) {
  // Starts two seconds before the new year: the fourth clock read is past
  // midnight, and the record's date is read after the run.
  RunResult r = run({"N"}, "@2026-12-31 23:59:58 i0.5");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_SAME_TEXT(crlf(kTitle + kNoInput + kConsoleHalfSecond + kClosing), r.out);
  EXPECT_SAME_TEXT(crlf(record("1/2027", Answers{}, kRecordTableHalfSecond)), whets());
}

// A directory under the file's name makes opening fail whatever the user's permissions, even for
// root. The expected output has no calibration or table, so the file must be tried before any
// measuring starts. Both switch settings end with the same message.
TEST_F(WhetcalRun, AResultsFileThatCannotBeOpenedEndsTheRunAsAFailure) {
  ASSERT_EQ(mkdir((dir_ + "/Whets.txt").c_str(), 0755), 0);
  for (const char* arg : {"N", "Y"}) {
    RunResult r = run({arg}, kHalfSecond);
    EXPECT_EQ(r.exitCode, 1);
    // The mode line is already out when opening fails, so it still depends on the switch.
    const std::string mode = arg[0] == 'N' ? kNoInput : kWithInput;
    EXPECT_SAME_TEXT(crlf(kTitle + mode + "Cannot open results file \n\nPress any key\n"), r.out);
    EXPECT_SAME_TEXT(crlf("Cannot open Whets.txt: Is a directory\n"), r.err);
  }
}

// /dev/full can be opened but refuses writes with "No space left on device". The failure therefore
// shows only when the record is written: the console text is complete, and the exit code and
// standard error alone tell that the record was lost.
TEST_F(WhetcalRun, ARecordThatCannotBeWrittenIsReportedAndFails) {
  ASSERT_EQ(symlink("/dev/full", (dir_ + "/Whets.txt").c_str()), 0);
  RunResult r = run({"N"}, kHalfSecond);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_SAME_TEXT(crlf(kTitle + kNoInput + kConsoleHalfSecond + kClosing), r.out);
  EXPECT_SAME_TEXT(crlf("The results of this run were not saved to Whets.txt: No space left on device; "
                        "the file is left as it was\n"),
                   r.err);
}

}  // namespace
