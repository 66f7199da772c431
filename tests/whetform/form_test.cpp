// SPDX-License-Identifier: MIT
// The Whets.txt record composed from a module table: its fixed lines, the
// two forms of a module line, and fields too narrow for their values.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/text_compare.h"
#include "whetform/form.h"
#include "whetform/record_output.h"
#include "whetform/report.h"
#include "whetform/run.h"

namespace {

// Writes straight into the shared module table, whose index starts at 1, so m is the N number. The
// memcpy reads sizeof e.label bytes whatever the literal's length, so labels are blank-padded; a
// shorter literal would be read past its end.
void setModule(int m, const char* label, float result, float seconds, float mflops, float mops) {
  whetform::ModuleResult& e = whetform::moduleResults[m];
  std::memcpy(e.label, label, sizeof e.label);
  e.result = result, e.seconds = seconds, e.mflops = mflops, e.mops = mops;
}

// The record is composed from globals, so the test sets all eight module rows, mwips and timeUsed
// itself; no timed run is needed and no value from another test can show through.
TEST(WhetformResultsRecord, FieldsStandInTheirColumnsAndTooWideOnesAreAsterisks) {
  constexpr float kMarker = whetform::kMflopsMarker;
  // N1's 123456.7 MFLOPS needs ten columns: asterisks in the module line,
  // in full in the spreadsheet line. N3's MOPS rate equals the marker, so
  // it is filed in the MFLOPS form. N4 spans midnight.
  setModule(1, "N1 floating point ", -1.1247502565f, 0.05f, 123456.7f, kMarker);
  // Results print at most seven significant digits and then zeros: this single is about
  // 1.12274754, so the field reads -1.12274800000000000.
  setModule(2, "N2 floating point ", -1.1227475f, 0.5f, 7.526f, kMarker);
  setModule(3, "N3 if then else   ", 1.0f, 0.5f, 0.0f, 99999.0f);
  // Crossing midnight takes 86400 s off a 0.7 s interval. Written with three decimals, -86399.300
  // needs ten characters, one more than the seconds field has.
  setModule(4, "N4 fixed point    ", 12.0f, -86399.3f, 0.0f, 0.0f);
  setModule(5, "N5 sin,cos etc.   ", 0.499074f, 0.5f, 0.0f, 4.659f);
  setModule(6, "N6 floating point ", 0.9999999f, 0.5f, 30.206f, kMarker);
  setModule(7, "N7 assignments    ", 3.0f, 0.5f, 0.0f, 10.349f);
  setModule(8, "N8 exp,sqrt etc.  ", 0.7509553f, 0.5f, 0.0f, 2.083f);
  whetform::mwips = 78.873f;
  whetform::timeUsed = 3.55f;

  whetform::Answers answers;
  // Answers count from 0 but their texts from 1, so a swapped line shows up in the record. Each is
  // padded to 38 characters.
  for (int q = 0; q < whetform::kQuestionCount; ++q)
    answers[std::size_t(q)] = whetform::editText("answer " + std::to_string(q + 1), 38);
  // Percent signs, a backslash and a quote must come out unchanged, which would fail if an answer
  // were ever used as a format string.
  answers[8] = "%s %n %d \\ \" typed as it is, 38 chars.";
  ASSERT_EQ(answers[8].size(), 38u);

  // The spreadsheet line takes the modules in the order N1, N2, N6, N5, N8, N4, N3, N7. Its
  // columns are ten wide, so 123456.700 fills its own and touches 78.873 before it.
  const std::string expected =
      "----------------- ----------------------------- --------- --------- --------- --------- "
      "--------- --------- --------- --------- ---------\n"
      "Single Precision  Fortran Whetstone Benchmark\n"
      "\n"
      "Month run         12/2026\n"
      "PC Supplier/model answer 1                              \n"
      "CPU chip type     answer 2                              \n"
      "Clock MHz         answer 3                              \n"
      "Cache size        answer 4                              \n"
      "Chipset/options   answer 5                              \n"
      "OS/DOS            answer 6                              \n"
      "Compiler          MS Fortran 5.1                        \n"
      "Options           DOS.exe F77 I/L80287 time and loop opt\n"
      "Run by            answer 7                              \n"
      "From              answer 8                              \n"
      "Mail address      %s %n %d \\ \" typed as it is, 38 chars.\n"
      "\n"
      "Loop content                   Result              MFLOPS      MOPS   Seconds\n"
      "\n"
      "N1 floating point      -1.12475000000000000     *********                .050\n"
      "N2 floating point      -1.12274800000000000         7.526                .500\n"
      "N3 if then else         1.00000000000000000          .000                .500\n"
      "N4 fixed point         12.00000000000000000                    .000 *********\n"
      "N5 sin,cos etc.          .49907400000000000                   4.659      .500\n"
      "N6 floating point        .99999990000000000        30.206                .500\n"
      "N7 assignments          3.00000000000000000                  10.349      .500\n"
      "N8 exp,sqrt etc.         .75095530000000000                   2.083      .500\n"
      "\n"
      "MWIPS                                              78.873               3.550\n"
      "\n"
      "Results  to  load  to  spreadsheet                  MWIPS   Mflops1   Mflops2   Mflops3   "
      "Cosmops   Expmops  Fixpmops    Ifmops    Eqmops\n"
      "Results  to  load  to  spreadsheet                 78.873123456.700     7.526    30.206     "
      "4.659     2.083      .000 99999.000    10.349\n"
      "\n";
  // Month and year are passed in, so the expected 12/2026 does not depend on the day the test
  // runs.
  EXPECT_SAME_TEXT(expected, whetform::composeResultsRecord(answers, 12, 2026));
}

}  // namespace
