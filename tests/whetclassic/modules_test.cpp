// SPDX-License-Identifier: MIT
// The modules' arithmetic: extended temporaries, rounding to single only on
// a store, the unrounded operands reused where the classic formulas say.
// Expected bit patterns were computed independently with exact rational
// arithmetic rounded to a 64-bit significand for every intermediate and to
// 24 bits on every store; the same computation with every intermediate
// rounded to single, or with the stored value in place of the unrounded one,
// gives different patterns (noted per line), so these lines catch both.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/x87.h"
#include "tests/support/float_bits.h"
#include "whetclassic/modules.h"

namespace whetclassic {
namespace {

using testsupport::bitsOf;
using testsupport::fromBits;

// Distance in units in the last place between two positive singles.
std::int64_t ulpsApart(float a, float b) {
  return std::llabs(std::int64_t(bitsOf(a)) - std::int64_t(bitsOf(b)));
}

class WhetclassicModules : public ::testing::Test {
 protected:
  void SetUp() override {
    setNumericEnvironment();
    T = kT, T1 = kT1, T2 = kT2;  // as WMAINP sets them on entry
  }
};

TEST_F(WhetclassicModules, ConstantsAndControlWord) {
  EXPECT_EQ(bitsOf(kT), 0x3EFFFCB9u);
  EXPECT_EQ(bitsOf(kT1), 0x3F0001A3u);
  EXPECT_EQ(bitsOf(kT2), 0x40000000u);
  // Precision (64-bit significand), rounding (to nearest) and the six
  // exception masks; the remaining bits are reserved on current x87 units.
  EXPECT_EQ(platform::x87ControlWord() & 0x0F3F, 0x033F);
}

TEST_F(WhetclassicModules, CheckValuesAfterTheLinesWithLoopTen) {
  WorkArea w{};
  setLoopCounts(w, 10);
  ASSERT_EQ(w.N1, 120);
  ASSERT_EQ(w.N6, 8990);

  // Single intermediates: 0xBD8BF70D ...; stored instead of unrounded
  // operands: 0xBD8BF755 ...
  lineN1(w);
  EXPECT_EQ(bitsOf(E1[0]), 0xBD8BF753u);
  EXPECT_EQ(bitsOf(E1[1]), 0xBEECDECCu);
  EXPECT_EQ(bitsOf(E1[2]), 0xBF3ACEC6u);
  EXPECT_EQ(bitsOf(E1[3]), 0xBF8FDE7Du);

  // Single intermediates: 0xBD62A259 ...
  lineN2(w);
  EXPECT_EQ(bitsOf(E1[0]), 0xBD62A76Au);
  EXPECT_EQ(bitsOf(E1[1]), 0xBEE51611u);
  EXPECT_EQ(bitsOf(E1[2]), 0xBF36021Au);
  EXPECT_EQ(bitsOf(E1[3]), 0xBF8D3224u);

  // 3450 iterations, an even number: J ends at 1.
  lineN3(w);
  EXPECT_EQ(J, 1);

  // J, K, L stay 1, 2, 3; elements 1 and 2 become 6, 3 and 4 keep N2's.
  lineN4(w);
  EXPECT_EQ(J, 1);
  EXPECT_EQ(K, 2);
  EXPECT_EQ(L, 3);
  EXPECT_EQ(E1[0], 6.0f);
  EXPECT_EQ(E1[1], 6.0f);
  EXPECT_EQ(bitsOf(E1[2]), 0xBF36021Au);
  EXPECT_EQ(bitsOf(E1[3]), 0xBF8D3224u);

  // The elementary functions are the library's, so these two lines are
  // compared with a double-precision evaluation of the same formula (same
  // roundings to single) within a few units in the last place; a wrong
  // operand or a missing rounding moves them much further.
  lineN5(w);
  EXPECT_LE(ulpsApart(w.X, fromBits(0x3EFB1674u)), 4) << w.X;
  EXPECT_LE(ulpsApart(w.Y, fromBits(0x3EFB1482u)), 4) << w.Y;

  // Single intermediates: 0x3F7FFD15, 0x3F8000B9, 0x3F7FFF44; stored
  // instead of unrounded operands: 0x3F7FFCB8, 0x3F80008B, 0x3F7FFEE7.
  lineN6(w);
  EXPECT_EQ(bitsOf(w.X), 0x3F7FDAB4u);
  EXPECT_EQ(bitsOf(w.Y), 0x3F7FDF11u);
  EXPECT_EQ(bitsOf(w.Z), 0x3F7FDCE2u);

  // 6160 permutations, an even number: (3, 2, 3); element 4 is untouched.
  lineN7(w);
  EXPECT_EQ(E1[0], 3.0f);
  EXPECT_EQ(E1[1], 2.0f);
  EXPECT_EQ(E1[2], 3.0f);
  EXPECT_EQ(bitsOf(E1[3]), 0xBF8D3224u);

  lineN8(w);
  EXPECT_LE(ulpsApart(w.X, fromBits(0x3F428602u)), 4) << w.X;
}

TEST_F(WhetclassicModules, LinesWithNoIterationsLeaveTheStartingValues) {
  WorkArea w{};
  setLoopCounts(w, 0);
  lineN1(w);
  EXPECT_EQ(E1[0], 1.0f);
  EXPECT_EQ(E1[3], -1.0f);
  lineN5(w);
  EXPECT_EQ(w.X, 0.5f);
  EXPECT_EQ(w.Y, 0.5f);
  lineN6(w);
  EXPECT_EQ(w.Z, 1.0f);
  lineN8(w);
  EXPECT_EQ(w.X, 0.75f);
}

TEST_F(WhetclassicModules, LoopAndOperationCountsBeyondThirtyTwoBits) {
  // A three-minute final run on a current machine: 899 x 3,000,000 does
  // not fit 32 bits.
  WorkArea w{};
  setLoopCounts(w, 3000000);
  EXPECT_EQ(w.N6, 2697000000);
  EXPECT_EQ(loopCount(w, 6), 2697000000);
  EXPECT_EQ(loopCount(w, 3), 1035000000);
  // Operations credited: 2,697,000,000 x 6 rounded once to single.
  EXPECT_EQ(bitsOf(float(loopCount(w, 6) * kReportLines[5].definition.opsPerIteration)), 0x5071216Eu);
}

TEST(WhetclassicPOUT2, RateFactorFromTheLineTime) {
  struct Case {
    float seconds;
    std::uint32_t factorBits;
  };
  const Case cases[] = {
      {0.5f, 0x360637BDu},
      {0.75f, 0x35B2F4FCu},
      {1.3f, 0x354E7D23u},
      {25.0f, 0x332BCC77u},
      {0.0f, 0u},         // the clock did not move: rate 0
      {-86399.25f, 0u},   // midnight inside the line: rate 0
  };
  for (const Case& c : cases) {
    float TIMES[8] = {}, OPS[8] = {}, FLOPS[8] = {}, FACTOR[8] = {};
    TIMES[4] = c.seconds;
    const std::int32_t k = 5;
    POUT2(k, TIMES, OPS, FLOPS, FACTOR);
    EXPECT_EQ(bitsOf(FACTOR[4]), c.factorBits) << c.seconds;
    EXPECT_EQ(FACTOR[0], 0.0f);
  }
}

}  // namespace
}  // namespace whetclassic
