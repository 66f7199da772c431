// SPDX-License-Identifier: MIT
#include "results/tokens.h"

#include <charconv>
#include <cstdint>
#include <system_error>

#include "results/text.h"

namespace results::parsing {

std::string quoted(std::string_view text) {
  std::string shown = displayText(text, "?");
  return "\"" + truncateText(shown, 40, "...") + "\"";
}

namespace {

// Most filed numbers have few digits ("10.752"): with at most 15 of them
// and at most 22 decimals, both the digits as an integer and the power of
// ten are exact doubles, so their quotient is the correctly rounded value
// (what from_chars gives, found faster). False for anything else.
bool exactDecimal(std::string_view token, double& value) {
  static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                            1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const char* p = token.data();
  const char* end = p + token.size();
  bool negative = *p == '-';
  p += negative;
  const char* point = nullptr;
  std::uint64_t digits = 0;  // wraps past 20 digits, but is then not used
  int count = 0;
  for (; p < end; ++p) {
    unsigned digit = unsigned(*p - '0');
    if (digit < 10) {
      digits = digits * 10 + digit;
      ++count;
    } else if (*p == '.' && !point) {
      point = p;
    } else {
      return false;
    }
  }
  std::ptrdiff_t decimals = point ? end - point - 1 : 0;
  if (count == 0 || count > 15 || decimals > 22) return false;
  value = double(digits) / kPowersOfTen[decimals];
  if (negative) value = -value;
  return true;
}

}  // namespace

bool parseNumber(std::string_view token, Number& number) {
  if (token.empty()) return false;
  if (token.front() == '*') {
    if (token.find_first_not_of('*') != std::string_view::npos) return false;
    number.present = false;
    number.value = 0;
    number.text.clear();
    return true;
  }
  // Digits with at most one decimal point, as %f writes them (no exponent,
  // no plus sign), or inf and nan in any case.
  double value = 0;
  if (!exactDecimal(token, value)) {
    auto [end, error] =
        std::from_chars(token.data(), token.data() + token.size(), value, std::chars_format::fixed);
    if (error != std::errc() || end != token.data() + token.size()) return false;
  }
  number.present = true;
  number.value = value;
  // whetform writes no zero before a bare decimal point (.549, -.500).
  bool negative = token.front() == '-';
  if (token.size() > std::size_t(negative) && token[negative] == '.') {
    setText(number.text, negative ? "-0" : "0");
    number.text.append(token.substr(negative));
  } else {
    setText(number.text, token);
  }
  return true;
}

int decimalsOf(std::string_view token) {
  std::size_t point = token.find('.');
  return point == std::string_view::npos ? -1 : int(token.size() - point - 1);
}

bool parseInteger(std::string_view text, long long& value) {
  if (text.empty() || text.front() == '+') return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace results::parsing
