// SPDX-License-Identifier: MIT
#pragma once
// The texts of printed numbers, built from the exact value (no host
// floating point, no locale):
//
// - Without a picture: a sign position (blank, or "-" for a negative
//   value), the digits of the whole number and one blank. Every digit is
//   shown, never an exponent form; a value with a fraction (the program
//   prints none) is first rounded to a whole number, halves away from 0.
// - With a picture such as "   ###.###": the characters before the first
//   # print unchanged; the # marks and the point form a field in which the
//   number, rounded to the places after the point (halves away from zero),
//   is right-aligned with leading blanks. A minus sign stands just before
//   the first digit, also when a negative value rounds to zero ("-0.000");
//   a 0 stands before the point when the whole part is 0. A number too
//   wide for its field prints as "%" and the number, with the same places.

#include <cstdint>
#include <string>
#include <string_view>

#include "whetcompiled/mbf.h"

namespace whetcompiled {

// value = (negative ? -1 : 1) * significand * 2^exponent2.
struct ExactValue {
  bool negative;
  std::uint64_t significand;
  int exponent2;
};

inline ExactValue exactValue(Single v) { return {v.isNegative(), v.significand(), v.exponent2()}; }
inline ExactValue exactValue(Double v) { return {v.isNegative(), v.significand(), v.exponent2()}; }

// The decimal digits of |value| * 10^places, rounded to a whole number,
// halves up; "0" for zero. places is at most 9.
std::string roundedDigits(const ExactValue& value, int places);

std::string plainNumberText(const ExactValue& value);

// The picture's leading characters followed by the filled field.
std::string pictureText(std::string_view picture, const ExactValue& value);

}  // namespace whetcompiled
