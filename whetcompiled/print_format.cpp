// SPDX-License-Identifier: MIT
#include "whetcompiled/print_format.h"

#include <algorithm>

namespace whetcompiled {

namespace {

// A 256-bit unsigned number: room for the largest value of the format
// (below 2^127) times 10^9.
struct Wide {
  std::uint32_t limb[8] = {};  // least significant first

  explicit Wide(Uint128 v) {
    for (int i = 0; i < 4; ++i) limb[i] = std::uint32_t(v >> (32 * i));
  }
  // Works in place from the top limb down, because each limb is built from limbs at the same or a
  // lower index that must still hold their old values. Bits pushed past limb 7 are lost.
  void shiftLeft(int n) {
    const int words = n / 32, bits = n % 32;
    for (int i = 7; i >= 0; --i) {
      std::uint64_t v = 0;
      if (i - words >= 0) v = std::uint64_t(limb[i - words]) << bits;
      // The test on bits also avoids a shift by 32, which is undefined for a 32-bit operand.
      if (bits && i - words - 1 >= 0) v |= limb[i - words - 1] >> (32 - bits);
      limb[i] = std::uint32_t(v);
    }
  }
  bool isZero() const {
    return std::all_of(limb, limb + 8, [](std::uint32_t l) { return l == 0; });
  }
  // Long division in base 2^32, leaving the quotient in place and returning the remainder. The
  // carried remainder is below d, so each partial quotient fits in 32 bits. d must not be 0.
  std::uint32_t divideBy(std::uint32_t d) {
    std::uint64_t remainder = 0;
    for (int i = 7; i >= 0; --i) {
      const std::uint64_t v = remainder << 32 | limb[i];
      limb[i] = std::uint32_t(v / d);
      remainder = v % d;
    }
    return std::uint32_t(remainder);
  }
};

// Remainders of division by 10 come out last digit first, hence the reversal; w is a copy, so it
// can be used up.
std::string decimalDigits(Wide w) {
  if (w.isZero()) return "0";
  std::string digits;
  while (!w.isZero()) digits += char('0' + w.divideBy(10));
  std::reverse(digits.begin(), digits.end());
  return digits;
}

struct Field {
  std::string_view prefix;  // printed unchanged
  int width = 0;            // # marks and point
  int places = 0;           // # marks after the point
  bool hasPoint = false;
};

Field parsePicture(std::string_view picture) {
  Field f;
  const size_t first = picture.find_first_of("#.");
  f.prefix = picture.substr(0, std::min(first, picture.size()));
  // With no mark the whole picture is the prefix and the width stays 0, so pictureText takes its
  // "%" branch.
  if (first == std::string_view::npos) return f;
  for (char c : picture.substr(first)) {
    if (c == '.') {
      f.hasPoint = true;
    } else if (c == '#' && f.hasPoint) {
      ++f.places;
    }
    if (c == '#' || c == '.') ++f.width;
  }
  return f;
}

}  // namespace

std::string roundedDigits(const ExactValue& value, int places) {
  Uint128 scaled = value.significand;
  for (int i = 0; i < places; ++i) scaled *= 10;  // below 2^56 * 10^9 < 2^86
  // No fraction bits here, so nothing is rounded, but the shifted value can outgrow 128 bits.
  if (value.exponent2 >= 0) {
    Wide w(scaled);
    w.shiftLeft(value.exponent2);
    return decimalDigits(w);
  }
  const int cut = -value.exponent2;
  // This bound also keeps the shifts below within the 128-bit type.
  if (cut >= 100) return "0";  // the value is far below half a unit
  // Adding half a unit before the cut rounds halves up: 2.5 as 5 * 2^-1 gives cut 1, half 1 and (5
  // + 1) >> 1 = 3.
  const Uint128 half = (Uint128)1 << (cut - 1);
  return decimalDigits(Wide((scaled + half) >> cut));
}

std::string plainNumberText(const ExactValue& value) {
  return (value.negative ? "-" : " ") + roundedDigits(value, 0) + " ";
}

std::string pictureText(std::string_view picture, const ExactValue& value) {
  const Field f = parsePicture(picture);
  std::string digits = roundedDigits(value, f.places);
  // Guarantees a digit before the point: "5" with 3 places becomes "0005" and prints as 0.005.
  if (int(digits.size()) <= f.places) digits.insert(0, size_t(f.places + 1 - digits.size()), '0');
  std::string body = value.negative ? "-" : "";
  body.append(digits, 0, digits.size() - size_t(f.places));
  if (f.hasPoint) {
    body += '.';
    body.append(digits, digits.size() - size_t(f.places), std::string::npos);
  }
  std::string out(f.prefix);
  // The sign counts towards the width: in "###.###" (7 wide), -12.500 just fits, while 1234.500
  // prints as %1234.500.
  if (int(body.size()) <= f.width) {
    out.append(size_t(f.width) - body.size(), ' ');
  } else {
    out += '%';
  }
  return out + body;
}

}  // namespace whetcompiled
