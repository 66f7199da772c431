// SPDX-License-Identifier: MIT
// The whole screen output and the exit status of the real whetcompiled
// binary under fixed libfaketime schedules: the clock starts at a given
// moment and advances by a fixed step at every reading, so the module
// times, the path through the calibration table and every printed figure
// are fixed. The expected texts were worked out with an independent model
// of the program (expected_outputs.py: exact rational arithmetic rounded
// after every operation, the clock simulated from the schedule).

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "tests/support/pty_session.h"
#include "tests/support/run_program.h"
#include "tests/support/text_compare.h"

namespace {

// Runs the real program under a simulated clock and compares its whole output, error stream and
// exit status with fixed texts. Each Schedule pairs a clock setting with the results it must lead
// to, and the parameterised test runs them one by one with the output captured, in a work
// directory that must stay empty. A further test runs the first schedule on a pseudo-terminal,
// where clearing the screen writes a real sequence. screenBytes serves both, turning the readable
// expected text into the bytes for the given kind of output.
struct Schedule {
  // Becomes the last part of the test's name, so it has to be unique in the table and made of
  // letters, digits or underscores.
  const char* name;
  // The part after @ is the start moment and the number after i is the step in seconds for each
  // clock reading. Printed times therefore depend on how often the program reads the clock, not on
  // the speed of the machine; one reading more or less in the program shifts the figures that
  // follow.
  const char* fakeTime;
  // 0 when the program reaches its STOP line, 1 when a run-time error ends it.
  int exitCode;
  const char* screen;  // {CLS} marks a clear screen; lines end in "\n"
  // Empty means that nothing may appear on the error stream. This holds for the division by zero
  // too, whose message is part of the screen text; only the midnight schedule expects a warning
  // here.
  const char* err = "";
};

// GoogleTest finds this by argument type, so it has to stay in the namespace of Schedule. Without
// it a failure would show the parameter as raw bytes.
void PrintTo(const Schedule& schedule, std::ostream* os) { *os << schedule.name; }

// The screen as bytes: CR LF for every line end, and for {CLS} the
// clear-screen sequence, which only a terminal gets (clearSequence).
std::string screenBytes(const std::string& text, const std::string& clearSequence = "") {
  // The markers are replaced first and the line ends converted last, over the whole text. The
  // clear sequence contains no line feed, so the conversion leaves it alone.
  std::string out;
  // The loop header has no step because the two branches advance by different amounts, 5 for a
  // marker and 1 for any other character.
  for (size_t i = 0; i < text.size();) {
    // Near the end of the text compare takes just the characters that are left; these are shorter
    // than the marker and cannot match, so nothing is read past the end.
    if (text.compare(i, 5, "{CLS}") == 0) {
      out += clearSequence;
      i += 5;
    } else {
      out += text[i++];
    }
  }
  return testsupport::crlf(out);
}

// Answers whether the program left anything behind, by counting the directory entries other than
// the two that stand for the directory itself and its parent.
bool isEmptyDirectory(const std::string& path) {
  DIR* dir = opendir(path.c_str());
  // A directory that cannot be opened counts as not empty, so the check on written files fails
  // instead of passing unseen.
  if (!dir) return false;
  int entries = 0;
  while (dirent* e = readdir(dir)) {
    // The names are compared as strings, so hidden files, which also begin with a dot, are still
    // counted.
    if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") ++entries;
  }
  // Closing also frees the entries that readdir returned, so it comes after the last use of e.
  closedir(dir);
  return entries == 0;
}

// The first column of a calibration table is a fixed factor times the multiplier: N1 shows 12,
// then 144 at 12 and 336 at 28. The N3 result is 0.000 for an odd multiplier and 1.000 for an even
// one. A rating uses the final multiplier: N1 at 11 does 12 * 16 * 11 = 2112 operations, which in
// 2 s is 0.0011 million per second. SPEED is 0.1 times the growth of the multiplier over the
// growth of the total time: 0.1 * (196 - 12) / (10 - 11) = -18.4. A changed clock setting
// therefore alters nearly all the figures of its entry.
const Schedule kSchedules[] = {
    // Every module reads 2 s: the calibration ends at once with TT = 16; the
    // final run (LOOP = int(180 * (1 / 16)) = 11) also totals 16, and SPEED
    // divides by zero.
    // Multipliers: 1, 11.
    {"DivisionByZero", "@2026-03-05 10:00:00 i0.5", 1,
     R"({CLS}     COMPILED BASIC WHETSTONE BENCHMARK


     12           -1.132     2.000
     14           -1.130     2.000
     345           0.000     2.000
     210           6.000     2.000
     32            0.499     2.000
     899           1.000     2.000
     616          -1.130     2.000
     93            0.760     2.000

     TIME =  16 

{CLS}               COMPILED BASIC WHETSTONE BENCHMARK

                  Running time about 3 Minutes

     LOOP CONTENT                  MFLOPS      MOPS     SECONDS

     N1  FLOATING POINT            0.0011                   2
     N2  FLOATING POINT            0.0074                   2
     N3  IF THEN ELSE                        0.0057         2
     N4  FIXED POINT                         0.0173         2
     N5  SIN,COS,ATN,FL.PT.                  0.0046         2
     N6  FLOATING POINT            0.0297                   2
     N7  ASSIGNS                             0.0102         2
     N8  EXP,SQRT,LOG,FL.PT.                 0.0020         2



Division by zero at address 0000:0000

)"},
    // A minute turns inside the clock reading that starts N6 (-59 s), so the
    // first total is -50 (1 or less: LOOP = 12); the second run totals 11,
    // giving LOOP = int(180 * (12 / 11)) = 196 and a negative speed.
    // Multipliers: 1, 12, 196.
    {"TwelveThenEleven", "@2026-03-05 10:00:47 i0.405", 0,
     R"({CLS}     COMPILED BASIC WHETSTONE BENCHMARK


     12           -1.132     1.000
     14           -1.130     2.000
     345           0.000     1.000
     210           6.000     2.000
     32            0.499     1.000
     899           1.000   -59.000
     616          -1.130     1.000
     93            0.760     1.000

     TIME = -50 


     144          -1.122     2.000
     168          -1.097     1.000
     4140          1.000     2.000
     2520          6.000     1.000
     384           0.489     1.000
     10788         1.000     1.000
     7392         -1.097     1.000
     1116          0.848     2.000

     TIME =  11 

{CLS}               COMPILED BASIC WHETSTONE BENCHMARK

                  Running time about 3 Minutes

     LOOP CONTENT                  MFLOPS      MOPS     SECONDS

     N1  FLOATING POINT            0.0376                   1
     N2  FLOATING POINT            0.1317                   2
     N3  IF THEN ELSE                        0.2029         1
     N4  FIXED POINT                         0.6174         1
     N5  SIN,COS,ATN,FL.PT.                  0.1631         1
     N6  FLOATING POINT            1.0572                   1
     N7  ASSIGNS                             0.1811         2
     N8  EXP,SQRT,LOG,FL.PT.                 0.0729         1


     SPEED =  -18.4000 MILLION WHETSTONE INSTRUCTIONS PER SECOND


STOP at address 0000:0000

)"},
    // -54 (a minute mixed into a reading) scales 1 to 12; 5 s at 12 gives
    // int(2.4 * 12) = 28; 8 s at 28 gives int(1.5 * 28) + 1 = 43; 4 s ends the
    // calibration.
    // Multipliers: 1, 12, 28, 43, 1935.
    {"FiveThenEight", "@2026-03-05 10:00:50.60 i0.244", 0,
     R"({CLS}     COMPILED BASIC WHETSTONE BENCHMARK


     12           -1.132     0.000
     14           -1.130     1.000
     345           0.000     0.000
     210           6.000     1.000
     32            0.499     1.000
     899           1.000     1.000
     616          -1.130   -59.000
     93            0.760     1.000

     TIME = -54 


     144          -1.122     1.000
     168          -1.097     1.000
     4140          1.000     1.000
     2520          6.000     0.000
     384           0.489     1.000
     10788         1.000     0.000
     7392         -1.097     1.000
     1116          0.848     0.000

     TIME =  5 


     336          -1.107     1.000
     392          -1.051     1.000
     9660          1.000     1.000
     5880          6.000     1.000
     896           0.474     1.000
     25172         1.000     1.000
     17248        -1.051     1.000
     2604          0.925     1.000

     TIME =  8 


     516          -1.094     0.000
     602          -1.009     1.000
     14835         0.000     0.000
     9030          6.000     1.000
     1376          0.460     0.000
     38657         1.000     1.000
     26488        -1.009     0.000
     3999          0.962     1.000

     TIME =  4 

{CLS}               COMPILED BASIC WHETSTONE BENCHMARK

                  Running time about 3 Minutes

     LOOP CONTENT                  MFLOPS      MOPS     SECONDS

     N1  FLOATING POINT            0.3715                   1
     N2  FLOATING POINT            2.6006                   1
     N3  IF THEN ELSE                        2.0027         1
     N4  FIXED POINT                         6.0953         1
     N5  SIN,COS,ATN,FL.PT.                  1.6099         1
     N6  FLOATING POINT           10.4374                   1
     N7  ASSIGNS                             3.5759         1
     N8  EXP,SQRT,LOG,FL.PT.                 0.0000         0


     SPEED =   63.0667 MILLION WHETSTONE INSTRUCTIONS PER SECOND


STOP at address 0000:0000

)"},
    // -54 scales 1 to 12; 7 s at 12 gives int(1.7 * 12) + 1 = 21; 6 s ends the
    // calibration.
    // Multipliers: 1, 12, 21, 630.
    {"SevenAtTwelve", "@2026-03-05 10:00:50.90 i0.233", 0,
     R"({CLS}     COMPILED BASIC WHETSTONE BENCHMARK


     12           -1.132     1.000
     14           -1.130     1.000
     345           0.000     0.000
     210           6.000     1.000
     32            0.499     1.000
     899           1.000     1.000
     616          -1.130   -59.000
     93            0.760     0.000

     TIME = -54 


     144          -1.122     1.000
     168          -1.097     1.000
     4140          1.000     1.000
     2520          6.000     1.000
     384           0.489     0.000
     10788         1.000     1.000
     7392         -1.097     1.000
     1116          0.848     1.000

     TIME =  7 


     252          -1.114     1.000
     294          -1.071     0.000
     7245          0.000     1.000
     4410          6.000     1.000
     672           0.480     1.000
     18879         1.000     1.000
     12936        -1.071     0.000
     1953          0.897     1.000

     TIME =  6 

{CLS}               COMPILED BASIC WHETSTONE BENCHMARK

                  Running time about 3 Minutes

     LOOP CONTENT                  MFLOPS      MOPS     SECONDS

     N1  FLOATING POINT            0.1210                   1
     N2  FLOATING POINT            0.8467                   1
     N3  IF THEN ELSE                        0.6521         1
     N4  FIXED POINT                         0.0000         0
     N5  SIN,COS,ATN,FL.PT.                  0.5242         1
     N6  FLOATING POINT            3.3982                   1
     N7  ASSIGNS                             1.1642         1
     N8  EXP,SQRT,LOG,FL.PT.                 0.2344         1


     SPEED =   60.9000 MILLION WHETSTONE INSTRUCTIONS PER SECOND


STOP at address 0000:0000

)"},
    // 2 s scales 1 to 6, 7 s gives int(1.7 * 6) + 1 = 11, 3 s gives 44, and 4 s
    // ends the calibration.
    // Multipliers: 1, 6, 11, 44, 1980.
    {"TwoSevenThree", "@2026-03-05 10:00:00.45 i0.179", 0,
     R"({CLS}     COMPILED BASIC WHETSTONE BENCHMARK


     12           -1.132     1.000
     14           -1.130     0.000
     345           0.000     0.000
     210           6.000     0.000
     32            0.499     0.000
     899           1.000     0.000
     616          -1.130     0.000
     93            0.760     1.000

     TIME =  2 


     72           -1.128     1.000
     84           -1.115     1.000
     2070          1.000     1.000
     1260          6.000     1.000
     192           0.494     1.000
     5394          1.000     1.000
     3696         -1.115     1.000
     558           0.804     0.000

     TIME =  7 


     132          -1.123     0.000
     154          -1.100     0.000
     3795          0.000     0.000
     2310          6.000     0.000
     352           0.489     0.000
     9889          1.000     1.000
     6776         -1.100     1.000
     1023          0.842     1.000

     TIME =  3 


     528          -1.093     1.000
     616          -1.006     1.000
     15180         1.000     1.000
     9240          6.000     1.000
     1408          0.459     0.000
     39556         1.000     0.000
     27104        -1.006     0.000
     4092          0.963     0.000

     TIME =  4 

{CLS}               COMPILED BASIC WHETSTONE BENCHMARK

                  Running time about 3 Minutes

     LOOP CONTENT                  MFLOPS      MOPS     SECONDS

     N1  FLOATING POINT            0.0000                   0
     N2  FLOATING POINT            0.0000                   0
     N3  IF THEN ELSE                        2.0493         1
     N4  FIXED POINT                         6.2370         1
     N5  SIN,COS,ATN,FL.PT.                  1.6474         1
     N6  FLOATING POINT           10.6801                   1
     N7  ASSIGNS                             3.6590         1
     N8  EXP,SQRT,LOG,FL.PT.                 0.7366         1


     SPEED =   96.8000 MILLION WHETSTONE INSTRUCTIONS PER SECOND


STOP at address 0000:0000

)"},
    // Three runs of 9 s (factor 1.2: 2, 3, 4); midnight falls inside N1 of the
    // fourth run (-86398 s, too wide for its picture), which scales 4 to 48;
    // 10 s ends the calibration.
    // Multipliers: 1, 2, 3, 4, 48, 864.
    {"AcrossMidnight", "@2026-03-05 23:59:00.10 i0.405", 0,
     R"({CLS}     COMPILED BASIC WHETSTONE BENCHMARK


     12           -1.132     1.000
     14           -1.130     1.000
     345           0.000     1.000
     210           6.000     2.000
     32            0.499     1.000
     899           1.000     1.000
     616          -1.130     1.000
     93            0.760     1.000

     TIME =  9 


     24           -1.131     1.000
     28           -1.127     1.000
     690           1.000     2.000
     420           6.000     1.000
     64            0.498     1.000
     1798          1.000     1.000
     1232         -1.127     1.000
     186           0.769     1.000

     TIME =  9 


     36           -1.131     1.000
     42           -1.124     2.000
     1035          0.000     1.000
     630           6.000     1.000
     96            0.497     1.000
     2697          1.000     1.000
     1848         -1.124     1.000
     279           0.779     1.000

     TIME =  9 


     48           -1.130   %-86398.000
     56           -1.121     1.000
     1380          1.000     1.000
     840           6.000     1.000
     128           0.496     1.000
     3596          1.000     1.000
     2464         -1.121     1.000
     372           0.788     2.000

     TIME = -86390 


     576          -1.089     1.000
     672          -0.996     2.000
     16560         1.000     1.000
     10080         6.000     1.000
     1536          0.456     1.000
     43152         1.000     1.000
     29568        -0.996     2.000
     4464          0.970     1.000

     TIME =  10 

{CLS}               COMPILED BASIC WHETSTONE BENCHMARK

                  Running time about 3 Minutes

     LOOP CONTENT                  MFLOPS      MOPS     SECONDS

     N1  FLOATING POINT            0.0829                   2
     N2  FLOATING POINT            1.1612                   1
     N3  IF THEN ELSE                        0.8942         1
     N4  FIXED POINT                         2.7216         1
     N5  SIN,COS,ATN,FL.PT.                  0.7188         1
     N6  FLOATING POINT            2.3302                   2
     N7  ASSIGNS                             1.5967         1
     N8  EXP,SQRT,LOG,FL.PT.                 0.1607         2


     SPEED =   81.6000 MILLION WHETSTONE INSTRUCTIONS PER SECOND


STOP at address 0000:0000

)",
     "Warning: the clock went back during the run (midnight, or the clock was set back); the "
     "ratings include that\r\n"},
};

// Holds no state of its own; it only gives the test below its Schedule parameter.
class WhetcompiledRun : public ::testing::TestWithParam<Schedule> {};

// Starts the program once for the schedule, waits for its end and then checks the output, exit
// status, error stream and work directory in turn.
TEST_P(WhetcompiledRun, PrintsTheWholeScreenAndExitStatus) {
  const Schedule& schedule = GetParam();
  // The program gets a directory made for this run, so anything found in it afterwards was written
  // by the program.
  const std::string workDir = testsupport::makeTempDir("whetcompiled_");
  testsupport::RunOptions options;
  // Reading from the null device gives end of file at once, so the run cannot wait for a key or
  // take input meant for the test runner.
  options.stdinMode = testsupport::StdinMode::DevNull;
  options.fakeTime = schedule.fakeTime;
  options.workDir = workDir;
  // A limit for a run that hangs. It is unrelated to the printed times, which come from the
  // simulated clock, while the real work takes as long as the machine needs.
  options.timeoutSeconds = 120;
  const testsupport::RunResult result = testsupport::runProgram(WHETCOMPILED_PATH, options);

  // A run that timed out or was killed by a signal leaves partial output and no proper exit
  // status, so these two checks come first and end the test. The later ones use EXPECT: they are
  // all reported, and the removal at the end is still reached.
  ASSERT_FALSE(result.timedOut);
  ASSERT_EQ(result.signal, 0);
  // The output is captured and not shown on a terminal, so the markers are replaced by nothing.
  // The comparison includes the carriage returns and the blank lines.
  EXPECT_SAME_TEXT(screenBytes(schedule.screen), result.out);
  EXPECT_EQ(result.exitCode, schedule.exitCode);
  // Compared even when no text is expected, so a stray warning fails the test.
  EXPECT_EQ(result.err, schedule.err);
  // Has to come before removeTree, which takes the directory away.
  EXPECT_TRUE(isEmptyDirectory(workDir)) << "the program writes no file";
  testsupport::removeTree(workDir);
}

// On a terminal the same run clears the screen at the start and before the
// final run. The terminal adds a CR before each LF, so CRs are left out of
// the comparison.
TEST(WhetcompiledTerminal, ClearsTheScreenOnATerminal) {
  // Chosen by position, so a new entry placed first in the table would change what this test runs.
  // Start moment, screen text and exit status all come from the same entry and stay consistent.
  // The present first entry also takes the run-time error path to the terminal.
  const Schedule& schedule = kSchedules[0];
  const std::string workDir = testsupport::makeTempDir("whetcompiled_tty_");
  // The empty braces pass no arguments. The pseudo-terminal makes the program see a terminal as
  // its output, which is what switches the clear sequence on.
  testsupport::PtySession session(WHETCOMPILED_PATH, {}, schedule.fakeTime, workDir);
  // The wait, at most 60000 ms, comes before the screen and the exit code are read, since neither
  // is final while the program runs. If it fails, the test stops here.
  ASSERT_TRUE(session.waitExit(60000));
  // remove moves the kept characters to the front and erase cuts off what is left behind them. The
  // text is taken by value, so the caller's string is not changed.
  auto withoutCr = [](std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
  };
  // Both sides lose their CRs, since screenBytes adds them to the expected text as well. The
  // sequence erases the display and then moves the cursor to the top left corner; it must appear
  // at both markers, before the calibration and before the final run.
  EXPECT_SAME_TEXT(withoutCr(screenBytes(schedule.screen, "\x1b[2J\x1b[H")),
                   withoutCr(session.screen()));
  EXPECT_EQ(session.exitCode(), schedule.exitCode);
  testsupport::removeTree(workDir);
}

// Makes one test for each table entry, so a new schedule needs only a new entry, and a single one
// can be selected by name with a test filter.
INSTANTIATE_TEST_SUITE_P(WhetcompiledSchedules, WhetcompiledRun, ::testing::ValuesIn(kSchedules),
                         [](const ::testing::TestParamInfo<Schedule>& info) {
                           // Without this function the tests would be numbered by position, and
                           // their names would shift when an entry is inserted.
                           return std::string(info.param.name);
                         });

}  // namespace
