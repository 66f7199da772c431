// SPDX-License-Identifier: MIT
// The screen's cursor: comma zones, wrapping, line ends, clear screen, and
// the print rules as the screen applies them.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "whetcompiled/mbf.h"
#include "whetcompiled/screen.h"

namespace {

using whetcompiled::Double;
using whetcompiled::Single;

Single single(double v) { return Single::fromHostDouble(v); }

std::string captured;
void capture(std::string_view bytes) { captured.append(bytes); }

class WhetcompiledScreen : public ::testing::Test {
 protected:
  void SetUp() override { captured.clear(); }
  whetcompiled::Screen screen{capture};
};

TEST_F(WhetcompiledScreen, CommaMovesToTheNextZoneOfFourteen) {
  screen.text("    ");
  screen.number(Double::fromInteger(12));
  screen.comma();  // from column 8 to 14
  screen.text("x");
  screen.lineEnd();
  screen.text("    ");
  screen.number(Double::fromInteger(12345678));
  screen.comma();  // at column 14 already: on to 28
  screen.text("y");
  screen.comma();  // 29 to 42
  screen.text("z");
  screen.lineEnd();
  screen.comma();  // 0 to 14
  screen.text("w");
  screen.lineEnd();
  EXPECT_EQ(captured, "     12       x\r\n" "     12345678 " + std::string(14, ' ') + "y" + std::string(13, ' ') +
                          "z\r\n" + std::string(14, ' ') + "w\r\n");
}

TEST_F(WhetcompiledScreen, WrapsAtTheScreenWidth) {
  screen.text(std::string(79, 'a'));
  screen.text("bc");  // b fills column 80, c starts the next line
  EXPECT_EQ(screen.column(), 1);
  screen.lineEnd();
  screen.text(std::string(80, 'd'));
  screen.lineEnd();  // a full line ends with one line end, no empty line
  screen.text(std::string(72, 'e'));
  screen.comma();  // no zone left on the line: a line end
  screen.text("f");
  screen.lineEnd();
  EXPECT_EQ(captured, std::string(79, 'a') + "b\r\nc\r\n" + std::string(80, 'd') + "\r\n" +
                          std::string(72, 'e') + "\r\nf\r\n");
}

TEST_F(WhetcompiledScreen, ClearScreenAndPictures) {
  screen.text("abc");
  screen.clear();
  EXPECT_EQ(screen.column(), 0);
  screen.text("     SPEED = ");
  screen.picture("####.####", single(81.6));
  screen.lineEnd();
  EXPECT_EQ(captured, "abc\x1b[2J\x1b[H     SPEED =   81.6000\r\n");
}

TEST_F(WhetcompiledScreen, ClearScreenWritesNoSequenceWhenNotATerminal) {
  screen.setTerminal(false);
  screen.text("abc");
  screen.lineEnd();
  screen.clear();
  screen.text("x");
  screen.lineEnd();
  EXPECT_EQ(captured, "abc\r\nx\r\n");
}

}  // namespace
