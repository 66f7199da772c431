// SPDX-License-Identifier: MIT
// Fuzzes whetform's F(w.d) editing of any single value: the field must
// always be exactly w characters and equal a slow reference that works on
// the value's exact decimal digits.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "whetform/record_output.h"

namespace {

// The exact decimal digits of |value| (most significant first) and the
// exponent of the first one: |value| = 0.d1d2d3... x 10^(exponent + 1).
struct ExactDecimal {
  std::string digits;  // no leading zeros; empty for zero
  int exponent = 0;
};

ExactDecimal exactDecimal(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const int biased = int((bits >> 23) & 0xFF);
  std::uint32_t mantissa = bits & 0x7FFFFF;
  int e2;
  if (biased == 0) {
    e2 = -149;
  } else {
    mantissa |= 0x800000;
    e2 = biased - 150;
  }
  // Little-endian decimal digits of mantissa * 2^e2 * 10^k, k = -e2 when
  // e2 < 0 (multiply by 5^k instead of dividing by 2^k).
  std::vector<int> n;
  for (std::uint32_t m = mantissa; m; m /= 10) n.push_back(int(m % 10));
  auto times = [&n](int f) {
    int carry = 0;
    for (int& d : n) {
      int v = d * f + carry;
      d = v % 10;
      carry = v / 10;
    }
    while (carry) n.push_back(carry % 10), carry /= 10;
  };
  int pointShift = 0;
  if (e2 >= 0)
    for (int i = 0; i < e2; ++i) times(2);
  else
    for (int i = 0; i < -e2; ++i) times(5), ++pointShift;
  ExactDecimal r;
  for (auto it = n.rbegin(); it != n.rend(); ++it) r.digits += char('0' + *it);
  if (r.digits.empty()) return r;
  r.exponent = int(r.digits.size()) - pointShift - 1;
  return r;
}

std::string referenceF(float value, int w, int d) {
  if (!std::isfinite(value)) return std::string(std::size_t(w), '*');
  ExactDecimal x = exactDecimal(value);
  // Digit at each decimal exponent, after rounding at `cut`.
  std::vector<int> kept;  // exponents from top down to cut
  int top = x.exponent, cut = -d;
  if (!x.digits.empty()) {
    cut = std::max(-d, x.exponent - 6);  // at most 7 significant digits
    for (int e = top; e >= cut; --e) {
      int i = top - e;
      kept.push_back(i < int(x.digits.size()) ? x.digits[std::size_t(i)] - '0' : 0);
    }
    int firstDropped = top - (cut - 1);
    bool up = firstDropped >= 0 && firstDropped < int(x.digits.size()) &&
              x.digits[std::size_t(firstDropped)] >= '5';
    if (cut > top) {  // every digit is below the cut
      kept.clear();
      top = cut;
      kept.push_back(0);
      up = x.exponent == cut - 1 && x.digits[0] >= '5';
    }
    if (up) {
      int i = int(kept.size()) - 1;
      while (i >= 0 && kept[std::size_t(i)] == 9) kept[std::size_t(i--)] = 0;
      if (i >= 0) ++kept[std::size_t(i)];
      else kept.insert(kept.begin(), 1), ++top;
    }
  }
  auto digitAt = [&](int e) {
    if (kept.empty() || e > top || e < cut) return 0;
    return kept[std::size_t(top - e)];
  };
  std::string intPart;
  for (int e = std::max(top, 0); e >= 0; --e) {
    int dg = digitAt(e);
    if (intPart.empty() && dg == 0) continue;
    intPart += char('0' + dg);
  }
  std::string frac;
  for (int e = -1; e >= -d; --e) frac += char('0' + digitAt(e));
  if (intPart.empty() && d == 0) intPart = "0";
  std::string text = (std::signbit(value) && value != 0 ? "-" : "") + intPart + "." + frac;
  if (int(text.size()) > w) return std::string(std::size_t(w), '*');
  return std::string(std::size_t(w) - text.size(), ' ') + text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 6) return 0;
  float value;
  std::memcpy(&value, data, sizeof value);
  const int w = 1 + data[4] % 40;
  const int d = data[5] % w;
  const std::string field = whetform::editF(value, w, d);
  if (int(field.size()) != w) std::abort();
  if (field != referenceF(value, w, d)) std::abort();
  return 0;
}
