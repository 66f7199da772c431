// SPDX-License-Identifier: MIT
// The print rules: numbers without a picture, the pictures with their
// rounding, minus sign, leading 0 and % overflow form.

#include <gtest/gtest.h>

#include <string>

#include "whetcompiled/mbf.h"
#include "whetcompiled/print_format.h"

namespace {

using whetcompiled::Double;
using whetcompiled::exactValue;
using whetcompiled::Single;

Single single(double v) { return Single::fromHostDouble(v); }

TEST(WhetcompiledPrint, NumbersWithoutAPicture) {
  struct Case {
    Double value;
    const char* text;
  };
  const Case cases[] = {
      {Double::fromInteger(16), " 16 "},
      {Double::fromInteger(0), " 0 "},
      {Double::fromInteger(-50), "-50 "},
      {Double::fromInteger(-86390), "-86390 "},
      {Double::fromInteger(899LL * 2600000), " 2337400000 "},
      // All the digits, never an exponent form.
      {Double::fromInteger(std::int64_t(1) << 62) * Double::fromInteger(std::int64_t(1) << 62),
       " 21267647932558653966460912964485513216 "},
  };
  for (const Case& c : cases) EXPECT_EQ(whetcompiled::plainNumberText(exactValue(c.value)), c.text);
}

TEST(WhetcompiledPrint, Pictures) {
  struct Case {
    const char* picture;
    double value;  // a single exactly
    const char* text;
  };
  const Case cases[] = {
      {"   ###.###", 2.0, "     2.000"},
      {"   ###.###", -1.125, "    -1.125"},
      {"   ###.###", 0.5, "     0.500"},   // a 0 before the point
      {"   ###.###", 0.0, "     0.000"},
      {"   ###.###", 0.0625, "     0.063"},  // an exact half rounds away from zero
      {"   ###.###", -0.0625, "    -0.063"},
      {"   ###.###", 0.06201171875, "     0.062"},
      {"   ###.###", -0.0001220703125, "    -0.000"},  // the minus sign stays
      {"   ###.###", -59.0, "   -59.000"},  // the field is full
      {"   ###.###", 999.9995, "   %1000.000"},  // rounding overflows the field
      {"   ###.###", -123.5, "   %-123.500"},
      {"   ###.###", -86398.0, "   %-86398.000"},
      {"  ###.####", 0.0376, "    0.0376"},
      {"  ###.####", 1.03125, "    1.0313"},
      {"  ###.####", 999.99993896484375, "  999.9999"},
      {"  ###.####", 1234.5, "  %1234.5000"},
      {"    ######", 2.0, "         2"},
      {"    ######", -5.0, "        -5"},
      {"    ######", 2.5, "         3"},  // a whole number: halves away from zero
      {"    ######", 1234567.0, "    %1234567"},
      {"####.####", -18.4, " -18.4000"},
      {"####.####", 1460.25, "1460.2500"},
      {"####.####", 12345.5, "%12345.5000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(whetcompiled::pictureText(c.picture, exactValue(single(c.value))), c.text)
        << c.picture << " " << c.value;
  }
  // Huge and tiny values.
  EXPECT_EQ(whetcompiled::pictureText("####.####", exactValue(Single{0xFF7FFFFF})),
            "%170141173319264429905852091742258462720.0000");
  EXPECT_EQ(whetcompiled::pictureText("####.####", exactValue(Single{0x01000000})), "   0.0000");
}

}  // namespace
