// SPDX-License-Identifier: MIT
// End-to-end runs of the real whetform binary with the clock driven by
// libfaketime. Either every clock read advances the time by a fixed step,
// or a replay file hands out one chosen timestamp per read (then the steps
// go on from the last one), so every time, rate and record is known
// exactly. The expected figures were worked out independently, with exact
// rational arithmetic rounded to extended and single precision as the
// program's arithmetic prescribes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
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

// In libfaketime's notation @ sets the time at which the clock starts and lets it run on from
// there, and i0.5 adds half a second per clock read. The 3/2026 in the expected records comes from
// this date, and a module timed by one start read and one end read takes exactly 0.5 s.
const char* const kHalfSecond = "@2026-03-05 10:00:00 i0.5";

// A scratch directory to run in, removed afterwards.
struct WorkDir {
  // Made when the object is constructed and deleted with it, so a test that returns early from a
  // failed ASSERT still cleans up. A copy would remove the same directory a second time, which is
  // why the helper below takes a reference.
  std::string path = testsupport::makeTempDir("whetform_");
  ~WorkDir() { testsupport::removeTree(path); }
  std::string file(const std::string& name) const { return path + "/" + name; }
};

// Starts the program in the test's directory, so that the Whets.txt it files can be read back
// through dir.file(). The extra environment carries the replay file for the clock or the made-up
// system root. Callers check timedOut first, because the exit code and output of a run that was
// cut short would only mislead.
RunResult runWhetform(const WorkDir& dir, const std::string& fakeTime, StdinMode mode,
                      const std::string& input, std::vector<std::string> extraEnv = {},
                      std::vector<std::string> args = {}) {
  RunOptions options;
  options.args = std::move(args);
  options.fakeTime = fakeTime;
  // The input text matters with StdinMode::Text; the calls that choose DevNull or Pipe pass an
  // empty string.
  options.stdinMode = mode;
  options.stdinText = input;
  options.workDir = dir.path;
  options.extraEnv = std::move(extraEnv);
  options.timeoutSeconds = 120;
  return testsupport::runProgram(WHETFORM_PATH, options);
}

// Binary mode keeps CR LF pairs and the replay file's raw bytes as given. The stream is a
// temporary, so it is flushed and closed at the end of the statement, before a program started
// afterwards can open the file. Earlier contents are replaced.
void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Hundredths of a second since midnight.
constexpr std::int64_t hundredths(int h, int m, int s, int hh = 0) {
  // The hours are widened to 64 bits first, so the whole sum is done in that width. For example
  // 18:30:00 gives ((18 * 60 + 30) * 60) * 100 = 6660000.
  return ((std::int64_t(h) * 60 + m) * 60 + s) * 100 + hh;
}

// The clock reads of runModules calls: for each module a start read and an
// end read `duration` hundredths later; the next module starts `gap`
// hundredths after that.
std::vector<std::int64_t> moduleReads(std::int64_t start,
                                      const std::vector<std::array<int, 8>>& runs, int gap) {
  // Eight modules with two reads each make 16 entries per run. Starting at 6660000 with a first
  // duration of 137, a second of 21 and a gap of 1, the list begins 6660000, 6660137, 6660138,
  // 6660159. With a gap of 0 a module's end and the next one's start are the same time, but they
  // still take two entries, since the replay is used up read by read.
  std::vector<std::int64_t> reads;
  std::int64_t t = start;
  for (const std::array<int, 8>& durations : runs) {
    for (int d : durations) {
      reads.push_back(t);
      t += d;
      reads.push_back(t);
      t += gap;
    }
  }
  return reads;
}

// libfaketime's replay file: one big-endian {seconds, nanoseconds} pair per
// clock read, here for times of day on 2026-03-05 (UTC).
void writeClockReplay(const std::string& path, const std::vector<std::int64_t>& reads) {
  std::tm day{};
  // tm_year counts from 1900 and tm_mon from 0, so 2 is March. The day is the one in kHalfSecond,
  // which keeps the expected month the same whether a read is replayed or stepped.
  day.tm_year = 2026 - 1900, day.tm_mon = 2, day.tm_mday = 5;
  // timegm takes the fields as UTC, so the replayed times do not shift with the time zone of the
  // machine that runs the test.
  const std::int64_t dayStart = timegm(&day);
  std::string bytes;
  auto put = [&bytes](std::uint64_t v) {
    // Sends the highest byte first whatever the byte order of the host: the shifts run 56, 48,
    // down to 0, giving eight bytes per value and 16 per clock read.
    for (int shift = 56; shift >= 0; shift -= 8) bytes += char((v >> shift) & 0xFF);
  };
  for (std::int64_t r : reads) {
    put(std::uint64_t(dayStart + r / 100));
    // A hundredth of a second is 10000000 ns, so a remainder of 37 becomes 370000000. The split
    // relies on reads that are not negative; a read of 8640000 or more simply falls on the next
    // day.
    put(std::uint64_t(r % 100) * 10000000u);
  }
  writeFile(path, bytes);
}

// --- Console texts ("\n" stands for CR LF) ---------------------------------

const std::string kReportHeading =
    "Fortran Whetstone Benchmark - Single Precision\n"
    "\n"
    "MS Fortran 5.1                        \n"
    "\n"
    "DOS.exe F77 I/L80287 time and loop opt\n"
    "\n"
    "Loop content                   Result                MFLOPS      MOPS   Seconds\n"
    "\n";
// Defined ahead of kReportHalfSecond, which ends with it. These strings are built at start-up in
// the order they stand in the file, so a text has to come after the pieces it joins.
const std::string kFormIntro =
    "\n"
    "Enter datails in the boxes for filing with the results\n"
    "\n";
// Nine answered prompts: each answer's Enter ends the line on the screen,
// so the bytes of the next prompt follow at once.
const std::string kPromptsAnswered =
    "PC Supplier/model CPU chip type     Clock MHz         Cache size        Chipset/options   "
    "OS/DOS            Your name         Where from        Mail address      \n";
// Shown when the record has been saved. The tests in which opening or writing the file fails spell
// out their own ending, without the first of these lines.
const std::string kClosing =
    "Results are in file Whets.txt\n"
    "\n"
    "Stop - Program terminated.\n";

// 0.5 s per clock read: every module takes 0.5 s (N1 0.05 s), so run 1
// already reaches 2 s and the timed run uses trunc(100 / 3.55) = 28 passes.
const std::string kReportHalfSecond =
    "Calibrating Whetstone Benchmark\n"
    "      3.55 Seconds     1 Passes (x 100)\n"
    "\n"
    "Whetstone Benchmark for  100.00 seconds duration\n"
    "\n"
    "    28 passes used (x 100)\n"
    "\n" +
    kReportHeading +
    "N1 floating point       -1.12475000000000000         10.752                .050\n"
    "N2 floating point       -1.12274800000000000          7.526                .500\n"
    "N3 if then else          1.00000000000000000                    5.796      .500\n"
    "N4 fixed point          12.00000000000000000                   17.640      .500\n"
    "N5 sin,cos etc.           .49907400000000000                    4.659      .500\n"
    "N6 floating point         .99999990000000000         30.206                .500\n"
    "N7 assignments           3.00000000000000000                   10.349      .500\n"
    "N8 exp,sqrt etc.          .75095530000000000                    2.083      .500\n"
    "\n"
    "MWIPS                                                78.873               3.550\n" +
    kFormIntro;

// --- Whets.txt texts --------------------------------------------------------

const std::string kRecordTitle =
    "----------------- ----------------------------- --------- --------- --------- --------- "
    "--------- --------- --------- --------- ---------\n"
    "Single Precision  Fortran Whetstone Benchmark\n"
    "\n";
// The same two texts as in the report heading, here behind labels. A label fills 18 columns and
// the text after it 38, like the answer lines around them.
const std::string kBuildLines =
    "Compiler          MS Fortran 5.1                        \n"
    "Options           DOS.exe F77 I/L80287 time and loop opt\n";
// The nine answers are split in the record: the first six stand before the compiler and options
// lines and the last three after them, which is why the blank forms are two constants.
const std::string kBlankAnswersBefore =
    "PC Supplier/model                                       \n"
    "CPU chip type                                           \n"
    "Clock MHz                                               \n"
    "Cache size                                              \n"
    "Chipset/options                                         \n"
    "OS/DOS                                                  \n";
// The record uses other labels than the form here: the answer to "Your name" is filed under "Run
// by" and the one to "Where from" under "From".
const std::string kBlankAnswersAfter =
    "Run by                                                  \n"
    "From                                                    \n"
    "Mail address                                            \n";
// The rate and time columns stand two places further left in the record than on the screen, so the
// screen tables cannot be reused for the file.
const std::string kTableHeading =
    "\n"
    "Loop content                   Result              MFLOPS      MOPS   Seconds\n"
    "\n";
// The columns do not follow the module order. After MWIPS come N1, N2 and N6 as Mflops1 to 3, then
// N5, N8, N4, N3 and N7. A changed rate in a table therefore has to be changed in a different
// position of the spreadsheet line.
const std::string kSpreadsheetHeading =
    "Results  to  load  to  spreadsheet                  MWIPS   Mflops1   Mflops2   Mflops3   "
    "Cosmops   Expmops  Fixpmops    Ifmops    Eqmops\n";

// The figures belong to 28 passes at 0.5 s per module. N1 counts a tenth of its measured time, so
// the total is 0.05 + 7 * 0.5 = 3.55 s, and MWIPS is 28 * 10 / 3.55 = 78.873.
const std::string kRecordTableHalfSecond =
    kTableHeading +
    "N1 floating point      -1.12475000000000000        10.752                .050\n"
    "N2 floating point      -1.12274800000000000         7.526                .500\n"
    "N3 if then else         1.00000000000000000                   5.796      .500\n"
    "N4 fixed point         12.00000000000000000                  17.640      .500\n"
    "N5 sin,cos etc.          .49907400000000000                   4.659      .500\n"
    "N6 floating point        .99999990000000000        30.206                .500\n"
    "N7 assignments          3.00000000000000000                  10.349      .500\n"
    "N8 exp,sqrt etc.         .75095530000000000                   2.083      .500\n"
    "\n"
    "MWIPS                                              78.873               3.550\n"
    "\n" +
    kSpreadsheetHeading +
    "Results  to  load  to  spreadsheet                 78.873    10.752     7.526    30.206     "
    "4.659     2.083    17.640     5.796    10.349\n"
    "\n";

// Covers the shortest calibration together with the form's treatment of answers: line ends are
// stripped, long answers cut and short ones padded to 38 columns.
TEST(WhetformRun, HalfSecondStepsEndCalibrationAtRunOneAndFileTheAnswers) {
  WorkDir dir;
  // Answer 3 ends in CR LF; answer 7 has exactly 38 characters, answer 8
  // has 40 and is cut to its first 38; answer 5 is empty.
  const std::string input =
      "Acme Computers 486DX2/66\n"
      "80486DX2\n"
      "66\r\n"
      "256 KB\n"
      "\n"
      "MS-DOS 6.22\n"
      "Alexandra Josephine Worthington-Smythe\n"
      "Department of Computing, Example Univ.xy\n"
      "someone@example.org\n";
  RunResult r = runWhetform(dir, kHalfSecond, StdinMode::Text, input);
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0);
  // The answers themselves are not in the captured output, since they come from a pipe or file and
  // not from a terminal that would echo them. The prompts therefore run together on one line.
  EXPECT_SAME_TEXT(crlf(kReportHalfSecond + kPromptsAnswered + kClosing), r.out);
  EXPECT_EQ(r.err, "");
  // The CR of answer 3 must not reach the file, or it would take one of the 38 columns. Answer 8
  // loses its last two characters, "xy", and answer 7 fits without a space to spare.
  EXPECT_SAME_TEXT(crlf(kRecordTitle +
                        "Month run          3/2026\n"
                        "PC Supplier/model Acme Computers 486DX2/66              \n"
                        "CPU chip type     80486DX2                              \n"
                        "Clock MHz         66                                    \n"
                        "Cache size        256 KB                                \n"
                        "Chipset/options                                         \n"
                        "OS/DOS            MS-DOS 6.22                           \n" +
                        kBuildLines +
                        "Run by            Alexandra Josephine Worthington-Smythe\n"
                        "From              Department of Computing, Example Univ.\n"
                        "Mail address      someone@example.org                   \n" +
                        kRecordTableHalfSecond),
                   readFile(dir.file("Whets.txt")));
}

// Without questions the form's introduction and prompts are left out, and
// the record is filed at once: blank answers with -n, the machine's own with
// --detect (each cut after a whole word to fit 38 characters, or padded).
TEST(WhetformRun, NoQuestionsAndDetectFileWithoutAsking) {
  // 12 characters and 40 nines make 52, too long for the 38 columns. The nines are one word that
  // does not fit, so the cut falls before them and leaves "Example CPU".
  const std::string longCpu = "Example CPU " + std::string(40, '9');
  // What the made-up files below should turn into: vendor and product joined by a space, 2400000
  // kHz as 2400 MHz, and 8192K at level 3 as "L3 8 MB". The chipset line depends on how the
  // program was built, so it is worked out with the same fitting function; adding 38 spaces and
  // keeping 38 characters pads it whatever its length.
  const std::string detected =
      std::string("PC Supplier/model Acme Rocket                           \n"
                  "CPU chip type     Example CPU                           \n"
                  "Clock MHz         2400                                  \n"
                  "Cache size        L3 8 MB                               \n") +
      "Chipset/options   " + (common::fitDetectedAnswer(BENCH_BUILD_DESCRIPTION) + std::string(38, ' ')).substr(0, 38) +
      "\n"
      "OS/DOS                                                  \n";
  // Drops the form's introduction by its length, which works because kReportHalfSecond ends with
  // exactly that text.
  const std::string report =
      kReportHalfSecond.substr(0, kReportHalfSecond.size() - kFormIntro.size());
  // Pairs an argument with the six answers expected ahead of the build lines. The short and long
  // spelling of the same option must give identical results.
  for (const auto& [arg, answers] : {std::pair<std::string, std::string>{"-n", kBlankAnswersBefore},
                                     {"--no-questions", kBlankAnswersBefore},
                                     {"--detect", detected}}) {
    SCOPED_TRACE(arg);
    // A fresh directory per argument, because records are appended: a shared Whets.txt would still
    // hold the record of the argument before.
    WorkDir dir;
    // The files are present for the two no-questions arguments as well, so their blank answers
    // show that machine details are left out even when they could be found.
    testsupport::writeFiles(dir.file("root"),
                            {{"sys/class/dmi/id/sys_vendor", "Acme\n"},
                             {"sys/class/dmi/id/product_name", "Rocket\n"},
                             {"proc/cpuinfo", "model name\t: " + longCpu + "\n"},
                             {"sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", "2400000\n"},
                             {"sys/devices/system/cpu/cpu0/cache/index3/level", "3\n"},
                             {"sys/devices/system/cpu/cpu0/cache/index3/size", "8192K\n"}});
    // stdin stays open: a prompt waiting for an answer would never end.
    RunResult r = runWhetform(dir, kHalfSecond, StdinMode::Pipe, "",
                              {"BENCH_SYSROOT=" + dir.file("root")}, {arg});
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_SAME_TEXT(crlf(report + "\n\n" + kClosing), r.out);
    EXPECT_EQ(r.err, "");
    // With --detect too, the name, place and mail address stay blank, as nothing about the person
    // is detected.
    EXPECT_SAME_TEXT(crlf(kRecordTitle + "Month run          3/2026\n" + answers + kBuildLines +
                          kBlankAnswersAfter + kRecordTableHalfSecond),
                     readFile(dir.file("Whets.txt")));
  }
}

// Pins the limit itself: a run of exactly 2 s counts as long enough. If it did not, a further
// calibration line with 5 passes would appear.
TEST(WhetformRun, RunOfExactlyTwoSecondsEndsTheCalibration) {
  WorkDir dir;
  // Run 1: N1 0 s, N2 to N7 0.25 s each, N8 0.5 s: exactly 2.00 s in
  // singles. The timed run then steps 0.5 s per read: trunc(100 / 2) = 50.
  const std::string replay = dir.file("clock.bin");
  // The 16 replayed reads cover run 1 only: 0 + 6 * 0.25 + 0.5 = 2.00 s. At 10:00:00 a single
  // holds the time of day in steps of 1/256 s, so quarter and half seconds are exact and the sum
  // lands on the limit without rounding.
  writeClockReplay(replay, moduleReads(hundredths(10, 0, 0), {{0, 25, 25, 25, 25, 25, 25, 50}}, 0));
  // No input at all: every answer is empty, and as no Enter ends a prompt's
  // line, each prompt stands on a line of its own.
  RunResult r = runWhetform(dir, kHalfSecond, StdinMode::DevNull, "",
                            {"FAKETIME_LOAD_FILE=" + replay});
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0);
  // The timed run has the same module times as under kReportHalfSecond but 50 passes in place of
  // 28, so the rates grow by 50 / 28: N1 goes from 10.752 to 19.200, and MWIPS is 50 * 10 / 3.55 =
  // 140.845.
  EXPECT_SAME_TEXT(
      crlf("Calibrating Whetstone Benchmark\n"
           "      2.00 Seconds     1 Passes (x 100)\n"
           "\n"
           "Whetstone Benchmark for  100.00 seconds duration\n"
           "\n"
           "    50 passes used (x 100)\n"
           "\n" +
           kReportHeading +
           "N1 floating point       -1.12475000000000000         19.200                .050\n"
           "N2 floating point       -1.12274800000000000         13.440                .500\n"
           "N3 if then else          1.00000000000000000                   10.350      .500\n"
           "N4 fixed point          12.00000000000000000                   31.500      .500\n"
           "N5 sin,cos etc.           .49907400000000000                    8.320      .500\n"
           "N6 floating point         .99999990000000000         53.940                .500\n"
           "N7 assignments           3.00000000000000000                   18.480      .500\n"
           "N8 exp,sqrt etc.          .75095530000000000                    3.720      .500\n"
           "\n"
           "MWIPS                                               140.845               3.550\n" +
           kFormIntro +
           "PC Supplier/model \n"
           "CPU chip type     \n"
           "Clock MHz         \n"
           "Cache size        \n"
           "Chipset/options   \n"
           "OS/DOS            \n"
           "Your name         \n"
           "Where from        \n"
           "Mail address      \n"
           "\n" +
           kClosing),
      r.out);
  // Empty input does not stop the filing: the record is complete, with nine blank answers, and its
  // spreadsheet line repeats the rates of the table.
  EXPECT_SAME_TEXT(
      crlf(kRecordTitle + "Month run          3/2026\n" + kBlankAnswersBefore + kBuildLines +
           kBlankAnswersAfter + kTableHeading +
           "N1 floating point      -1.12475000000000000        19.200                .050\n"
           "N2 floating point      -1.12274800000000000        13.440                .500\n"
           "N3 if then else         1.00000000000000000                  10.350      .500\n"
           "N4 fixed point         12.00000000000000000                  31.500      .500\n"
           "N5 sin,cos etc.          .49907400000000000                   8.320      .500\n"
           "N6 floating point        .99999990000000000        53.940                .500\n"
           "N7 assignments          3.00000000000000000                  18.480      .500\n"
           "N8 exp,sqrt etc.         .75095530000000000                   3.720      .500\n"
           "\n"
           "MWIPS                                             140.845               3.550\n"
           "\n" +
           kSpreadsheetHeading +
           "Results  to  load  to  spreadsheet                140.845    19.200    13.440    53.940     "
           "8.320     3.720    31.500    10.350    18.480\n"
           "\n"),
      readFile(dir.file("Whets.txt")));
}

// Follows the growth of the pass count from 1 to 5 to 25 while runs stay short, and the rounding
// of late times of day, which would not show with the half-second steps.
TEST(WhetformRun, CalibrationEndsAtRunThreeWithTimesOfDayAsSingles) {
  WorkDir dir;
  // From 18:30:00 the time of day is a single held to 1/128 s, so module
  // times of whole hundredths come out quantised (4.117 s is 4.116 s).
  // Runs 1 and 2 stay below 2 s; run 3 (25 passes) takes 75.20 s, so the
  // timed run uses trunc(2500 / 75.2) = 33 passes.
  const std::string replay = dir.file("clock.bin");
  // Three calibration runs and the timed run, a row each, 64 reads together. In row three N1
  // counts a tenth of 30.93 s, so the total is 3.093 + 72.11 = 75.203 s, shown as 75.20. A change
  // in the number of runs or of clock reads per module would shift the later times onto the wrong
  // module.
  writeClockReplay(replay, moduleReads(hundredths(18, 30, 0),
                                       {{137, 21, 18, 23, 29, 17, 14, 26},
                                        {151, 24, 19, 27, 31, 16, 15, 28},
                                        {3093, 907, 1111, 853, 1249, 733, 977, 1381},
                                        {4117, 1009, 1213, 811, 1597, 701, 919, 1433}},
                                       1));
  // Enter at every prompt.
  RunResult r = runWhetform(dir, kHalfSecond, StdinMode::Text, std::string(9, '\n'),
                            {"FAKETIME_LOAD_FILE=" + replay});
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0);
  // The quantised times show in the results: the first row adds up to 1.617 s on paper but is
  // reported as 1.63, and the timed run's 80.947 s as 80.952. MWIPS is 33 * 10 / 80.952 = 4.076.
  EXPECT_SAME_TEXT(
      crlf("Calibrating Whetstone Benchmark\n"
           "      1.63 Seconds     1 Passes (x 100)\n"
           "      1.74 Seconds     5 Passes (x 100)\n"
           "     75.20 Seconds    25 Passes (x 100)\n"
           "\n"
           "Whetstone Benchmark for  100.00 seconds duration\n"
           "\n"
           "    33 passes used (x 100)\n"
           "\n" +
           kReportHeading +
           "N1 floating point       -1.12475000000000000           .154               4.116\n"
           "N2 floating point       -1.12274800000000000           .440              10.086\n"
           "N3 if then else          1.00000000000000000                     .282    12.125\n"
           "N4 fixed point          12.00000000000000000                    1.281     8.117\n"
           "N5 sin,cos etc.           .49907400000000000                     .172    15.969\n"
           "N6 floating point         .99999990000000000          2.537               7.016\n"
           "N7 assignments           3.00000000000000000                     .664     9.188\n"
           "N8 exp,sqrt etc.          .75095530000000000                     .086    14.336\n"
           "\n"
           "MWIPS                                                 4.076              80.952\n" +
           kFormIntro + kPromptsAnswered + kClosing),
      r.out);
  EXPECT_SAME_TEXT(
      crlf(kRecordTitle + "Month run          3/2026\n" + kBlankAnswersBefore + kBuildLines +
           kBlankAnswersAfter + kTableHeading +
           "N1 floating point      -1.12475000000000000          .154               4.116\n"
           "N2 floating point      -1.12274800000000000          .440              10.086\n"
           "N3 if then else         1.00000000000000000                    .282    12.125\n"
           "N4 fixed point         12.00000000000000000                   1.281     8.117\n"
           "N5 sin,cos etc.          .49907400000000000                    .172    15.969\n"
           "N6 floating point        .99999990000000000         2.537               7.016\n"
           "N7 assignments          3.00000000000000000                    .664     9.188\n"
           "N8 exp,sqrt etc.         .75095530000000000                    .086    14.336\n"
           "\n"
           "MWIPS                                               4.076              80.952\n"
           "\n" +
           kSpreadsheetHeading +
           "Results  to  load  to  spreadsheet                  4.076      .154      .440     2.537      "
           ".172      .086     1.281      .282      .664\n"
           "\n"),
      readFile(dir.file("Whets.txt")));
}

// The time of day falls back to zero at midnight, so one module gets a negative time. The run must
// still finish, print its tables and file the record with status 0.
TEST(WhetformRun, RunAcrossMidnight) {
  WorkDir dir;
  // 0.7 s per read from 23:59:44: run 1 takes 4.98 s (20 passes), and the
  // timed N4 starts at 23:59:59.4 and ends at 00:00:00.1: its time is about
  // -86399.3 s (too wide for its field), its rate 0, and the total drops
  // below zero, which rates 0 MWIPS. The date is read on 1 April.
  std::string input;
  for (int q = 0; q < 9; ++q) input += "Night shift\n";
  // Calibration uses 16 reads, 11.2 s, so the timed run starts at 23:59:55.2. N4's start is its
  // seventh read, 4.2 s later at 23:59:59.4, and the next read is past midnight. Another start
  // time or step would move the change of day to a different module or between two modules.
  RunResult r = runWhetform(dir, "@2026-03-31 23:59:44 i0.7", StdinMode::Text, input);
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0);
  // This late in the day a single holds steps of 1/128 s, so a nominal 0.7 s comes out as 89/128 =
  // .695 or 90/128 = .703. The asterisks fill the nine columns of a time field whose number does
  // not fit.
  EXPECT_SAME_TEXT(
      crlf("Calibrating Whetstone Benchmark\n"
           "      4.98 Seconds     1 Passes (x 100)\n"
           "\n"
           "Whetstone Benchmark for  100.00 seconds duration\n"
           "\n"
           "    20 passes used (x 100)\n"
           "\n" +
           kReportHeading +
           "N1 floating point       -1.12475000000000000          5.523                .070\n"
           "N2 floating point       -1.12274800000000000          3.866                .695\n"
           "N3 if then else          1.00000000000000000                    2.944      .703\n"
           "N4 fixed point          12.00000000000000000                     .000 *********\n"
           "N5 sin,cos etc.           .49907400000000000                    2.377      .700\n"
           "N6 floating point         .99999990000000000         15.411                .700\n"
           "N7 assignments           3.00000000000000000                    5.280      .700\n"
           "N8 exp,sqrt etc.          .75095530000000000                    1.063      .700\n"
           "\n"
           "MWIPS                                                  .000           *********\n" +
           kFormIntro + kPromptsAnswered + kClosing),
      r.out);
  // The 11 characters of the answer and 27 spaces fill the 38 columns.
  const std::string answer = "Night shift                           \n";
  // Month 4 shows that the date is taken after the timed run and not at the start, which was still
  // in March. N4's zero rate also appears in the spreadsheet line, in the seventh figure.
  EXPECT_SAME_TEXT(
      crlf(kRecordTitle + "Month run          4/2026\n" + "PC Supplier/model " + answer +
           "CPU chip type     " + answer + "Clock MHz         " + answer + "Cache size        " +
           answer + "Chipset/options   " + answer + "OS/DOS            " + answer + kBuildLines +
           "Run by            " + answer + "From              " + answer + "Mail address      " +
           answer + kTableHeading +
           "N1 floating point      -1.12475000000000000         5.523                .070\n"
           "N2 floating point      -1.12274800000000000         3.866                .695\n"
           "N3 if then else         1.00000000000000000                   2.944      .703\n"
           "N4 fixed point         12.00000000000000000                    .000 *********\n"
           "N5 sin,cos etc.          .49907400000000000                   2.377      .700\n"
           "N6 floating point        .99999990000000000        15.411                .700\n"
           "N7 assignments          3.00000000000000000                   5.280      .700\n"
           "N8 exp,sqrt etc.         .75095530000000000                   1.063      .700\n"
           "\n"
           "MWIPS                                                .000           *********\n"
           "\n" +
           kSpreadsheetHeading +
           "Results  to  load  to  spreadsheet                   .000     5.523     3.866    15.411     "
           "2.377     1.063      .000     2.944     5.280\n"
           "\n"),
      readFile(dir.file("Whets.txt")));
}

TEST(WhetformForm, EndOfInputLeavesTheRemainingAnswersEmptyAndFilesTheRecord) {
  WorkDir dir;
  // The second answer has no line end; then the input ends. The prompts
  // that get no answer keep their line open, so each later one starts a
  // new line.
  RunResult r = runWhetform(dir, kHalfSecond, StdinMode::Text, "Dell Dimension\nPentium");
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0);
  // "Pentium" counts as an answer although no line end follows it, so the third prompt comes
  // straight after the second. From there on no answer arrives, and the next prompt begins a new
  // line.
  EXPECT_SAME_TEXT(crlf(kReportHalfSecond +
                        "PC Supplier/model CPU chip type     Clock MHz         \n"
                        "Cache size        \n"
                        "Chipset/options   \n"
                        "OS/DOS            \n"
                        "Your name         \n"
                        "Where from        \n"
                        "Mail address      \n"
                        "\n" +
                        kClosing),
                   r.out);
  EXPECT_SAME_TEXT(crlf(kRecordTitle +
                        "Month run          3/2026\n"
                        "PC Supplier/model Dell Dimension                        \n"
                        "CPU chip type     Pentium                               \n"
                        "Clock MHz                                               \n"
                        "Cache size                                              \n"
                        "Chipset/options                                         \n"
                        "OS/DOS                                                  \n" +
                        kBuildLines + kBlankAnswersAfter + kRecordTableHalfSecond),
                   readFile(dir.file("Whets.txt")));
}

// Records must be added at the end of the file, leaving what is there untouched, even when it was
// written in another program's layout.
TEST(WhetformResultsFile, RecordsFollowAnExistingWhetcalRecordRunAfterRun) {
  WorkDir dir;
  const std::string whetcalRecord = crlf(
      "----------------- ----------------------------- --------- --------- --------- --------- "
      "--------- --------- --------- --------- ---------\n"
      "Whetstone Single  Precision Benchmark in C/C++\n"
      "\n"
      "Month run         3/2026\n"
      "PC model          Earlier machine\n"
      "CPU               \n"
      "\n"
      "MWIPS                                              78.873               3.550\n"
      "\n");
  writeFile(dir.file("Whets.txt"), whetcalRecord);
  // One answer and eight empty lines, nine in all, so that none of the prompts meets the end of
  // the input.
  const std::string input = "Second machine\n" + std::string(8, '\n');
  const std::string record = crlf(kRecordTitle + "Month run          3/2026\n" +
                                  "PC Supplier/model Second machine                        \n"
                                  "CPU chip type                                           \n"
                                  "Clock MHz                                               \n"
                                  "Cache size                                              \n"
                                  "Chipset/options                                         \n"
                                  "OS/DOS                                                  \n" +
                                  kBuildLines + kBlankAnswersAfter + kRecordTableHalfSecond);
  // Clock and input are the same in both rounds, so the two records are identical and one expected
  // text serves for both. The directory is kept between the rounds on purpose.
  for (int run = 1; run <= 2; ++run) {
    RunResult r = runWhetform(dir, kHalfSecond, StdinMode::Text, input);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << "run " << run;
    EXPECT_SAME_TEXT(crlf(kReportHalfSecond + kPromptsAnswered + kClosing), r.out);
  }
  // Comparing the whole file also catches a separator added between records or an earlier record
  // that was rewritten.
  EXPECT_SAME_TEXT(whetcalRecord + record + record, readFile(dir.file("Whets.txt")));
}

TEST(WhetformResultsFile, ThatCannotBeOpenedEndsBeforeAnyWorkWithStatusOne) {
  WorkDir dir;
  // A directory of that name makes opening for writing fail whoever runs the test; a file without
  // write permission would not stop root.
  ASSERT_EQ(mkdir(dir.file("Whets.txt").c_str(), 0755), 0);
  RunResult r = runWhetform(dir, kHalfSecond, StdinMode::Text, "unused\n");
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 1);
  // No calibration heading comes first, which shows that the file is opened before any timing
  // starts. A user thus learns of the problem without waiting for a run whose results could not be
  // kept.
  EXPECT_SAME_TEXT(crlf("\nCannot open results file\n\nStop - Program terminated.\n"), r.out);
  EXPECT_SAME_TEXT(crlf("Cannot open Whets.txt: Is a directory\n"), r.err);
}

TEST(WhetformResultsFile, RecordThatCannotBeWrittenIsReportedWithStatusOne) {
  WorkDir dir;
  // /dev/full can be opened for writing, but writes to it fail with "No space left on device". The
  // program therefore gets past the opening check and through the whole run before saving fails.
  ASSERT_EQ(symlink("/dev/full", dir.file("Whets.txt").c_str()), 0);
  RunResult r = runWhetform(dir, kHalfSecond, StdinMode::Text, std::string(9, '\n'));
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 1);
  // No "Results are in file Whets.txt": the stop follows the last prompt.
  EXPECT_SAME_TEXT(crlf(kReportHalfSecond + kPromptsAnswered.substr(0, kPromptsAnswered.size() - 1) +
                        "Stop - Program terminated.\n"),
                   r.out);
  // The reason and the promise about the file go to the error output, while the report on the
  // standard output simply ends.
  EXPECT_SAME_TEXT(crlf("The results of this run were not saved to Whets.txt: No space left on device; "
                        "the file is left as it was\n"),
                   r.err);
}

// The form is answered through a pipe that stays open, so the program
// waits at the third prompt; it is killed there.
TEST(WhetformResultsFile, RunKilledDuringTheFormAddsNothing) {
  WorkDir dir;
  const std::string earlier = crlf("an earlier record\n");
  writeFile(dir.file("Whets.txt"), earlier);
  // The child's output goes to a file so that the parent can read it again and again while the
  // child is still running.
  const std::string outPath = dir.file("stdout");

  int toChild[2];
  ASSERT_EQ(pipe(toChild), 0);
  // Put together before the fork, so the child has little left to do between fork and exec, where
  // only simple calls are sound if the parent has other threads.
  const testsupport::ChildCommand command = testsupport::childCommand(WHETFORM_PATH, {}, kHalfSecond);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(toChild[0], STDIN_FILENO);
    close(toChild[0]);
    // A write end left open in the child would keep its own input from ever reaching the end, even
    // after the parent closed its copy.
    close(toChild[1]);
    // Opened before the change of directory, so the path means the same to the child as to the
    // parent.
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, STDOUT_FILENO);
    // _exit skips the exit handlers and buffered output that the child inherited from the test
    // program, which would otherwise run or appear twice.
    if (chdir(dir.path.c_str()) != 0) _exit(126);
    setsid();
    testsupport::execChild(command);
  }
  close(toChild[0]);
  const std::string answers = "Acme\nIntel\n";
  // Eleven bytes fit easily into an empty pipe, so the write neither blocks nor stops halfway. The
  // write end stays open afterwards, which keeps the third prompt waiting.
  ASSERT_EQ(write(toChild[1], answers.data(), answers.size()), ssize_t(answers.size()));

  // Wait until the third prompt is shown: the first two answers are read.
  const std::string thirdPrompt = "Clock MHz         ";
  // The time limit keeps a program that never reaches the prompt from hanging the test; the steady
  // clock is not moved by changes of the system time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool waiting = false;
  while (!waiting && std::chrono::steady_clock::now() < deadline) {
    // The file is read afresh in each round. The label with its padding is the prompt as printed,
    // so finding it means the form has got as far as the third question.
    waiting = readFile(outPath).find(thirdPrompt) != std::string::npos;
    if (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Sent whether or not the prompt appeared, so that the child does not outlive the test. SIGKILL
  // cannot be caught, so the program gets no chance to save or tidy up.
  kill(pid, SIGKILL);
  int status = 0;
  // Waiting for the child leaves no zombie and makes sure that it has ended before Whets.txt is
  // examined.
  waitpid(pid, &status, 0);
  // Closed only after the kill: an end of input would let the form finish with empty answers and
  // file the very record that must not appear.
  close(toChild[1]);
  testsupport::removeStaleFaketimeSegments();

  // Checked after the clean-up, because a failed ASSERT leaves the test at once. Without this
  // check an unchanged file would prove nothing, as the program might never have come to the form.
  ASSERT_TRUE(waiting) << "the third prompt never appeared";
  // An exact match rules out a partial record too, so nothing of it may be written while questions
  // are still open.
  EXPECT_SAME_TEXT(earlier, readFile(dir.file("Whets.txt")));
}

}  // namespace
