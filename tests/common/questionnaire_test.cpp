// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/questionnaire.h"
#include "platform/input.h"

namespace {

TEST(CommonReadAnswer, KeepsTheFieldOnAnEmptyLineAndEndsTheAnswerAtANul) {
  std::string input("Acme\n\nab\0cd\n\0x\nlast", 19);
  FILE* f = fmemopen(&input[0], input.size(), "rb");
  ASSERT_NE(f, nullptr);
  platform::LineReader reader(f);
  struct Case {
    std::string before, after;
  } cases[] = {
      {"", "Acme"},  // as typed
      {" ", " "},    // an empty line leaves the field as it was
      {"", "ab"},    // the field is a terminated text
      {" ", ""},     // a NUL first: an empty answer, not the old one
      {"", "last"},  // a last line without line end
      {" ", " "},    // input has ended
  };
  for (const Case& c : cases) {
    std::string field = c.before;
    common::readAnswer(field, reader);
    EXPECT_EQ(field, c.after);
  }
  fclose(f);
}

}  // namespace
