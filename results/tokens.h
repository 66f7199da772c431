// SPDX-License-Identifier: MIT
#pragma once
// The smallest parts of reading a results file: which bytes are blanks,
// blank-separated tokens of a line, and the numbers as the programs print
// them. Every line of every record goes through these, so the small ones
// are inline.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "results/record.h"

namespace results::parsing {

// Ctrl-Z counts as blank: DOS editors end a text file with it.
constexpr std::array<bool, 256> kBlankBytes = [] {
  std::array<bool, 256> blank{};
  for (unsigned char c : {' ', '\t', '\f', '\v', '\x1a'}) blank[c] = true;
  return blank;
}();

inline bool isBlankByte(char c) { return kBlankBytes[static_cast<unsigned char>(c)]; }

inline std::string_view trimRight(std::string_view s) {
  while (!s.empty() && isBlankByte(s.back())) s.remove_suffix(1);
  return s;
}

inline std::string_view trimLeft(std::string_view s) {
  while (!s.empty() && isBlankByte(s.front())) s.remove_prefix(1);
  return s;
}

inline bool isBlank(std::string_view s) { return trimLeft(s).empty(); }

inline bool startsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// Replaces a string's text, keeping its room. Cheaper than assign(),
// which must allow for the new text lying inside the old: the parser
// sets some forty texts of every record this way.
inline void setText(std::string& text, std::string_view value) {
  text.clear();
  text.append(value.data(), value.size());
}

struct Token {
  std::string_view text;
  std::size_t end;  // column after its last character
};

// The first kMaxTokens blank-separated tokens of a line, and how many
// there are in all; a fixed array, since the parser reads every line of
// every record through it.
constexpr std::size_t kMaxTokens = 16;
struct Tokens {
  Token items[kMaxTokens];
  std::size_t count = 0;
  const Token& operator[](std::size_t k) const { return items[k]; }
};

inline Tokens tokens(std::string_view s) {
  Tokens found;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && isBlankByte(s[i])) ++i;
    std::size_t start = i;
    while (i < s.size() && !isBlankByte(s[i])) ++i;
    if (i > start) {
      if (found.count < kMaxTokens) found.items[found.count] = {s.substr(start, i - start), i};
      ++found.count;
    }
  }
  return found;
}

// The last `count` tokens of a line, in order; false if it has fewer
// than `atLeast` tokens.
inline bool lastTokens(std::string_view s, Token* last, std::size_t count, std::size_t atLeast) {
  std::size_t i = s.size(), seen = 0;
  while (i > 0) {
    while (i > 0 && isBlankByte(s[i - 1])) --i;
    std::size_t end = i;
    while (i > 0 && !isBlankByte(s[i - 1])) --i;
    if (end == i) break;
    if (seen < count) last[count - 1 - seen] = {s.substr(i, end - i), end};
    if (++seen >= atLeast && seen >= count) return true;
  }
  return false;
}

// A file's text quoted in a message: safe to show, cut to 40 characters.
std::string quoted(std::string_view text);

// A number as the programs print it: %f or F(w.d) digits, asterisks for a
// value too wide for its field, or inf/nan as the C library prints them.
// False for anything else.
bool parseNumber(std::string_view token, Number& number);

// The number of decimals of a number as filed ("36.06": 2), -1 for none.
int decimalsOf(std::string_view token);

bool parseInteger(std::string_view text, long long& value);

}  // namespace results::parsing
