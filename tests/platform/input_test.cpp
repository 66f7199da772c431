// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/input.h"

namespace {

struct LineCase {
  const char* name;
  std::string input;
  std::size_t maxChars;
  std::vector<std::string> lines;  // the reads that get a line, in order
  platform::CarriageReturn cr = platform::CarriageReturn::Dropped;
};

TEST(PlatformLineReader, ReadsLinesAsText) {
  // In the case of the discard without end, 79 x are kept and kMaxDiscardedPerLine y dropped,
  // which ends the line; of the 100 y left, 79 make the next line and 21 are dropped up to the LF.
  // With CRs the bound is reached on the last CR, so b starts a new line.
  const LineCase cases[] = {
      {"CR dropped, LF ends", "abc\r\ndef\n", 79, {"abc", "def"}},
      {"empty line", "\n\nx\n", 79, {"", "", "x"}},
      {"last line without line end", "one\ntwo", 79, {"one", "two"}},
      {"Ctrl-Z ends the input for good", "ab\x1A" "cd\nef\n", 79, {"ab"}},
      {"Ctrl-Z at a line start", "ab\n\x1A" "cd\n", 79, {"ab"}},
      {"rest of an overlong line discarded", std::string(100, 'x') + "\nnext\n", 79,
       {std::string(79, 'x'), "next"}},
      {"CR without LF stays one line", "a\rb\rc\n", 79, {"abc"}},
      {"NUL and other bytes kept", std::string("a\0b\t\xC3\xA9%s\n", 9), 79,
       {std::string("a\0b\t\xC3\xA9%s", 8)}},
      {"a discard without end stops after its bound",
       std::string(79, 'x') + std::string(platform::kMaxDiscardedPerLine + 100, 'y') + "\nz\n", 79,
       {std::string(79, 'x'), std::string(79, 'y'), "z"}},
      {"CRs dropped count to the bound", "a" + std::string(platform::kMaxDiscardedPerLine, '\r') + "b\n",
       79, {"a", "b"}},
      {"CR ends the line; an LF right after it is the same line end", "A\rB\rC\r\nD\r\rE\n\n", 38,
       {"A", "B", "C", "D", "", "E", ""}, platform::CarriageReturn::EndsLine},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string data = c.input;
    // fmemopen takes a non-const buffer, hence the copy in data; its size is passed, so a NUL does
    // not cut the input short.
    FILE* f = fmemopen(&data[0], data.size(), "rb");
    ASSERT_NE(f, nullptr);
    platform::LineReader reader(f);
    for (const std::string& expected : c.lines) {
      platform::LineRead r = reader.read(c.maxChars, c.cr);
      EXPECT_TRUE(r.gotLine);
      EXPECT_EQ(r.text, expected);
    }
    // One read past the expected lines must get nothing. In the Ctrl-Z cases bytes still follow
    // the mark, so this also checks that reading does not resume after it.
    platform::LineRead end = reader.read(c.maxChars, c.cr);
    EXPECT_FALSE(end.gotLine);
    EXPECT_EQ(end.text, "");
    EXPECT_TRUE(reader.ended());
    fclose(f);
  }
}

}  // namespace
