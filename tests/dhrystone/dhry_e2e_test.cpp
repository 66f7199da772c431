// SPDX-License-Identifier: MIT
// End-to-end tests of the real dhry program: its clock driven reading by
// reading through libfaketime, its whole console output and its Dhry.txt
// compared byte for byte with the texts the program must produce.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <fstream>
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

// The tests here start dhry as a child process with a faked clock and hold its exit status,
// standard error, console output and Dhry.txt against texts put together by title, consoleResults,
// closing and record. Those builders use plain line ends, and the tests pass the result through
// crlf before comparing. The fixture gives each test its own directories and two ways to drive the
// clock: a fixed step at every reading, or a file that lists the readings. Since pass times come
// from the readings alone, the ratings can be expected to the last digit.
constexpr std::int64_t kMarch5 = 1772704800;      // 2026-03-05 10:00:00 UTC
// Two seconds before midnight, so a reading 200 hundredths or more after it falls on 1 April: the
// date reading at 800 makes the record say 4/2026.
constexpr std::int64_t kMarch31Late = 1775001598;  // 2026-03-31 23:59:58 UTC

// ---- Expected texts -------------------------------------------------------

std::string title(bool asked) {
  return std::string("\n"
                     "Dhrystone Benchmark, Version 1.1 (Language: C or C++)\n"
                     "\n") +
         (asked ? "With run time input data\n\n" : "No run time input data\n\n") +
         "Compiler        Watcom C/C++ 10.5 16 bit\n"
         "Optimisation       -otexan -zp8 -5r\n"
         "\n";
}

// The check and the ratings on the console; the numbers as printed, in
// their widths (12, 12, 10, 12).
std::string consoleResults(const std::string& verdict, const std::string& check,
                           const std::string& us, const std::string& dps, const std::string& vax) {
  // The numbers arrive as padded text, so a wrong column width fails the comparison as surely as a
  // wrong digit. The verdict carries its own trailing blanks, as in "O.K.  ".
  return "\nArray2Glob8/7: " + verdict + check + "\n" +
         "\n"
         "Microseconds for one run through Dhrystone: " + us + " \n" +
         "Dhrystones per Second:                      " + dps + " \n" +
         "VAX  MIPS rating =                          " + vax + " \n" +
         "\n";
}

// The nine prompts run together on one line because the answers come from redirected input: the
// line end a person would type at the terminal never reaches the captured output.
const char* const kQuestions =
    "Enter the following which will be added with results to file DHRY.TXT\n"
    "When submitting a number of results you need only provide details once\n"
    "but a cross reference such as an abbreviated CPU type would be useful.\n"
    "You can kill (exit or close) the program now and no data will be added.\n\n"
    "PC Supplier/model     ? "
    "CPU chip              ? "
    "Clock MHz             ? "
    "Cache size            ? "
    "Chipset & H/W options ? "
    "OS/DOS version        ? "
    "Your name             ? "
    "Company/Location      ? "
    "E-mail address        ? ";

std::string closing(bool asked) {
  std::string s =
      "\n"
      "A new results file will have been created in the same directory as the\n"
      ".EXE files if one did not already exist. If you made a mistake on input, \n"
      "you can use a text editor to correct it, delete the results or copy \n"
      "them to a different file name. If you intend to run multiple tests you\n"
      "you may wish to rename DHRY.TXT with a more informative title.\n\n"
      "Please submit feedback and results files as a posting in Section 12\n"
      "or to " SUBMISSION_ADDRESS "\n\n";
  // The key prompt belongs only to a run that asked its questions; with N or --detect the text
  // ends after the notice.
  if (asked)
    s += "Press any key to exit\n"
         "\nIf this is displayed you must close the window in the normal way\n";
  return s;
}

// The nine answers in question order; as they stand when nothing is asked.
using Answers = std::array<std::string, 9>;
// The ninth answer, the e-mail address, starts as one blank and not as empty text, so its line in
// the record ends in an extra space. The same values are expected when questions are asked but
// input has already ended.
const Answers kNoAnswers = {"", "", "", "", "", "", "", "", " "};

// One Dhry.txt record; numbers as written, in their widths (10, 12, 10, 12).
std::string record(const std::string& monthRun, const Answers& a, const std::string& verdict,
                   const std::string& check, const std::string& us, const std::string& dps,
                   const std::string& vax) {
  // Answers 0 to 5 come before the compiler lines and 6 to 8 after them, so the indexes follow the
  // order of the questions. The record ends with an empty line, which separates it from one
  // appended later.
  return "-------------------- -----------------------------------\n"
         "Dhrystone Benchmark  Version 1.1 (Language: C or C++)\n\n"
         "Month run            " + monthRun + "\n" +
         "PC model             " + a[0] + "\n" +
         "CPU                  " + a[1] + "\n" +
         "Clock MHz            " + a[2] + "\n" +
         "Cache                " + a[3] + "\n" +
         "H/W Options          " + a[4] + "\n" +
         "OS/DOS               " + a[5] + "\n" +
         "Compiler             Watcom C/C++ 10.5 16 bit\n"
         "OptLevel                -otexan -zp8 -5r\n"
         "Run by               " + a[6] + "\n" +
         "From                 " + a[7] + "\n" +
         "E-Mail address       " + a[8] + "\n\n" +
         "Array2Glob8/7: " + verdict + check + "\n" +
         "\n"
         "Microseconds 1 loop:  " + us + "\n" +
         "Dhrystones / second:  " + dps + "\n" +
         "VAX MIPS rating:      " + vax + "\n\n";
}

// ---- Running the program --------------------------------------------------

class DhryProgram : public ::testing::Test {
 protected:
  // Runs before every test, each table case included, so no test sees another's Dhry.txt. The
  // clock file and the faked system tree go into scheduleDir, which leaves workDir to the
  // program's results file.
  void SetUp() override {
    workDir = testsupport::makeTempDir("dhry_work_");
    scheduleDir = testsupport::makeTempDir("dhry_clock_");
  }
  void TearDown() override {
    testsupport::removeTree(workDir);
    testsupport::removeTree(scheduleDir);
  }

  // Runs dhry with the clock stepping by a fixed amount at every reading.
  RunResult runStepping(const std::vector<std::string>& args, const std::string& fakeTime,
                        StdinMode mode = StdinMode::DevNull, const std::string& input = "") {
    // For runs where the exact moment of each reading does not matter: with "i6" every reading is
    // 6 s after the one before, so the first pass measures 6.00 s and, being longer than five
    // seconds, is also the last.
    RunOptions o;
    o.args = args;
    o.stdinMode = mode;
    o.stdinText = input;
    o.fakeTime = fakeTime;
    o.workDir = workDir;
    o.timeoutSeconds = 120;
    return testsupport::runProgram(DHRY_PATH, o);
  }

  // Runs dhry with every clock reading given: hundredths of a second after
  // start, one per reading (the start, each pass's two readings, the date).
  RunResult runScheduled(const std::vector<std::string>& args, std::int64_t start,
                         const std::vector<int>& readings) {
    // The number of readings must match what the program takes, in order. {0, 10, 511, 520} means
    // the start, one pass from 0.10 s to 5.11 s, which is 5.01 s, and the date; a missing or extra
    // reading would shift all later ones.
    const std::string file = scheduleDir + "/readings";
    std::ofstream out(file, std::ios::binary);
    for (int h : readings) {
      // Big-endian seconds (64-bit) and nanoseconds (64-bit), as libfaketime replays them.
      const std::uint64_t sec = static_cast<std::uint64_t>(start + h / 100);
      // The part below a second, in steps of 10,000,000 ns: 511 becomes start + 5 s and 11
      // hundredths, or 110,000,000 ns. Each reading takes 16 bytes in the file.
      const std::uint64_t nsec = static_cast<std::uint64_t>(h % 100) * 10000000u;
      for (std::uint64_t v : {sec, nsec})
        for (int shift = 56; shift >= 0; shift -= 8) out.put(static_cast<char>((v >> shift) & 0xFF));
    }
    // The stream is still in scope when the program starts, so it has to be closed here; otherwise
    // readings could remain in its buffer and the program would replay a short file.
    out.close();
    RunOptions o;
    o.args = args;
    o.stdinMode = StdinMode::DevNull;
    // After the last given reading the clock would step on by 0.01 s.
    o.fakeTime = "+0 i0.01";
    o.extraEnv = {"FAKETIME_LOAD_FILE=" + file};
    o.workDir = workDir;
    o.timeoutSeconds = 120;
    return testsupport::runProgram(DHRY_PATH, o);
  }

  // The program is started in workDir and names its results file without a directory, so this is
  // where it appears.
  std::string resultsPath() const { return workDir + "/Dhry.txt"; }

  std::string workDir;
  std::string scheduleDir;
};

// For runs that must end well and say nothing on standard error. Tests that expect a warning or
// exit status 1 check these points themselves.
void expectCompleted(const RunResult& r) {
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_SAME_TEXT("", r.err);
}

// ---- Pass loop, check and ratings ------------------------------------------

// Under an emulator a pass of millions of runs takes more processor time
// than the driven clock gives it, which dhry rightly reports as a clock that
// does not advance: the cases whose last passes make millions of runs need
// the real machine.
constexpr const char* kMillionRunPassesNeedTheMachine =
    "a pass of millions of runs takes longer under the emulator than the driven clock's step";

// Nine passes of 0.50 s and a tenth of 0.05 s, as readings.
std::vector<int> nineHalfSecondPassesThenAShortOne() {
  // Pass k runs from 10 + 60k to 60 + 60k, so the ninth (k = 8) goes from 490 to 540. With the
  // start that is 19 readings; 550 and 555 make the tenth pass of 0.05 s, and 560 is the date.
  std::vector<int> readings = {0};
  for (int k = 0; k < 9; ++k) {
    readings.push_back(10 + 60 * k);
    readings.push_back(60 + 60 * k);
  }
  readings.insert(readings.end(), {550, 555, 560});
  return readings;
}

// Holds the first nine lines, 10000 runs doubled each time up to 2560000. The two cases that use
// it add their own tenth line of 5120000 runs, since that is where they differ.
const char* const kTenHalfSecondPasses =
    "       10000 runs   0.50 seconds \n"
    "       20000 runs   0.50 seconds \n"
    "       40000 runs   0.50 seconds \n"
    "       80000 runs   0.50 seconds \n"
    "      160000 runs   0.50 seconds \n"
    "      320000 runs   0.50 seconds \n"
    "      640000 runs   0.50 seconds \n"
    "     1280000 runs   0.50 seconds \n"
    "     2560000 runs   0.50 seconds \n";

// One run of the pass loop: the clock it sees, the passes it prints, and the
// check and ratings on the console and in the record (the record writes
// the check two columns narrower).
struct PassCase {
  // Also becomes the end of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores, the characters googletest accepts there.
  const char* name;
  const char* why;
  // An empty list also tells the test that the questions are asked, which changes the title, the
  // prompts and the closing text it expects.
  std::vector<std::string> args;
  // Readings in hundredths after start (the start, each pass's two, the
  // date); with none, the clock steps by the FAKETIME schedule stepping.
  std::int64_t start;
  std::vector<int> readings;
  // Used only when readings is empty; start is then ignored, because the schedule text carries its
  // own date.
  const char* stepping;
  bool millionRunPasses;
  std::string passes;
  const char* check;  // on the console, 12 wide
  const char* us;
  const char* dps;
  const char* vax;
  const char* monthRun;
  // From here on the members have defaults, so a case that expects no warning and types nothing
  // can stop after monthRun. Because cases are filled in by position, a new member without a
  // default would have to go before this one.
  std::string err = "";
  // With answers: typed into the questions, and a Dhry.txt already there.
  std::string input = "";
  Answers answers = kNoAnswers;
  // Written to the file and compared byte for byte without crlf, so a case spells out its own CR
  // LF line ends.
  std::string earlier = "";
};

// googletest finds this through the type's namespace and shows the case by its name; without it a
// failing parameter would be printed as a dump of the struct's bytes.
void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }

// Must agree line for line with the input text of the case that types them. The last one replaces
// the blank that the e-mail address starts with.
const Answers kTypedAnswers = {"Acme 486", "Pentium 90", "90", "256K", "PCI & EIDE",
                               "DOS 6.22", "A. Tester",  "Lab 3, Somewhere", "tester@example.org"};

const PassCase kPassCases[] = {
    {"OnePassLongerThanFiveSecondsEndsTheLoop",
     "a missing Dhry.txt is created holding just this record",
     {"N"}, kMarch5, {0, 10, 511, 520}, "", false,
     "       10000 runs   5.01 seconds \n",
     "       10010", "      501.00", "      1996", "        1.14", "3/2026"},
    {"TenPassesAtMostAndAnExistingFileKeepsItsContent",
     "ten passes of 0.50 s, the answers typed, earlier results kept",
     {}, 0, {}, "@2026-03-05 10:00:00 i0.5", true,
     std::string(kTenHalfSecondPasses) + "     5120000 runs   0.50 seconds \n",
     "     5120010", "        0.10", "  10240000", "     5828.12", "3/2026", "",
     "Acme 486\nPentium 90\n90\n256K\nPCI & EIDE\nDOS 6.22\nA. Tester\nLab 3, Somewhere\n"
     "tester@example.org\n",
     kTypedAnswers, "earlier results\r\nkept as they are\r\n"},
    {"ShortPassIsFollowedByTenTimesTheRuns",
     "0.05 s, then 0.70 s, then 5.60 s",
     {"No"}, kMarch5, {0, 10, 15, 20, 90, 100, 660, 670}, "", false,
     "       10000 runs   0.05 seconds \n"
     "      100000 runs   0.70 seconds \n"
     "      200000 runs   5.60 seconds \n",
     "      200010", "       28.00", "     35714", "       20.33", "3/2026"},
    {"PassTimesAtTheLimitsThenTheWorkedExample",
     "4.99 s and 5.00 s (computed as exactly 5.0 here) are not longer than five seconds; "
     "0.10 s (computed just above 0.1) is not shorter than a tenth; then 1.00 s and the "
     "worked example's 160000 runs in 5.77 s",
     {"n"}, kMarch5, {0, 10, 509, 519, 1019, 1035, 1045, 1055, 1155, 1165, 1742, 1750}, "", false,
     "       10000 runs   4.99 seconds \n"
     "       20000 runs   5.00 seconds \n"
     "       40000 runs   0.10 seconds \n"
     "       80000 runs   1.00 seconds \n"
     "      160000 runs   5.77 seconds \n",
     "      160010", "       36.06", "     27730", "       15.78", "3/2026"},
    {"TenthPassShorterThanATenthOfASecondKeepsItsRunCount",
     "no pass follows the tenth, so the run count stays that of the tenth pass, the check "
     "holds and the ratings divide the runs that were made",
     {"N"}, kMarch5, nineHalfSecondPassesThenAShortOne(), "", true,
     std::string(kTenHalfSecondPasses) + "     5120000 runs   0.05 seconds \n",
     "     5120010", "        0.01", " 102400000", "    58281.16", "3/2026"},
    {"RunAcrossMidnightCountsOnFromTheStart",
     "starts at 23:59:58 on 31 March; the pass runs from 23:59:59.00 to 00:00:05.50, and the "
     "date is read on 1 April",
     {"N"}, kMarch31Late, {0, 100, 750, 800}, "", false,
     "       10000 runs   6.50 seconds \n",
     "       10010", "      650.00", "      1538", "        0.88", "4/2026",
     "Warning: the clock went back during the run (midnight, or the clock was set back); the "
     "ratings include that\n"},
};

// Joins the fixture's directories and run helpers with a table case as parameter, so each case is
// a test of its own with a fresh workDir.
class DhryPassLoop : public DhryProgram, public ::testing::WithParamInterface<PassCase> {};

TEST_P(DhryPassLoop, PrintsEachPassThenTheCheckAndRatingsAndFilesThem) {
  const PassCase& c = GetParam();
  SCOPED_TRACE(c.why);
  if (c.millionRunPasses && testsupport::throughLauncher())
    GTEST_SKIP() << kMillionRunPassesNeedTheMachine;
  // The unnamed stream is destroyed at the end of this statement, which closes the file before the
  // program opens it. Cases without earlier text leave no file at all, so the program has to
  // create it.
  if (!c.earlier.empty()) std::ofstream(resultsPath(), std::ios::binary) << c.earlier;
  const bool asked = c.args.empty();
  // A case with listed readings gets no input, so one that types answers has to use the stepping
  // clock.
  const RunResult r =
      c.readings.empty()
          ? runStepping(c.args, c.stepping, c.input.empty() ? StdinMode::DevNull : StdinMode::Text,
                        c.input)
          : runScheduled(c.args, c.start, c.readings);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exitCode, 0);
  // Compared with the case's own text and not with empty output, because the run across midnight
  // must warn and still exit with 0.
  EXPECT_SAME_TEXT(crlf(c.err), r.err);
  // The questions are expected after the ratings, so the passes are timed before any answer is
  // read.
  EXPECT_SAME_TEXT(crlf(title(asked) + c.passes + consoleResults("O.K.  ", c.check, c.us, c.dps, c.vax) +
                        (asked ? kQuestions : "") + closing(asked)),
                   r.out);
  // The earlier text has to stand unchanged in front of the new record. Dropping two leading
  // blanks turns the console's 12 wide check into the record's 10 wide one: "       10010" becomes
  // "     10010".
  EXPECT_SAME_TEXT(c.earlier + crlf(record(c.monthRun, c.answers, "O.K.  ",
                                           std::string(c.check).substr(2), c.us, c.dps, c.vax)),
                   readFile(resultsPath()));
}

// A test's full name is then Dhry/DhryPassLoop, the test's name and the case's name, which lets a
// single case be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Dhry, DhryPassLoop, ::testing::ValuesIn(kPassCases),
                         [](const ::testing::TestParamInfo<PassCase>& info) {
                           return std::string(info.param.name);
                         });

// ---- Command line, questions and input --------------------------------------

TEST_F(DhryProgram, FirstArgumentDecidesWhetherQuestionsAreAsked) {
  // Only the first argument's first letter counts as the N switch: "none" turns the questions off,
  // while "/N", an empty argument and an N in second place leave them on. "-n" and
  // "--no-questions" work as options.
  struct Case {
    std::vector<std::string> args;
    bool asked;
  };
  const Case cases[] = {{{}, true},        {{"N"}, false},
                        {{"n"}, false},    {{"No"}, false},
                        {{"none"}, false}, {{"/N"}, true},
                        {{"-n"}, false},   {{"x", "N"}, true},
                        {{""}, true},      {{"--no-questions"}, false}};
  for (const Case& c : cases) {
    std::string shown = c.args.empty() ? "(none)" : "'" + c.args[0] + "'";
    SCOPED_TRACE("first argument " + shown);
    // All cases share this test's workDir, and the program appends to a file it finds. Without the
    // removal the second case would see two records. On the first case there is nothing to remove,
    // and the result is ignored.
    unlink(resultsPath().c_str());
    // One pass of 6.00 s; with questions, input has ended before the first.
    RunResult r = runStepping(c.args, "@2026-03-05 10:00:00 i6");
    expectCompleted(r);
    EXPECT_SAME_TEXT(crlf(title(c.asked) + "       10000 runs   6.00 seconds \n" +
                          consoleResults("O.K.  ", "       10010", "      600.00", "      1667",
                                         "        0.95") +
                          (c.asked ? kQuestions : "") + closing(c.asked)),
                     r.out);
    // The same record is expected whether questions were asked or not: with input already at its
    // end, each answer keeps its starting value.
    EXPECT_SAME_TEXT(crlf(record("3/2026", kNoAnswers, "O.K.  ", "     10010", "      600.00",
                                 "      1667", "        0.95")),
                     readFile(resultsPath()));
  }
}

TEST_F(DhryProgram, DetectFillsTheMachineAnswersFromTheSystemWithoutAsking) {
  // Kept outside workDir, where the program writes. The tree holds a processor name, one cache
  // level and a kernel release, so what can be detected does not depend on the machine running the
  // test.
  const std::string root = scheduleDir + "/root";
  testsupport::writeFiles(root, {{"proc/cpuinfo", "model name\t: Example CPU 9000\n"},
                                 {"sys/devices/system/cpu/cpu0/cache/index2/level", "2\n"},
                                 {"sys/devices/system/cpu/cpu0/cache/index2/size", "512K\n"},
                                 {"proc/sys/kernel/osrelease", "6.1.0\n"}});
  RunOptions o;
  o.args = {"--detect"};
  o.stdinMode = StdinMode::Pipe;  // a question or key wait would never end
  o.fakeTime = "@2026-03-05 10:00:00 i6";
  o.workDir = workDir;
  // Makes the program look for its system files below root. The options are filled in here because
  // runStepping has no way to pass extra environment.
  o.extraEnv = {"BENCH_SYSROOT=" + root};
  o.timeoutSeconds = 60;
  RunResult r = testsupport::runProgram(DHRY_PATH, o);
  expectCompleted(r);
  EXPECT_SAME_TEXT(crlf(title(false) + "       10000 runs   6.00 seconds \n" +
                        consoleResults("O.K.  ", "       10010", "      600.00", "      1667",
                                       "        0.95") +
                        closing(false)),
                   r.out);
  // "L2 512 KB" is put together from the level and size files, and "6.1.0" is shortened to "Linux
  // 6.1". The build description goes through the program's own fitting function, as its text
  // differs from build to build. The tree has no clock rate, so that answer stays empty, like
  // those about the supplier and the person.
  const Answers answers = {"",
                           "Example CPU 9000",
                           "",
                           "L2 512 KB",
                           common::fitDetectedAnswer(BENCH_BUILD_DESCRIPTION),
                           "Linux 6.1",
                           "",
                           "",
                           " "};
  EXPECT_SAME_TEXT(crlf(record("3/2026", answers, "O.K.  ", "     10010", "      600.00",
                               "      1667", "        0.95")),
                   readFile(resultsPath()));
}

TEST_F(DhryProgram, AnswersAreCutAt79CharactersAndInputMayEndEarly) {
  const std::string exactly79 =
      "Model 79 chars:abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789";
  // These two checks guard the test's own texts: an edit that made one a character shorter would
  // no longer reach the limit.
  ASSERT_EQ(exactly79.size(), 79u);
  const std::string first79 = std::string(79, 'c');
  const std::string line100 = first79 + "|21 characters beyond";
  ASSERT_EQ(line100.size(), 100u);
  // Answer 3 in CR LF with format characters, answer 4 empty, answer 5 cut
  // short by the end of input; 6 to 9 are never answered.
  const std::string input = exactly79 + "\n" + line100 + "\n" + "100% & %s %n\r\n" + "\n" + "Jo";
  // The 21 characters beyond the limit must be dropped and not taken as the next answer, which
  // shows in answer 3 being the line with the percent signs. That line must also reach the file as
  // plain text, with %s and %n left as typed.
  RunResult r = runStepping({}, "@2026-03-05 10:00:00 i6", StdinMode::Text, input);
  expectCompleted(r);
  EXPECT_SAME_TEXT(crlf(title(true) + "       10000 runs   6.00 seconds \n" +
                        consoleResults("O.K.  ", "       10010", "      600.00", "      1667",
                                       "        0.95") +
                        kQuestions + closing(true)),
                   r.out);
  const Answers answers = {exactly79, first79, "100% & %s %n", "", "Jo", "", "", "", " "};
  EXPECT_SAME_TEXT(crlf(record("3/2026", answers, "O.K.  ", "     10010", "      600.00",
                               "      1667", "        0.95")),
                   readFile(resultsPath()));
}

// ---- Results file failures ----------------------------------------------------

TEST_F(DhryProgram, ResultsFileThatCannotBeOpenedEndsBeforeAnyPass) {
  // A directory in its place (root ignores permission bits, not this).
  ASSERT_EQ(mkdir(resultsPath().c_str(), 0755), 0);
  // With and without N the outcome is the same. The expected output has no title, so the file is
  // tried before anything else is printed.
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"N"}}) {
    SCOPED_TRACE(args.empty() ? "without N" : "with N");
    RunResult r = runStepping(args, "@2026-03-05 10:00:00 i6");
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitCode, 1);
    // The key wait happens (and returns at once without a keyboard) also with N.
    EXPECT_SAME_TEXT(crlf("Can not open Dhry.txt\n\nPress any key\n"), r.out);
    EXPECT_SAME_TEXT(crlf("Cannot open Dhry.txt: Is a directory\n"), r.err);
  }
  // The directory must still be there afterwards: the program may not remove or replace what it
  // could not open.
  struct stat st {};
  ASSERT_EQ(stat(resultsPath().c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(DhryProgram, WriteFailureIsReportedAndTheNoticeStillFollows) {
  // On Linux /dev/full opens normally but fails every write for lack of space. The run therefore
  // gets past the opening check, and the failure shows only when the record is written.
  ASSERT_EQ(symlink("/dev/full", resultsPath().c_str()), 0);
  RunResult r = runStepping({"N"}, "@2026-03-05 10:00:00 i6");
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.signal, 0);
  // The status is the only sign of the failure outside standard error: the console text is the
  // same as for a run that was saved.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_SAME_TEXT(crlf(title(false) + "       10000 runs   6.00 seconds \n" +
                        consoleResults("O.K.  ", "       10010", "      600.00", "      1667",
                                       "        0.95") +
                        closing(false)),
                   r.out);
  EXPECT_SAME_TEXT(
      crlf("The results of this run were not saved to Dhry.txt: No space left on device; "
                        "the file is left as it was\n"), r.err);
}

}  // namespace
