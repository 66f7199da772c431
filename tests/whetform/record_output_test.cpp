// SPDX-License-Identifier: MIT
// The record output layer: field editing by table, and the bytes that the
// console's carriage control and line-open state produce.

#include "whetform/record_output.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "tests/support/text_compare.h"

namespace {

using whetform::editF;
using whetform::editI;
using whetform::editText;
using whetform::RecordConsole;

struct FCase {
  float value;
  int w, d;
  const char* expected;
};

// Expected fields worked out on the exact decimal value of each single.
const FCase kFCases[] = {
    // Zero, and no zero before the point.
    {0.0f, 9, 3, "     .000"},
    {-0.0f, 9, 3, "     .000"},
    {0.44f, 11, 2, "        .44"},  // 0.4399999976...
    {0.549f, 4, 3, ".549"},
    {-0.5f, 5, 3, "-.500"},
    // Seven significant digits at most; further places are zeros.
    {-1.1247502565f, 24, 17, "    -1.12475000000000000"},
    {-1.1247502565f, 25, 17, "     -1.12475000000000000"},
    {12.0f, 24, 17, "    12.00000000000000000"},
    {12345.6789f, 10, 3, " 12345.680"},      // 12345.6787109375
    {1234.5678f, 10, 4, " 1234.5680"},       // 1234.5677490234375
    {0.99999994f, 11, 8, "  .99999990"},
    {9999999.0f, 12, 2, "  9999999.00"},
    {16777217.0f, 12, 1, "  16777220.0"},    // the single 16777216
    {100.0f, 7, 2, " 100.00"},
    // Ties away from zero on the exact digits, never on a rounded copy.
    {0.125f, 5, 2, "  .13"},
    {-0.125f, 5, 2, " -.13"},
    {0.0625f, 5, 3, " .063"},
    {0.625f, 5, 2, "  .63"},
    {0.145f, 5, 2, "  .14"},                 // 0.14499999582...
    {1.005f, 5, 2, " 1.00"},                 // 1.00499999523...
    {0.06f, 5, 1, "   .1"},
    {0.04f, 5, 1, "   .0"},
    {0.006f, 5, 1, "   .0"},                 // lead digit below the half place
    // d = 0: the point is always written; a lone zero only when no digit.
    {0.3f, 3, 0, " 0."},
    {0.49f, 2, 0, "0."},
    {0.5f, 3, 0, " 1."},
    {-0.5f, 3, 0, "-1."},
    {2.5f, 3, 0, " 3."},
    {-0.3f, 3, 0, "-0."},
    // A rounding that carries into a new digit, and the width after it.
    {9.9999995f, 6, 3, "10.000"},            // 9.99999904...
    {9.9999995f, 5, 3, "*****"},
    {0.99999994f, 6, 3, " 1.000"},
    {-0.99999994f, 5, 2, "-1.00"},
    {-9.9999995f, 8, 3, " -10.000"},
    {99999.99f, 9, 1, " 100000.0"},
    {99999.99f, 8, 1, "100000.0"},
    {99999.99f, 7, 1, "*******"},
    {0.96f, 3, 1, "1.0"},
    {0.96f, 2, 1, "**"},
    // Too wide: asterisks, never more than w characters.
    {123456.0f, 9, 3, "*********"},
    {123456.7f, 10, 3, "123456.700"},
    {99999.99f, 9, 3, "99999.990"},
    {999999.9f, 9, 3, "*********"},
    {-86399.5f, 9, 3, "*********"},
    {3.4028235e38f, 9, 3, "*********"},
    {std::numeric_limits<float>::infinity(), 9, 3, "*********"},
    {std::numeric_limits<float>::quiet_NaN(), 4, 1, "****"},
    // Tiny values, denormals included; negatives keep their sign.
    {1e-10f, 9, 3, "     .000"},
    {1e-45f, 9, 3, "     .000"},
    {-1e-10f, 9, 3, "    -.000"},
};

TEST(WhetformFieldEditing, FEditsTheExactDecimalValueOfTheSingle) {
  for (const FCase& c : kFCases) {
    EXPECT_EQ(editF(c.value, c.w, c.d), c.expected)
        << "F(" << c.w << "." << c.d << ") of " << double(c.value);
  }
}

TEST(WhetformFieldEditing, IRightAlignsAndFillsWithAsterisksWhenTooWide) {
  struct ICase {
    std::int32_t value;
    int w;
    const char* expected;
  };
  const ICase cases[] = {
      {3, 2, " 3"},           {1234567, 7, "1234567"},  {12345678, 7, "*******"},
      {-5, 3, " -5"},         {-100, 3, "***"},         {0, 1, "0"},
      {std::numeric_limits<std::int32_t>::min(), 11, "-2147483648"},
  };
  for (const ICase& c : cases) EXPECT_EQ(editI(c.value, c.w), c.expected) << c.value;
}

TEST(WhetformFieldEditing, TextIsExactlyItsWidth) {
  EXPECT_EQ(editText("abc", 5), "abc  ");
  EXPECT_EQ(editText("", 3), "   ");
  EXPECT_EQ(editText("Department of Computing, Example Univ.xy", 38),
            "Department of Computing, Example Univ.");
  EXPECT_EQ(whetform::blanks(4), "    ");
}

// A console whose bytes are collected for the test.
struct CapturedConsole {
  std::string bytes;
  RecordConsole console{[this](std::string_view b) { bytes.append(b); }};
};

TEST(WhetformConsoleRecords, ControlCharacterSelectsTheAdvance) {
  struct Case {
    bool lineOpen;
    const char* record;
    const char* expected;
  };
  const Case cases[] = {
      {false, " text", "text"},
      {true, " text", "\r\ntext"},
      {true, "Xtext", "\r\ntext"},  // any other character acts as a blank
      {false, "0text", "\r\ntext"},
      {true, "0text", "\r\n\r\ntext"},
      {false, "1text", "\r\n\f\b \rtext"},
      {true, "1text", "\r\n\f\b \rtext"},
      {false, "+text", "\rtext"},
      {true, "+text", "\rtext"},
      {false, "", ""},
      {true, "", "\r\n"},
  };
  for (const Case& c : cases) {
    CapturedConsole out;
    if (c.lineOpen) out.console.write({" "});
    out.bytes.clear();
    out.console.write({c.record});
    EXPECT_EQ(out.bytes, c.expected) << "record \"" << c.record << "\", line open " << c.lineOpen;
    EXPECT_TRUE(out.console.lineOpen());
  }
}

TEST(WhetformConsoleRecords, LeadingEmptyRecordLooksTheSameAfterAnOpenLineAndAfterAnAnswer) {
  CapturedConsole open;
  open.console.write({" before"});
  open.console.write({"", " Results are in file Whets.txt", ""});
  EXPECT_SAME_TEXT("before\r\n\r\nResults are in file Whets.txt\r\n", open.bytes);

  // After an answer the screen's cursor is already on a new line.
  CapturedConsole answered;
  answered.console.writePrompt(" Mail address      ");
  answered.console.answerRead();
  answered.console.write({"", " Results are in file Whets.txt", ""});
  EXPECT_SAME_TEXT("Mail address      \r\nResults are in file Whets.txt\r\n", answered.bytes);
}

TEST(WhetformConsoleRecords, PromptsAndAnswersShareTheirLine) {
  CapturedConsole out;
  out.console.write({" Enter datails in the boxes for filing with the results", ""});
  out.console.writePrompt(" PC Supplier/model ");
  out.console.answerRead();
  out.console.writePrompt(" CPU chip type     ");
  // No answer (end of input): the line stays open, the next prompt starts
  // a new one.
  out.console.writePrompt(" Clock MHz         ");
  EXPECT_SAME_TEXT(
      "Enter datails in the boxes for filing with the results\r\n\r\n"
      "PC Supplier/model CPU chip type     \r\nClock MHz         ",
      out.bytes);
}

TEST(WhetformConsoleRecords, FullWidthFirstFieldBecomesTheControlCharacter) {
  CapturedConsole out;
  out.console.write({" Calibrating Whetstone Benchmark"});
  out.console.write({editI(1234567, 7) + " passes used (x 100)", ""});
  EXPECT_SAME_TEXT("Calibrating Whetstone Benchmark\r\n\f\b \r234567 passes used (x 100)\r\n",
                   out.bytes);
}

TEST(WhetformConsoleRecords, StopEndsAnOpenLineFirst) {
  CapturedConsole open;
  open.console.write({"", " Cannot open results file", ""});
  open.console.stop();
  EXPECT_SAME_TEXT("\r\nCannot open results file\r\n\r\nStop - Program terminated.\r\n", open.bytes);

  CapturedConsole closed;
  closed.console.writePrompt(" Mail address      ");
  closed.console.answerRead();
  closed.console.stop();
  EXPECT_SAME_TEXT("Mail address      Stop - Program terminated.\r\n", closed.bytes);
}

TEST(WhetformFileRecords, EveryCharacterThenALineEnd) {
  std::string out;
  whetform::addFileRecords(out, {"", "  both ends  ", ""});
  EXPECT_EQ(out, "\n  both ends  \n\n");
}

}  // namespace
