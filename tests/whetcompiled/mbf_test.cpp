// SPDX-License-Identifier: MIT
// The number format against an exact rational reference
// (mbf_reference.h): random operands of every kind, then the corner cases
// one by one.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/whetcompiled/mbf_reference.h"
#include "whetcompiled/constants.h"
#include "whetcompiled/mbf.h"

namespace {

using namespace mbfreference;

using whetcompiled::Double;
using whetcompiled::RuntimeError;
using whetcompiled::Single;
using whetcompiled::Uint128;

// Checks Single and Double bit for bit, both against exact rational arithmetic and against words
// worked out by hand. Operands supplies pairs of words; the reference and the tested operator each
// turn a pair into an Outcome, which is a word or a run-time error, and sameOutcome compares the
// two. For that an error has to arrive as an exception, so the fixture installs a throwing handler
// before each test and puts the earlier one back afterwards. A test that provokes errors has to
// use this fixture. The handler is process-wide state, the random seeds are fixed, and a failure
// can therefore be repeated.
class WhetcompiledMbf : public ::testing::Test {
 protected:
  // The call returns the handler it replaces, which is kept so that TearDown can restore it.
  void SetUp() override { previous_ = whetcompiled::setRuntimeErrorHandler(throwRaised); }
  void TearDown() override { whetcompiled::setRuntimeErrorHandler(previous_); }

 private:
  whetcompiled::RuntimeErrorHandler previous_ = nullptr;
};

template <class Word>
std::string hex(Word w) {
  // The longest text is 16 digits and the terminator, so 24 bytes hold either word size.
  char buffer[24];
  // The width follows the word, 8 digits for a single and 16 for a double, so leading zeros show
  // and the first two digits are the exponent byte.
  std::snprintf(buffer, sizeof buffer, sizeof(Word) == 4 ? "%08llX" : "%016llX",
                static_cast<unsigned long long>(w));
  return buffer;
}

template <class Word>
::testing::AssertionResult sameOutcome(const char* what, Word a, Word b, const Outcome<Word>& expected,
                                       const Outcome<Word>& actual) {
  // The error flags have to agree first. After an error only its kind counts and the word is
  // ignored; without one the words must be identical, so a wrongly signed or non-canonical zero
  // fails too.
  if (expected.error == actual.error &&
      (expected.error ? expected.which == actual.which : expected.word == actual.word))
    return ::testing::AssertionSuccess();
  auto show = [](const Outcome<Word>& o) {
    return o.error ? std::string(whetcompiled::runtimeErrorText(o.which)) : hex(o.word);
  };
  return ::testing::AssertionFailure() << what << "(" << hex(a) << ", " << hex(b) << "): expected "
                                       << show(expected) << ", got " << show(actual);
}

// Random words of every kind: any exponent, close exponents (so that
// operands overlap and cancel), significands near all ones or a power of
// two (carries and ties), both signs, and zero.
template <class Word>
class Operands {
 public:
  explicit Operands(std::uint64_t seed) : random_(seed) {}

  // Draws two independent words, then in half of the cases replaces the exponent of b by one near
  // that of a. Two independent exponents out of 255 are mostly so far apart that a sum is just the
  // larger operand, which would seldom test alignment, cancellation or rounding. Picks 2 and 3
  // leave the pair as drawn.
  std::pair<Word, Word> next() {
    Word a = one(), b = one();
    const unsigned pick = unsigned(random_() % 4);
    if (pick == 0) {  // exponents within 3
      const int e = int(a >> kExponentShift);
      // The offset is -3 to 3. The clamp keeps the exponent in 1 to 255, because 0 in that byte
      // means the value zero; when a is zero, b gets an exponent of 1 to 3.
      const int eb = std::clamp(e + int(random_() % 7) - 3, 1, 255);
      // Only the exponent byte changes; sign and fraction stay. A b that was drawn as zero becomes
      // a positive power of two here.
      b = (b & ~(Word(0xFF) << kExponentShift)) | (Word(eb) << kExponentShift);
    } else if (pick == 1) {  // exponents within the precision and a little more
      const int e = int(a >> kExponentShift);
      // For the 24 bits of a single the span is 28, so the offset runs from -28 to 28. This covers
      // the distances at which the smaller operand slides past the last kept bit and only affects
      // the rounding.
      const int span = precisionOf<Word>() + 4;
      const int eb = std::clamp(e + int(random_() % (2 * span + 1)) - span, 1, 255);
      b = (b & ~(Word(0xFF) << kExponentShift)) | (Word(eb) << kExponentShift);
    }
    return {a, b};
  }

 private:
  // The exponent is the top byte, so the shift is 24 for a single and 56 for a double.
  static constexpr int kExponentShift = int(sizeof(Word) * 8) - 8;
  // The sign sits just below the exponent and the fraction fills the rest, 0x7FFFFF for a single.
  // The leading 1 of the significand is not stored.
  static constexpr Word kFractionMask = (Word(1) << (kExponentShift - 1)) - 1;

  // Seven of the sixteen kinds are special shapes and the other nine are uniform in exponent and
  // fraction. Kinds 1 to 4 shape the fraction and take any exponent; kinds 5 and 6 take any
  // fraction and push the exponent to an end of the range, where results underflow to 0 or
  // overflow.
  Word one() {
    const unsigned kind = unsigned(random_() % 16);
    if (kind == 0) return 0;
    Word fraction = Word(random_()) & kFractionMask;
    if (kind == 1) fraction = kFractionMask;                                     // all ones
    if (kind == 2) fraction = kFractionMask ^ (Word(random_()) & 0xF);           // near all ones
    if (kind == 3) fraction = Word(random_()) & 0xF;                             // near a power of 2
    if (kind == 4) fraction &= ~Word(0xFFFF) | Word(1);                          // few low bits
    // The ranges are 1 to 4, 252 to 255 and 1 to 255. None includes 0, so the zero word comes only
    // from kind 0.
    const Word exponent = kind == 5 ? Word(random_() % 4 + 1)                    // smallest
                          : kind == 6 ? Word(255 - random_() % 4)                // largest
                                      : Word(random_() % 255 + 1);
    const Word sign = Word(random_() & 1) << (kExponentShift - 1);
    return Word(exponent << kExponentShift) | sign | fraction;
  }

  // One generator serves all draws, so an added or removed draw changes the operands that follow.
  // Its raw output is reduced with %, not with a standard distribution, whose results may differ
  // between libraries.
  std::mt19937_64 random_;
};

// Runs the four operations and five comparisons on count pairs. A failed ASSERT leaves this
// function at once, so the first mismatch is the one reported, with its operands in hex.
template <class Word, class Value>
void checkRandomArithmetic(std::uint64_t seed, int count) {
  Operands<Word> operands(seed);
  for (int i = 0; i < count; ++i) {
    const auto [a, b] = operands.next();
    const Value x{a}, y{b};
    // The last argument of referenceAdd selects subtraction. Overflow and division by zero are
    // ordinary outcomes here: run has to report the same error that the reference predicts.
    ASSERT_TRUE(sameOutcome("add", a, b, referenceAdd(a, b, false),
                            run<Word>([&] { return (x + y).word; })));
    ASSERT_TRUE(sameOutcome("subtract", a, b, referenceAdd(a, b, true),
                            run<Word>([&] { return (x - y).word; })));
    ASSERT_TRUE(sameOutcome("multiply", a, b, referenceMultiply(a, b),
                            run<Word>([&] { return (x * y).word; })));
    ASSERT_TRUE(sameOutcome("divide", a, b, referenceDivide(a, b),
                            run<Word>([&] { return (x / y).word; })));
    // The order of the values is the sign of their exact difference.
    const Exact d = [&] {
      const Exact ex = decode(a), ey = decode(b);
      Exact r;
      if (ex.magnitude.isZero() && ey.magnitude.isZero()) return r;
      // Both magnitudes are brought to the smaller power of two by shifting left, which loses no
      // bits. For 3 * 2^0 and 1 * 2^2, low is 0 and the comparison is 3 against 4.
      const int low = std::min(ex.exponent2, ey.exponent2);
      const Big mx = ex.magnitude.shiftedLeft(ex.exponent2 - low);
      const Big my = ey.magnitude.shiftedLeft(ey.exponent2 - low);
      // Zero is tested before the sign, so it ranks between the negative and the positive values.
      const int sx = ex.magnitude.isZero() ? 0 : ex.negative ? -1 : 1;
      const int sy = ey.magnitude.isZero() ? 0 : ey.negative ? -1 : 1;
      int order;
      if (sx != sy) {
        order = sx < sy ? -1 : 1;
      } else {
        // With equal signs the magnitudes decide, and for two negative values the factor -1 turns
        // the order round: -3 is below -2 although 3 is above 2.
        order = sx * compare(mx, my);
      }
      r.negative = order < 0;
      // Only the sign of the difference and whether it is zero are used below, so 1 stands for any
      // nonzero size.
      if (order != 0) r.magnitude = Big(1);
      return r;
    }();
    const bool less = d.negative, equal = d.magnitude.isZero();
    ASSERT_EQ(x < y, less) << hex(a) << " " << hex(b);
    ASSERT_EQ(x <= y, less || equal) << hex(a) << " " << hex(b);
    ASSERT_EQ(x == y, equal) << hex(a) << " " << hex(b);
    ASSERT_EQ(x > y, !less && !equal) << hex(a) << " " << hex(b);
  }
}

TEST_F(WhetcompiledMbf, SingleArithmeticMatchesTheExactReference) {
  checkRandomArithmetic<std::uint32_t, Single>(20260305, 100000);
}

TEST_F(WhetcompiledMbf, DoubleArithmeticMatchesTheExactReference) {
  checkRandomArithmetic<std::uint64_t, Double>(19870601, 100000);
}

TEST_F(WhetcompiledMbf, ConversionsMatchTheExactReference) {
  Operands<std::uint64_t> operands(42);
  std::mt19937_64 random(7);
  for (int i = 0; i < 50000; ++i) {
    const std::uint64_t a = operands.next().first;
    const Exact x = decode(a);
    // Double to single: rounded once to 24 bits.
    ASSERT_TRUE(sameOutcome("toSingle", std::uint32_t(a >> 32), 0u,
                            roundExact<std::uint32_t>(x.negative, x.magnitude, x.exponent2),
                            run<std::uint32_t>([&] { return Double{a}.toSingle().word; })));
    // Single to double is exact.
    const std::uint32_t s = std::uint32_t(a >> 32);
    const Exact xs = decode(s);
    ASSERT_EQ(Double::fromSingle(Single{s}).word,
              roundExact<std::uint64_t>(xs.negative, xs.magnitude, xs.exponent2).word);
    // Integers: exact up to the precision, rounded beyond it.
    const std::int64_t n = std::int64_t(random()) >> (random() % 64);
    // The negation is done unsigned, because the smallest 64-bit integer has no positive
    // counterpart; it gives 2^63.
    const Big magnitude(Uint128(n < 0 ? 0 - std::uint64_t(n) : std::uint64_t(n)));
    ASSERT_EQ(Single::fromInteger(n).word, roundExact<std::uint32_t>(n < 0, magnitude, 0).word) << n;
    ASSERT_EQ(Double::fromInteger(n).word, roundExact<std::uint64_t>(n < 0, magnitude, 0).word) << n;
    // int(): the whole part, towards zero.
    Big whole = x.magnitude;
    int wholeExponent = x.exponent2;
    // A negative exponent counts the bits below the point, and shifting them off truncates the
    // magnitude. As the sign is held apart, this goes towards zero: -(5 * 2^-1) is -2.5 and
    // becomes -2. With an exponent of 0 or more the value is whole already.
    if (wholeExponent < 0) {
      whole = x.magnitude.shiftedRight(-wholeExponent);
      wholeExponent = 0;
    }
    ASSERT_EQ(Double{a}.wholePart().word,
              roundExact<std::uint64_t>(x.negative, whole, wholeExponent).word)
        << hex(a);
    // Every single is a host double, and back.
    const double host = Single{s}.toHostDouble();
    int e = 0;
    // frexp gives a fraction from 0.5 up to 1, so 24 places up it is the whole 24-bit significand.
    // For 1.0 it gives 0.5 and e = 1, hence 8388608 * 2^-23.
    const double fraction = std::frexp(std::fabs(host), &e);
    const Exact back = decode(s);
    // Zero has no significand or exponent to compare; the round trip below still covers it, and
    // also the sign that fabs removed.
    if (!back.magnitude.isZero()) {
      ASSERT_EQ(std::ldexp(fraction, 24), double(back.magnitude.limbs[0])) << hex(s);
      ASSERT_EQ(e - 24, back.exponent2) << hex(s);
    }
    ASSERT_EQ(Single::fromHostDouble(host).word, s);
  }
}

// ---- corner cases ----

std::string errorOf(const std::function<void()>& op) {
  try {
    op();
  } catch (const Raised& r) {
    return whetcompiled::runtimeErrorText(r.error);
  }
  return "none";
}

TEST_F(WhetcompiledMbf, SingleCornerCases) {
  // The top byte less 129 is the power of two: 0x81 is 129, so 2^0, and 0x69 is 105, so 2^-24.
  const Single one{0x81000000};           // 1.0
  const Single halfUnitOfOne{0x69000000}; // 2^-24
  const Single oneUp{0x81000001};         // 1 + 2^-23
  const Single largest{0xFF7FFFFF};
  const Single smallest{0x01000000};      // 2^-128
  const Single half{0x80000000};
  const Single two{0x82000000};
  struct Case {
    const char* what;
    Single actual;
    std::uint32_t expected;
  };
  // The operators run while this table is built, so an unexpected error ends the test before any
  // row is compared. In the product row the exact value is 2 + 2^-23 - 2^-46. Singles just above 2
  // are 2^-22 apart, so it lies slightly below the midpoint and rounds down to 2.0. The difference
  // of the two smallest values is 2^-151, far below 2^-128, and becomes 0.
  const Case cases[] = {
      // A tie rounds to the even neighbour, down or up.
      {"1 + 2^-24", one + halfUnitOfOne, 0x81000000},
      {"(1 + 2^-23) + 2^-24", oneUp + halfUnitOfOne, 0x81000002},
      // All ones plus half a unit carries into the next exponent: 2.0.
      {"(2 - 2^-23) + 2^-24", Single{0x817FFFFF} + halfUnitOfOne, 0x82000000},
      {"(2 - 2^-23) * (1 + 2^-23)", Single{0x817FFFFF} * oneUp, 0x82000000},
      // Cancellation: an exact zero, and a one-unit difference.
      {"x - x", oneUp - oneUp, 0},
      {"1 - (1 + 2^-23)", one - oneUp, 0x6A800000},
      // Below the smallest exponent the result is 0, without an error.
      {"smallest * 0.5", smallest * half, 0},
      {"smallest / 2", smallest / two, 0},
      {"(smallest + 1 unit) - smallest", Single{0x01000001} - smallest, 0},
      {"smallest * 1", smallest * one, 0x01000000},
      // Zero is one canonical, unsigned word.
      {"-0", -Single{0}, 0},
      {"0 * largest", Single{0} * largest, 0},
      {"0 / largest", Single{0} / largest, 0},
      {"-(-1)", -(-one), 0x81000000},
      {"largest - largest", largest - largest, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual.word, c.expected) << c.what;

  // The largest value already has exponent byte 255, so doubling it by any of these three
  // operations would need 256.
  EXPECT_EQ(errorOf([&] { (void)(largest + largest); }), "Overflow");
  EXPECT_EQ(errorOf([&] { (void)(largest * two); }), "Overflow");
  EXPECT_EQ(errorOf([&] { (void)(largest / half); }), "Overflow");
  // Half a unit above the largest value: a tie that rounds up from odd.
  EXPECT_EQ(errorOf([&] { (void)(largest + Single{0xE7000000}); }), "Overflow");
  EXPECT_EQ(errorOf([&] { (void)(one / Single{0}); }), "Division by zero");
  // A zero divisor is an error even when the dividend is zero.
  EXPECT_EQ(errorOf([&] { (void)(Single{0} / Single{0}); }), "Division by zero");
  // The 56 one bits do not fit in 24; rounding up carries to 2^127, one past the largest single
  // exponent.
  EXPECT_EQ(errorOf([&] { (void)(Double{0xFF7FFFFFFFFFFFFFull}.toSingle()); }), "Overflow");
  EXPECT_EQ(errorOf([] { (void)Single::fromHostDouble(std::numeric_limits<double>::infinity()); }),
            "Overflow");
  EXPECT_EQ(errorOf([] { (void)Single::fromHostDouble(std::numeric_limits<double>::quiet_NaN()); }),
            "Illegal function call");
  EXPECT_EQ(Single::fromHostDouble(1e-300).word, 0u);
  EXPECT_EQ(Single::fromHostDouble(1.0 + 0x1p-24).word, 0x81000000u);  // a tie, to even
  // The extra 2^-40 lies far below the last kept bit but breaks the tie, so the conversion may not
  // drop low bits before it rounds.
  EXPECT_EQ(Single::fromHostDouble(1.0 + 0x1p-24 + 0x1p-40).word, 0x81000001u);
}

TEST_F(WhetcompiledMbf, IntegersAndWholePart) {
  EXPECT_EQ(Single::fromInteger((1 << 24) + 1).word, Single::fromInteger(1 << 24).word);  // tie, even
  EXPECT_EQ(Single::fromInteger((1 << 24) + 3).word, Single::fromInteger((1 << 24) + 4).word);
  // -2^63 has the exponent byte 63 + 129 = 192, which is 0xC0, and then the sign bit 0x80.
  EXPECT_EQ(Double::fromInteger(std::numeric_limits<std::int64_t>::min()).word, 0xC080000000000000ull);
  EXPECT_EQ(Double::fromInteger(-1).word, 0x8180000000000000ull);

  const Single minusTwo = Single::fromInteger(-2), minusOne = Single::fromInteger(-1),
               zero = Single::fromInteger(0), one = Single::fromInteger(1);
  EXPECT_TRUE(minusTwo < minusOne && minusOne < zero && zero < one);
  // The last byte is the exponent; when it is 0 the value is zero whatever the other three hold.
  EXPECT_TRUE(zero <= zero && zero == Single::fromBytes(0x12, 0x34, 0x56, 0x00));
  EXPECT_FALSE(one <= minusOne);

  // int() keeps the whole part, towards zero.
  struct Case {
    float value;
    float whole;
  };
  // Each value fits a single exactly, so no rounding can hide a wrong whole part; 8388607.5 uses
  // all 24 bits.
  for (const Case& c : {Case{2.5f, 2.0f}, Case{-2.5f, -2.0f}, Case{0.75f, 0.0f}, Case{-0.75f, 0.0f},
                        Case{1.0f, 1.0f}, Case{28.75f, 28.0f}, Case{8388607.5f, 8388607.0f}}) {
    const Double x = Double::fromSingle(Single::fromHostDouble(c.value));
    EXPECT_EQ(x.wholePart().toSingle().toHostDouble(), double(c.whole)) << c.value;
  }
  // 2^30 + 0.5 needs the double's precision; 2^60 has no bits below the point.
  const Double x = Double::fromInteger(1 << 30) + Double::fromSingle(Single::fromHostDouble(0.5));
  // The sum spans 32 bits, from 2^30 down to 2^-1, so a single would have lost the half before
  // wholePart saw it.
  EXPECT_EQ(x.wholePart().word, Double::fromInteger(1 << 30).word);
  const Double big = Double::fromInteger(std::int64_t(1) << 60);
  EXPECT_EQ(big.wholePart().word, big.word);
}

// The constants as bytes: each decodes to its intended value, and the three
// that the design gives as bytes round-trip through the nearest single.
TEST_F(WhetcompiledMbf, ConstantBytesHoldTheirValues) {
  // Lists the bytes from the lowest up, so the exponent comes last.
  auto bytesOf = [](Single s) {
    return std::vector<int>{s.byte(0), s.byte(1), s.byte(2), s.byte(3)};
  };
  // The exponent byte 0x7F gives 2^-2, and the significand with its leading 1 is 0xFFFCB9, so the
  // value is 16776377 / 2^25, about 0.499975.
  EXPECT_EQ(bytesOf(whetcompiled::kT), (std::vector<int>{0xB9, 0xFC, 0x7F, 0x7F}));
  EXPECT_EQ(bytesOf(whetcompiled::kT1), (std::vector<int>{0x62, 0x10, 0x00, 0x80}));
  EXPECT_EQ(bytesOf(whetcompiled::kRateFactor), (std::vector<int>{0xBD, 0x37, 0x06, 0x6D}));
  // The host's nearest single to each decimal has the same 24-bit
  // significand, so it is the same value.
  EXPECT_EQ(whetcompiled::kT.toHostDouble(), double(0.499975f));
  EXPECT_EQ(whetcompiled::kT1.toHostDouble(), double(0.50025f));
  EXPECT_EQ(whetcompiled::kRateFactor.toHostDouble(), double(0.000001f));
  EXPECT_EQ(bytesOf(Single::fromHostDouble(double(0.499975f))), bytesOf(whetcompiled::kT));
  EXPECT_EQ(bytesOf(Single::fromHostDouble(double(0.50025f))), bytesOf(whetcompiled::kT1));
  EXPECT_EQ(bytesOf(Single::fromHostDouble(double(0.000001f))), bytesOf(whetcompiled::kRateFactor));

  // A double's value through the exact reference (56 bits fit a long double).
  auto value = [](Double d) {
    const Exact x = decode(d.word);
    long double m = 0;
    // Joins the 32-bit limbs from the highest down, multiplying by 2^32 at each step.
    for (size_t i = x.magnitude.limbs.size(); i-- > 0;) m = m * 4294967296.0L + x.magnitude.limbs[i];
    return std::ldexp(m, x.exponent2) * (x.negative ? -1 : 1);
  };
  struct SingleCase {
    Single constant;
    double value;
  };
  using namespace whetcompiled;
  for (const SingleCase& c : {SingleCase{kT2, 2}, SingleCase{kSingleZero, 0}, SingleCase{kSingleOne, 1},
                              SingleCase{kSingleMinusOne, -1}, SingleCase{kSingleTwo, 2},
                              SingleCase{kSingleThree, 3}, SingleCase{kSingleHalf, 0.5},
                              SingleCase{kSingleThreeQuarters, 0.75}, SingleCase{kSingleFive, 5},
                              SingleCase{kSingleSeven, 7}, SingleCase{kSingleEight, 8},
                              SingleCase{kSingleNine, 9}, SingleCase{kSecondsPerHour, 3600},
                              SingleCase{kSecondsPerMinute, 60}})
    EXPECT_EQ(c.constant.toHostDouble(), c.value);
  struct DoubleCase {
    Double constant;
    long double value;
  };
  // The expected values with an f suffix are singles widened without change: 2.4f is about
  // 2.4000001, so a constant holding 2.4 to double precision would fail here.
  for (const DoubleCase& c :
       {DoubleCase{kDoubleOne, 1}, DoubleCase{kFactorN1, 12}, DoubleCase{kFactorN2, 14},
        DoubleCase{kFactorN3, 345}, DoubleCase{kFactorN4, 210}, DoubleCase{kFactorN5, 32},
        DoubleCase{kFactorN6, 899}, DoubleCase{kFactorN7, 616}, DoubleCase{kFactorN8, 93},
        DoubleCase{kOpsN1, 16}, DoubleCase{kOpsN2, 96}, DoubleCase{kOpsN3, 3}, DoubleCase{kOpsN4, 15},
        DoubleCase{kOpsN5, 26}, DoubleCase{kOpsN6, 6}, DoubleCase{kOpsN7, 3}, DoubleCase{kOpsN8, 4},
        DoubleCase{kScale12, 12}, DoubleCase{kScale6, 6}, DoubleCase{kScale4, 4},
        DoubleCase{kScale2_4, 2.4f}, DoubleCase{kScale1_7, 1.7f}, DoubleCase{kScale1_5, 1.5},
        DoubleCase{kScale1_2, 1.2f}, DoubleCase{kTargetSeconds, 180}, DoubleCase{kWorkUnit, 0.1f}})
    EXPECT_EQ(value(c.constant), c.value) << hex(c.constant.word);
}

}  // namespace
