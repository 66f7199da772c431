// SPDX-License-Identifier: MIT
#include "tests/support/text_compare.h"

#include <fstream>
#include <sstream>

namespace testsupport {

namespace {
// Reads at most count bytes of s, beginning at from; the limit is on input bytes, so the escaped
// result can be longer. A start past the end gives an empty string.
std::string visible(const std::string& s, size_t from, size_t count) {
  std::string out;
  for (size_t i = from; i < s.size() && i < from + count; ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c < 0x20 || c >= 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else out += static_cast<char>(c);
  }
  return out;
}
}  // namespace

::testing::AssertionResult sameText(const std::string& expected, const std::string& actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  // If one text is a prefix of the other, the scan stops at the shorter length and the reported
  // sizes tell which one goes on.
  size_t pos = 0;
  while (pos < expected.size() && pos < actual.size() && expected[pos] == actual[pos]) ++pos;
  size_t line = 1;
  for (size_t i = 0; i < pos; ++i)
    if (expected[i] == '\n') ++line;
  // Both excerpts start at the same byte, so they line up until the difference: one at byte 100 is
  // shown from byte 60.
  size_t from = pos > 40 ? pos - 40 : 0;
  return ::testing::AssertionFailure()
         << "texts differ at byte " << pos << " (line " << line << "); sizes expected "
         << expected.size() << ", actual " << actual.size() << "\n  expected: ..."
         << visible(expected, from, 100) << "\n  actual:   ..." << visible(actual, from, 100);
}

// An existing CR is not recognised, so CR LF would become CR CR LF; convert a text only once.
std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string readFile(const std::string& path) {
  // Binary mode keeps each CR, which the comparisons depend on.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace testsupport
