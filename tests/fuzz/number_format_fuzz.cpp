// SPDX-License-Identifier: MIT
// Fuzzes whetcompiled's number format: every operation of both widths on
// any pair of words must give the word (or the run-time error) of the exact
// rational reference, and the comparisons the order of the exact values.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tests/whetcompiled/mbf_reference.h"
#include "whetcompiled/mbf.h"
#include "whetcompiled/runtime_error.h"

namespace {

using namespace mbfreference;

template <class Word>
bool same(const Outcome<Word>& expected, const Outcome<Word>& actual) {
  return expected.error == actual.error &&
         (expected.error ? expected.which == actual.which : expected.word == actual.word);
}

// Zero is only ever the all-zero word: an exponent byte of 0 means 0.
template <class Word>
Word canonical(Word w) {
  return (w >> (sizeof(Word) * 8 - 8)) == 0 ? Word(0) : w;
}

// The sign of the exact difference a - b.
template <class Word>
int order(Word a, Word b) {
  const Exact x = decode(a), y = decode(b);
  const int sx = x.magnitude.isZero() ? 0 : x.negative ? -1 : 1;
  const int sy = y.magnitude.isZero() ? 0 : y.negative ? -1 : 1;
  if (sx != sy) return sx < sy ? -1 : 1;
  if (sx == 0) return 0;
  const int low = std::min(x.exponent2, y.exponent2);
  return sx * compare(x.magnitude.shiftedLeft(x.exponent2 - low),
                      y.magnitude.shiftedLeft(y.exponent2 - low));
}

template <class Word, class Value>
void check(Word a, Word b) {
  a = canonical(a), b = canonical(b);
  const Value x{a}, y{b};
  if (!same(referenceAdd(a, b, false), run<Word>([&] { return (x + y).word; }))) std::abort();
  if (!same(referenceAdd(a, b, true), run<Word>([&] { return (x - y).word; }))) std::abort();
  if (!same(referenceMultiply(a, b), run<Word>([&] { return (x * y).word; }))) std::abort();
  if (!same(referenceDivide(a, b), run<Word>([&] { return (x / y).word; }))) std::abort();
  const int o = order(a, b);
  if ((x < y) != (o < 0) || (x == y) != (o == 0) || (x > y) != (o > 0) || (x <= y) != (o <= 0))
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto previous = whetcompiled::setRuntimeErrorHandler(throwRaised);
  (void)previous;
  if (size >= 8) {
    std::uint32_t a, b;
    std::memcpy(&a, data, 4);
    std::memcpy(&b, data + 4, 4);
    check<std::uint32_t, whetcompiled::Single>(a, b);
  }
  if (size >= 24) {
    std::uint64_t a, b;
    std::memcpy(&a, data + 8, 8);
    std::memcpy(&b, data + 16, 8);
    check<std::uint64_t, whetcompiled::Double>(a, b);
  }
  return 0;
}
