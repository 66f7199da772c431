// SPDX-License-Identifier: MIT
#pragma once
// The program's own binary floating point, done in software with exact
// integer algorithms. Two widths share one layout:
//
//   Single (32 bits): bytes in memory order f0 f1 f2 e
//   Double (64 bits): bytes in memory order f0 f1 f2 f3 f4 f5 f6 e
//
// The fraction bytes are least significant first; bit 7 of the last one
// is the sign. e = 0 is the value 0; otherwise the value is
// (-1)^sign * 0.1fff...f (binary; 24 or 56 significant bits, the leading
// 1 implied) * 2^(e - 128). There are no infinities, NaNs or denormals.
//
// Read as a little-endian word the layout is e:8 | sign:1 | fraction, so a
// value is held as that word. Every operation rounds its exact result once
// to the precision of its operands, to nearest with ties to even. A
// result too large for the exponent byte raises the run-time error
// Overflow; a result whose rounded magnitude is below 2^-128 becomes 0.
// Zero is always the all-zero word, so equality is equality of words.
//
// The operations are the measured work of the benchmark: they are small,
// inline, allocate nothing and throw nothing; the error paths call the
// program's run-time error and do not return.

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "platform/keep.h"
#include "whetcompiled/runtime_error.h"

namespace whetcompiled {

// The host's 128-bit integer, for the exact 56 x 56-bit products and the
// double-width quotients.
__extension__ typedef unsigned __int128 Uint128;

namespace mbf_detail {

template <class Word>
struct Layout {
  static constexpr int kBits = int(sizeof(Word) * 8);
  static constexpr int kPrecision = kBits - 8;  // significant bits: 24 or 56
  static constexpr int kExponentShift = kBits - 8;
  static constexpr Word kSign = Word(1) << (kBits - 9);
  static constexpr Word kFraction = kSign - 1;
  // The implied leading 1 of the significand takes the sign's place.
  static constexpr Word kHidden = kSign;
};

template <class Word>
inline unsigned exponentOf(Word w) {
  return unsigned(w >> Layout<Word>::kExponentShift);
}

// The significand of a nonzero word, leading 1 included (24 or 56 bits).
template <class Word>
inline Word significandOf(Word w) {
  return (w & Layout<Word>::kFraction) | Layout<Word>::kHidden;
}

// x >> n, with any 1 bits shifted out kept as a 1 in the lowest bit, so
// that rounding still sees that the exact value lies above the cut.
inline std::uint64_t shiftRightJam(std::uint64_t x, unsigned n) {
  if (n >= 64) return x != 0;
  return (x >> n) | std::uint64_t((x & ((std::uint64_t(1) << n) - 1)) != 0);
}

// The one place where results are rounded. `sig` holds the significand
// of the result with kExtra bits below the format's precision (its
// leading 1 at bit kPrecision - 1 + kExtra), the lowest of them possibly
// a sticky bit; it is rounded to nearest, ties to even, and packed with
// the sign and the exponent byte. Too large an exponent is an overflow;
// one below 1 gives 0.
template <class Word, int kExtra, class Work>
inline Word roundPack(Word sign, int exponent, Work sig) {
  using L = Layout<Word>;
  constexpr Work kHalf = Work(1) << (kExtra - 1);
  // Adding half a unit less one, plus the unit's own lowest bit, carries
  // into the unit exactly when the bits below are above half, or at half
  // with an odd unit: nearest, ties to even.
  const Work odd = (sig >> kExtra) & 1;
  const Word rounded = Word((sig + (kHalf - 1) + odd) >> kExtra);
  // Rounding up from all ones carries into the next exponent; the
  // significand is then 2^precision, whose fraction bits are all 0.
  exponent += int(rounded >> L::kPrecision);
  if (__builtin_expect(unsigned(exponent - 1) >= 255u, 0)) {
    if (exponent <= 0) return 0;
    raiseRuntimeError(RuntimeError::Overflow);
  }
  return Word(Word(exponent) << L::kExponentShift) | sign | Word(rounded & L::kFraction);
}

// Single add: the significands are aligned in 64 bits with the larger's
// leading 1 at bit 62, leaving 39 bits below the single's precision. Up
// to an exponent difference of 39 the sum is exact; beyond it the smaller
// operand is below 2^-39 of the larger, lies far from any rounding
// boundary and cannot change the rounded result, so the bits shifted out
// need no sticky bit.
inline std::uint32_t add(std::uint32_t a, std::uint32_t b) {
  using L = Layout<std::uint32_t>;
  // Order by magnitude: with the sign bit cleared, the words order as the
  // magnitudes do (exponent above fraction).
  if ((a & ~L::kSign) < (b & ~L::kSign)) {
    const std::uint32_t t = a;
    a = b;
    b = t;
  }
  const unsigned ea = exponentOf(a), eb = exponentOf(b);
  if (eb == 0) return a;  // b is 0 (and so is a if ea is 0)
  const std::uint32_t sign = a & L::kSign;
  const unsigned d = ea - eb;
  const std::uint64_t sa = std::uint64_t(significandOf(a)) << 39;
  const std::uint64_t sb = (std::uint64_t(significandOf(b)) << 39) >> (d < 63 ? d : 63);
  int e = int(ea);
  std::uint64_t s;
  if ((a ^ b) & L::kSign) {
    s = sa - sb;  // |a| >= |b|: never negative
    if (s == 0) return 0;
    const int shift = __builtin_clzll(s) - 1;
    s <<= shift;
    e -= shift;
  } else {
    s = sa + sb;
    const unsigned carry = unsigned(s >> 63);
    s = (s >> carry) | (s & carry);
    e += int(carry);
  }
  return roundPack<std::uint32_t, 39>(sign, e, s);
}

// Double add: 56-bit significands in 64 bits, leading 1 at bit 62, with 7
// bits below the precision; the smaller operand's bits shifted out beyond
// them are kept as a sticky bit.
inline std::uint64_t add(std::uint64_t a, std::uint64_t b) {
  using L = Layout<std::uint64_t>;
  if ((a & ~L::kSign) < (b & ~L::kSign)) {
    const std::uint64_t t = a;
    a = b;
    b = t;
  }
  const unsigned ea = exponentOf(a), eb = exponentOf(b);
  if (eb == 0) return a;
  const std::uint64_t sign = a & L::kSign;
  const std::uint64_t sa = significandOf(a) << 7;
  const std::uint64_t sb = shiftRightJam(significandOf(b) << 7, ea - eb);
  int e = int(ea);
  std::uint64_t s;
  if ((a ^ b) & L::kSign) {
    s = sa - sb;
    if (s == 0) return 0;
    // Cancellation by more than one place happens only when the exponents
    // differ by at most 1, and then nothing was shifted out.
    const int shift = __builtin_clzll(s) - 1;
    s <<= shift;
    e -= shift;
  } else {
    s = sa + sb;
    const unsigned carry = unsigned(s >> 63);
    s = (s >> carry) | (s & carry);
    e += int(carry);
  }
  return roundPack<std::uint64_t, 7>(sign, e, s);
}

template <class Word>
inline Word negate(Word a) {
  return a ? Word(a ^ Layout<Word>::kSign) : Word(0);
}

// A signed key that orders words as the values they hold: the magnitude
// with the sign bit squeezed out (exponent above fraction, one bit short
// of the word, so it fits the signed type), negated for a negative value.
template <class Word>
inline auto orderKey(Word w) {
  using L = Layout<Word>;
  using Signed = std::make_signed_t<Word>;
  const Signed magnitude =
      Signed(Word((w >> L::kExponentShift) << (L::kBits - 9)) | Word(w & L::kFraction));
  return (w & L::kSign) ? Signed(-magnitude) : magnitude;
}

// Multiply: the exact product of the significands (48 or 112 bits, its
// leading 1 at the top bit or one below) is rounded directly.
inline std::uint32_t multiply(std::uint32_t a, std::uint32_t b) {
  using L = Layout<std::uint32_t>;
  const unsigned ea = exponentOf(a), eb = exponentOf(b);
  if (ea == 0 || eb == 0) return 0;
  const std::uint32_t sign = (a ^ b) & L::kSign;
  const std::uint64_t p = std::uint64_t(significandOf(a)) * significandOf(b);
  const unsigned top = unsigned(p >> 47);  // 1 if the leading 1 is at bit 47
  return roundPack<std::uint32_t, 24>(sign, int(ea + eb) - 129 + int(top), p << (1 - top));
}

inline std::uint64_t multiply(std::uint64_t a, std::uint64_t b) {
  using L = Layout<std::uint64_t>;
  const unsigned ea = exponentOf(a), eb = exponentOf(b);
  if (ea == 0 || eb == 0) return 0;
  const std::uint64_t sign = (a ^ b) & L::kSign;
  const Uint128 p = Uint128(significandOf(a)) * significandOf(b);
  const unsigned top = unsigned(p >> 111);
  return roundPack<std::uint64_t, 56>(sign, int(ea + eb) - 129 + int(top), p << (1 - top));
}

// Divide: enough quotient bits for the precision and 7 more, the
// remainder as the sticky bit.
inline std::uint32_t divide(std::uint32_t a, std::uint32_t b) {
  using L = Layout<std::uint32_t>;
  const unsigned ea = exponentOf(a), eb = exponentOf(b);
  if (__builtin_expect(eb == 0, 0)) raiseRuntimeError(RuntimeError::DivisionByZero);
  if (ea == 0) return 0;
  const std::uint32_t sign = (a ^ b) & L::kSign;
  const std::uint64_t d = significandOf(b);
  std::uint64_t n = significandOf(a);
  // With n in [d, 2d) the quotient n * 2^30 / d has its leading 1 at bit 30.
  const unsigned atLeast = n >= d;
  n <<= 31 - atLeast;
  const std::uint64_t q = n / d;
  const std::uint32_t sig = std::uint32_t(q) | std::uint32_t(n - q * d != 0);
  return roundPack<std::uint32_t, 7>(sign, int(ea) - int(eb) + 128 + int(atLeast), sig);
}

inline std::uint64_t divide(std::uint64_t a, std::uint64_t b) {
  using L = Layout<std::uint64_t>;
  const unsigned ea = exponentOf(a), eb = exponentOf(b);
  if (__builtin_expect(eb == 0, 0)) raiseRuntimeError(RuntimeError::DivisionByZero);
  if (ea == 0) return 0;
  const std::uint64_t sign = (a ^ b) & L::kSign;
  const std::uint64_t d = significandOf(b);
  Uint128 n = significandOf(a);
  const unsigned atLeast = n >= d;
  n <<= 63 - atLeast;
  const Uint128 q = n / d;
  const std::uint64_t sig = std::uint64_t(q) | std::uint64_t(n - q * d != 0);
  return roundPack<std::uint64_t, 7>(sign, int(ea) - int(eb) + 128 + int(atLeast), sig);
}

// The whole part (int()): the fraction bits below the binary point are
// cleared, which keeps the whole part towards zero.
template <class Word>
inline Word wholePart(Word a) {
  using L = Layout<Word>;
  const unsigned e = exponentOf(a);
  if (e <= 128) return 0;  // |a| < 1
  if (e >= 128u + L::kPrecision) return a;  // no bits below the point
  const unsigned fractionBits = 128u + L::kPrecision - e;
  return Word(a & ~((Word(1) << fractionBits) - 1));
}

// An integer magnitude; exact up to the precision, rounded beyond it.
template <class Word>
inline Word fromMagnitude(Word sign, std::uint64_t magnitude) {
  using L = Layout<Word>;
  if (magnitude == 0) return 0;
  const int places = 64 - __builtin_clzll(magnitude);
  if (places <= L::kPrecision) {
    const Word sig = Word(Word(magnitude) << (L::kPrecision - places));
    return Word(Word(places + 128) << L::kExponentShift) | sign | Word(sig & L::kFraction);
  }
  // Leading 1 at bit 126 of 128, kPrecision - 1 + extra = 126.
  const Uint128 sig = Uint128(magnitude) << (127 - places);
  return roundPack<Word, 127 - L::kPrecision>(sign, places + 128, sig);
}

}  // namespace mbf_detail

struct Double;

// One value of the 32-bit format.
struct Single {
  std::uint32_t word;

  // From the four bytes in memory order; an exponent byte of 0 is 0.
  static constexpr Single fromBytes(std::uint8_t f0, std::uint8_t f1, std::uint8_t f2,
                                    std::uint8_t e) {
    return Single{e == 0 ? 0u
                         : std::uint32_t(e) << 24 | std::uint32_t(f2) << 16 |
                               std::uint32_t(f1) << 8 | f0};
  }
  std::uint8_t byte(int i) const { return std::uint8_t(word >> (8 * i)); }

  static Single fromInteger(std::int64_t v) {
    const std::uint32_t sign = v < 0 ? mbf_detail::Layout<std::uint32_t>::kSign : 0;
    const std::uint64_t magnitude = v < 0 ? 0 - std::uint64_t(v) : std::uint64_t(v);
    return Single{mbf_detail::fromMagnitude<std::uint32_t>(sign, magnitude)};
  }
  // A host double, rounded to this format (ties to even). An infinity is
  // an overflow and a NaN an illegal function call.
  static Single fromHostDouble(double x);
  // Exact: every value of this format is a host double. Built from the
  // host's bit layout: 0.1f * 2^(e - 128) is 1.f * 2^(e - 129).
  double toHostDouble() const {
    if (word == 0) return 0.0;
    const std::uint64_t bits = std::uint64_t(word & 0x800000u) << 40 |
                               std::uint64_t((word >> 24) + 894) << 52 |
                               std::uint64_t(word & 0x7FFFFFu) << 29;
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
  }

  bool isZero() const { return word == 0; }
  bool isNegative() const { return (word & 0x800000u) != 0; }
  // value = significand * 2^exponent2, significand of 24 bits (0 for 0).
  std::uint64_t significand() const { return word ? (word & 0x7FFFFFu) | 0x800000u : 0; }
  int exponent2() const { return int(mbf_detail::exponentOf(word)) - 128 - 24; }

  Single wholePart() const { return Single{mbf_detail::wholePart(word)}; }
};

// One value of the 64-bit format.
struct Double {
  std::uint64_t word;

  static constexpr Double fromBytes(std::uint8_t f0, std::uint8_t f1, std::uint8_t f2,
                                    std::uint8_t f3, std::uint8_t f4, std::uint8_t f5,
                                    std::uint8_t f6, std::uint8_t e) {
    return Double{e == 0 ? 0u
                         : std::uint64_t(e) << 56 | std::uint64_t(f6) << 48 |
                               std::uint64_t(f5) << 40 | std::uint64_t(f4) << 32 |
                               std::uint64_t(f3) << 24 | std::uint64_t(f2) << 16 |
                               std::uint64_t(f1) << 8 | f0};
  }
  std::uint8_t byte(int i) const { return std::uint8_t(word >> (8 * i)); }

  static Double fromInteger(std::int64_t v) {
    const std::uint64_t sign = v < 0 ? mbf_detail::Layout<std::uint64_t>::kSign : 0;
    const std::uint64_t magnitude = v < 0 ? 0 - std::uint64_t(v) : std::uint64_t(v);
    return Double{mbf_detail::fromMagnitude<std::uint64_t>(sign, magnitude)};
  }
  // Exact widening: the fraction gains 32 zero bits.
  static Double fromSingle(Single s) {
    if (s.word == 0) return Double{0};
    return Double{std::uint64_t(s.word >> 24) << 56 | std::uint64_t(s.word & 0xFFFFFFu) << 32};
  }
  // Rounds to 24 bits, ties to even.
  Single toSingle() const {
    const unsigned e = mbf_detail::exponentOf(word);
    if (e == 0) return Single{0};
    const std::uint32_t sign = std::uint32_t(word >> 32) & 0x800000u;
    // 56 significant bits: 32 below the single's precision.
    return Single{mbf_detail::roundPack<std::uint32_t, 32>(sign, int(e),
                                                          mbf_detail::significandOf(word))};
  }

  bool isZero() const { return word == 0; }
  bool isNegative() const { return (word & mbf_detail::Layout<std::uint64_t>::kSign) != 0; }
  std::uint64_t significand() const {
    using L = mbf_detail::Layout<std::uint64_t>;
    return word ? (word & L::kFraction) | L::kHidden : 0;
  }
  int exponent2() const { return int(mbf_detail::exponentOf(word)) - 128 - 56; }

  Double wholePart() const { return Double{mbf_detail::wholePart(word)}; }
};

// The operations of both widths: each is one step of mbf_detail on the
// value's word, rounded to its own width.
template <class V>
struct IsNumber : std::false_type {};
template <>
struct IsNumber<Single> : std::true_type {};
template <>
struct IsNumber<Double> : std::true_type {};
template <class V, class R = V>
using IfNumber = std::enable_if_t<IsNumber<V>::value, R>;

template <class V>
inline IfNumber<V> operator+(V a, V b) {
  return V{mbf_detail::add(a.word, b.word)};
}
template <class V>
inline IfNumber<V> operator-(V a, V b) {
  return V{mbf_detail::add(a.word, mbf_detail::negate(b.word))};
}
template <class V>
inline IfNumber<V> operator-(V a) {
  return V{mbf_detail::negate(a.word)};
}
template <class V>
inline IfNumber<V> operator*(V a, V b) {
  return V{mbf_detail::multiply(a.word, b.word)};
}
template <class V>
inline IfNumber<V> operator/(V a, V b) {
  return V{mbf_detail::divide(a.word, b.word)};
}
// Zero is always the all-zero word, so equality is equality of words.
template <class V>
inline IfNumber<V, bool> operator==(V a, V b) {
  return a.word == b.word;
}
template <class V>
inline IfNumber<V, bool> operator!=(V a, V b) {
  return a.word != b.word;
}
template <class V>
inline IfNumber<V, bool> operator<(V a, V b) {
  return mbf_detail::orderKey(a.word) < mbf_detail::orderKey(b.word);
}
template <class V>
inline IfNumber<V, bool> operator<=(V a, V b) {
  return mbf_detail::orderKey(a.word) <= mbf_detail::orderKey(b.word);
}
template <class V>
inline IfNumber<V, bool> operator>(V a, V b) {
  return b < a;
}
template <class V>
inline IfNumber<V, bool> operator>=(V a, V b) {
  return b <= a;
}

inline Single Single::fromHostDouble(double x) {
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  const unsigned biased = unsigned(bits >> 52) & 0x7FF;
  const std::uint64_t fraction = bits & ((std::uint64_t(1) << 52) - 1);
  if (__builtin_expect(biased == 0x7FF, 0)) {
    raiseRuntimeError(fraction ? RuntimeError::IllegalFunctionCall : RuntimeError::Overflow);
  }
  if (biased == 0) return Single{0};  // 0 or a host denormal: far below the format's range
  const std::uint32_t sign = std::uint32_t(bits >> 40) & 0x800000u;
  // 1.f * 2^(biased - 1023) is 0.1f * 2^(biased - 1022); the 53-bit host
  // significand has 29 bits below the single's precision.
  return Single{mbf_detail::roundPack<std::uint32_t, 29>(sign, int(biased) - 894,
                                                        fraction | std::uint64_t(1) << 52)};
}

// Barriers for the timed loops: the value must exist in a register at this
// point and may have changed, so no statement is folded, merged or hoisted.
using ::keep;
inline void keep(Single& v) { ::keep(v.word); }
inline void keep(Double& v) { ::keep(v.word); }

}  // namespace whetcompiled
