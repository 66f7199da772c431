// SPDX-License-Identifier: MIT
#pragma once
// An exact rational reference for the number format: every operand is
// decoded to sign * integer * 2^k, the exact result is formed with a small
// big-integer type, and the reference rounds it to 24 or 56 bits (nearest,
// ties to even) and encodes it by its own steps. Shared by the unit tests
// and the fuzz target.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "whetcompiled/mbf.h"

namespace mbfreference {

using whetcompiled::RuntimeError;
using whetcompiled::Uint128;

// ---- a small unsigned big integer ----

struct Big {
  std::vector<std::uint32_t> limbs;  // least significant first, no leading zeros

  Big() = default;
  explicit Big(Uint128 v) {
    while (v) {
      limbs.push_back(std::uint32_t(v));
      v >>= 32;
    }
  }
  bool isZero() const { return limbs.empty(); }
  void trim() {
    while (!limbs.empty() && limbs.back() == 0) limbs.pop_back();
  }
  int bitLength() const {
    if (limbs.empty()) return 0;
    return int(limbs.size() - 1) * 32 + (32 - __builtin_clz(limbs.back()));
  }
  bool bit(int i) const {
    const size_t w = size_t(i / 32);
    return w < limbs.size() && ((limbs[w] >> (i % 32)) & 1);
  }
  Big shiftedLeft(int n) const {
    Big r;
    if (isZero()) return r;
    r.limbs.assign(limbs.size() + size_t(n / 32) + 1, 0);
    for (size_t i = 0; i < limbs.size(); ++i) {
      const std::uint64_t v = std::uint64_t(limbs[i]) << (n % 32);
      r.limbs[i + size_t(n / 32)] |= std::uint32_t(v);
      r.limbs[i + size_t(n / 32) + 1] |= std::uint32_t(v >> 32);
    }
    r.trim();
    return r;
  }
  Big shiftedRight(int n) const {
    Big r;
    for (int i = 0; i + n < bitLength(); i += 32) {
      std::uint32_t limb = 0;
      for (int b = 0; b < 32 && i + b + n < bitLength(); ++b)
        if (bit(i + b + n)) limb |= 1u << b;
      r.limbs.push_back(limb);
    }
    r.trim();
    return r;
  }
  // The value of bits 0 .. n-1.
  Big lowBits(int n) const {
    Big r = *this;
    if (int(r.limbs.size()) * 32 > n) {
      r.limbs.resize(size_t((n + 31) / 32));
      if (n % 32) r.limbs.back() &= (1u << (n % 32)) - 1;
    }
    r.trim();
    return r;
  }
  friend int compare(const Big& a, const Big& b) {
    if (a.limbs.size() != b.limbs.size()) return a.limbs.size() < b.limbs.size() ? -1 : 1;
    for (size_t i = a.limbs.size(); i-- > 0;)
      if (a.limbs[i] != b.limbs[i]) return a.limbs[i] < b.limbs[i] ? -1 : 1;
    return 0;
  }
  friend Big operator+(const Big& a, const Big& b) {
    Big r;
    std::uint64_t carry = 0;
    for (size_t i = 0; i < std::max(a.limbs.size(), b.limbs.size()) || carry; ++i) {
      const std::uint64_t v = carry + (i < a.limbs.size() ? a.limbs[i] : 0) +
                              (i < b.limbs.size() ? b.limbs[i] : 0);
      r.limbs.push_back(std::uint32_t(v));
      carry = v >> 32;
    }
    r.trim();
    return r;
  }
  // a - b for a >= b.
  friend Big operator-(const Big& a, const Big& b) {
    Big r;
    std::int64_t borrow = 0;
    for (size_t i = 0; i < a.limbs.size(); ++i) {
      std::int64_t v = std::int64_t(a.limbs[i]) - borrow - (i < b.limbs.size() ? b.limbs[i] : 0);
      borrow = v < 0;
      if (v < 0) v += std::int64_t(1) << 32;
      r.limbs.push_back(std::uint32_t(v));
    }
    r.trim();
    return r;
  }
  // Quotient and remainder by a divisor below 2^63.
  Big dividedBy(std::uint64_t d, std::uint64_t& remainder) const {
    Big q;
    q.limbs.assign(limbs.size(), 0);
    Uint128 r = 0;
    for (size_t i = limbs.size(); i-- > 0;) {
      r = (r << 32) | limbs[i];
      q.limbs[i] = std::uint32_t(r / d);
      r %= d;
    }
    remainder = std::uint64_t(r);
    q.trim();
    return q;
  }
};

// ---- exact values and the reference rounding ----

struct Exact {
  bool negative = false;
  Big magnitude;  // value = magnitude * 2^exponent2
  int exponent2 = 0;
};

template <class Word>
constexpr int precisionOf() {
  return int(sizeof(Word) * 8) - 8;
}

template <class Word>
Exact decode(Word w) {
  constexpr int bits = int(sizeof(Word) * 8);
  constexpr int p = precisionOf<Word>();
  Exact x;
  const int e = int(w >> (bits - 8));
  if (e == 0) return x;
  x.negative = (w >> (bits - 9)) & 1;
  const Word fraction = w & ((Word(1) << (bits - 9)) - 1);
  x.magnitude = Big(Uint128(fraction) | (Uint128(1) << (p - 1)));
  x.exponent2 = e - 128 - p;
  return x;
}

// The expected outcome of an operation: a word, or a run-time error.
template <class Word>
struct Outcome {
  bool error = false;
  RuntimeError which = RuntimeError::Overflow;
  Word word = 0;
};

// Rounds (sign) magnitude / divisor * 2^exponent2 to the format.
template <class Word>
Outcome<Word> roundExact(bool negative, const Big& magnitude, int exponent2,
                         std::uint64_t divisor = 1) {
  constexpr int bits = int(sizeof(Word) * 8);
  constexpr int p = precisionOf<Word>();
  Outcome<Word> out;
  if (magnitude.isZero()) return out;
  // Enough quotient bits: at least p + 2.
  const int divisorBits = 64 - __builtin_clzll(divisor);
  const int scale = std::max(0, p + 2 + divisorBits - magnitude.bitLength());
  std::uint64_t remainder = 0;
  const Big q = magnitude.shiftedLeft(scale).dividedBy(divisor, remainder);
  const int length = q.bitLength();
  const int dropped = length - p;
  Big m = q.shiftedRight(dropped);
  const Big below = q.lowBits(dropped);
  const Big half = Big(1).shiftedLeft(dropped - 1);
  const int c = compare(below, half);
  const bool up = c > 0 || (c == 0 && (remainder != 0 || m.bit(0)));
  int e = exponent2 - scale + length + 128;  // value = 0.m * 2^(e - 128)
  if (up) m = m + Big(1);
  if (m.bitLength() > p) {
    m = m.shiftedRight(1);
    ++e;
  }
  if (e > 255) {
    out.error = true;
    return out;
  }
  if (e < 1) return out;
  Word fraction = 0;
  for (int i = 0; i < p - 1; ++i)
    if (m.bit(i)) fraction |= Word(1) << i;
  out.word = Word(Word(e) << (bits - 8)) | (Word(negative) << (bits - 9)) | fraction;
  return out;
}

template <class Word>
Outcome<Word> referenceAdd(Word a, Word b, bool subtract) {
  Exact x = decode(a), y = decode(b);
  if (subtract && !y.magnitude.isZero()) y.negative = !y.negative;
  if (x.magnitude.isZero()) return roundExact<Word>(y.negative, y.magnitude, y.exponent2);
  if (y.magnitude.isZero()) return roundExact<Word>(x.negative, x.magnitude, x.exponent2);
  const int low = std::min(x.exponent2, y.exponent2);
  const Big mx = x.magnitude.shiftedLeft(x.exponent2 - low);
  const Big my = y.magnitude.shiftedLeft(y.exponent2 - low);
  if (x.negative == y.negative) return roundExact<Word>(x.negative, mx + my, low);
  const int c = compare(mx, my);
  if (c == 0) return Outcome<Word>{};
  return c > 0 ? roundExact<Word>(x.negative, mx - my, low)
               : roundExact<Word>(y.negative, my - mx, low);
}

template <class Word>
Outcome<Word> referenceMultiply(Word a, Word b) {
  const Exact x = decode(a), y = decode(b);
  if (x.magnitude.isZero() || y.magnitude.isZero()) return Outcome<Word>{};
  // Both magnitudes fit 64 bits.
  std::uint64_t mx = 0, my = 0;
  for (size_t i = 0; i < x.magnitude.limbs.size(); ++i) mx |= std::uint64_t(x.magnitude.limbs[i]) << (32 * i);
  for (size_t i = 0; i < y.magnitude.limbs.size(); ++i) my |= std::uint64_t(y.magnitude.limbs[i]) << (32 * i);
  return roundExact<Word>(x.negative != y.negative, Big(Uint128(mx) * my),
                          x.exponent2 + y.exponent2);
}

template <class Word>
Outcome<Word> referenceDivide(Word a, Word b) {
  const Exact x = decode(a), y = decode(b);
  Outcome<Word> out;
  if (y.magnitude.isZero()) {
    out.error = true;
    out.which = RuntimeError::DivisionByZero;
    return out;
  }
  if (x.magnitude.isZero()) return out;
  std::uint64_t my = 0;
  for (size_t i = 0; i < y.magnitude.limbs.size(); ++i) my |= std::uint64_t(y.magnitude.limbs[i]) << (32 * i);
  return roundExact<Word>(x.negative != y.negative, x.magnitude, x.exponent2 - y.exponent2, my);
}

// ---- running the implementation with its run-time errors caught ----

struct Raised {
  RuntimeError error;
};

// Installed as the run-time error handler: the error becomes an exception
// that run() turns into an outcome.
[[noreturn]] inline void throwRaised(RuntimeError error) { throw Raised{error}; }

template <class Word, class Op>
Outcome<Word> run(Op op) {
  Outcome<Word> out;
  try {
    out.word = op();
  } catch (const Raised& r) {
    out.error = true;
    out.which = r.error;
  }
  return out;
}

}  // namespace mbfreference
