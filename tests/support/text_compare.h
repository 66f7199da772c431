// SPDX-License-Identifier: MIT
#pragma once
// Whole-text comparison for expected outputs: a difference is reported
// with its byte position and both excerpts, control characters made
// visible, so that one stray space or a missing CR is easy to see.

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

::testing::AssertionResult sameText(const std::string& expected, const std::string& actual);

// "\n" -> "\r\n", for writing expected texts as the programs' format texts.
std::string crlf(const std::string& text);

// Reads a whole file; empty if it does not exist.
std::string readFile(const std::string& path);

}  // namespace testsupport

#define EXPECT_SAME_TEXT(expected, actual) EXPECT_TRUE(::testsupport::sameText((expected), (actual)))
