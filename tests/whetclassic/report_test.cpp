// SPDX-License-Identifier: MIT
// The report's fixed fields and records.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "whetclassic/report.h"

namespace whetclassic {
namespace {

TEST(WhetclassicReport, FixedFields) {
  struct Case {
    double value;
    int width, decimals;
    const char* text;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {0.5, 10, 6, "  0.500000"},
      {0.017279999, 10, 4, "    0.0173"},
      {4026.0793, 10, 4, " 4026.0793"},
      {0.0, 10, 4, "    0.0000"},
      {-0.0, 9, 5, "  0.00000"},      // a zero is not negative
      {-0.00001, 9, 5, " -0.00001"},
      {-2.5, 10, 6, " -2.500000"},
      // Halves round away from zero (0.03125 is exact in binary).
      {0.03125, 10, 4, "    0.0313"},
      {-0.03125, 10, 4, "   -0.0313"},
      {0.96875, 10, 4, "    0.9688"},
      {9.99996, 10, 4, "   10.0000"},  // the carry runs through every digit
      // Values that do not fit become asterisks, also after rounding up.
      {1000.0, 10, 6, "**********"},
      {999.9999996, 10, 6, "**********"},
      {-86399.25, 10, 6, "**********"},
      {99999.9999, 10, 4, "99999.9999"},
      {100000.0, 10, 4, "**********"},
      {nan, 10, 4, "**********"},
      {inf, 9, 5, "*********"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fixedField(c.value, c.width, c.decimals), c.text) << c.value;
}

TEST(WhetclassicReport, SpeedFieldGrowsInsteadOfOverflowing) {
  EXPECT_EQ(speedField(0.0f), "  0.00000");
  EXPECT_EQ(speedField(0.080000006f), "  0.08000");
  EXPECT_EQ(speedField(999.99994f), "999.99994");
  // 1000 MWIPS and more keep their five decimals.
  EXPECT_EQ(speedField(1932.3848876953125f), "1932.38489");
  EXPECT_EQ(speedField(123456.0f), "123456.00000");
  EXPECT_EQ(speedField(std::numeric_limits<float>::infinity()), "*********");
}

TEST(WhetclassicReport, RecordsDropTheirLeadingBlank) {
  EXPECT_EQ(recordText(""), "\n");
  EXPECT_EQ(recordText(" ABC"), "\nABC");
  EXPECT_EQ(moduleRecord(kReportLines[0], 450.4496f, 1.449219f),
            "        N1  FLOATING POINT        450.4496                1.449219");
  EXPECT_EQ(moduleRecord(kReportLines[7], 28.9433f, 43.699219f),
            "        N8  EXP,SQRT,ALOG,FL.PT.               28.9433   43.699219");
  EXPECT_EQ(speedRecord(0.0f),
            "       SPEED =   0.00000 MILLION WHETSTONE INSTRUCTIONS PER SECOND");
}

}  // namespace
}  // namespace whetclassic
