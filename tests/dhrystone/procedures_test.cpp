// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dhrystone/dhry.h"

using namespace dhrystone;

namespace {

// Each test starts from the state of a program that has just started (all
// zero) and has been set up once, with the check element at 10.
class DhryWorkload : public ::testing::Test {
 protected:
  // The globals outlive each test while gtest builds a new fixture for each, so they are cleared
  // here by hand. DhryInit has to run before the second record is cleared, because it sets
  // PtrGlobNext, which is null until then.
  void SetUp() override {
    PtrGlob = nullptr;
    PtrGlobNext = nullptr;
    IntGlob = 0;
    BoolGlob = 0;
    Char1Glob = 0;
    Char2Glob = 0;
    std::memset(Array1Glob, 0, sizeof Array1Glob);
    std::memset(Array2Glob, 0, sizeof Array2Glob);
    DhryInit(context);
    std::memset(PtrGlobNext, 0, sizeof *PtrGlobNext);  // never set before Proc1 fills it
    Array2Glob[8][7] = 10;
  }

  // Runs add up: nothing is reset between calls, so a second call carries on from the state the
  // first one left.
  void run(int runs) {
    for (int i = 0; i < runs; ++i) DhryRun(context);
  }

  // The state after every run; only the check element depends on the
  // number of runs.
  void expectStateAfterRun(std::int32_t checkElement) {
    EXPECT_EQ(IntGlob, 5);
    EXPECT_EQ(BoolGlob, kTrue);
    EXPECT_EQ(Char1Glob, 'A');
    EXPECT_EQ(Char2Glob, 'B');

    // Zero everywhere except the cells set below, so a stray write to another element fails the
    // comparison too.
    Array1Dim expected1{};
    expected1[8] = 7;
    expected1[9] = 7;
    expected1[38] = 8;
    for (int i = 0; i < 51; ++i) EXPECT_EQ(Array1Glob[i], expected1[i]) << "Array1Glob[" << i << "]";
    // Static storage keeps its contents from one call to the next, hence the clearing before the
    // expected cells are set.
    static Array2Dim expected2;
    std::memset(expected2, 0, sizeof expected2);
    expected2[8][7] = checkElement;
    expected2[8][8] = 8;
    expected2[8][9] = 8;
    expected2[28][8] = 7;
    for (int i = 0; i < 51; ++i)
      for (int j = 0; j < 51; ++j)
        EXPECT_EQ(Array2Glob[i][j], expected2[i][j]) << "Array2Glob[" << i << "][" << j << "]";

    // A failed ASSERT leaves only this helper, before the null pointer is dereferenced; the
    // calling test goes on.
    ASSERT_NE(PtrGlob, nullptr);
    ASSERT_NE(PtrGlobNext, nullptr);
    EXPECT_EQ(PtrGlob->PtrComp, PtrGlobNext);
    EXPECT_EQ(PtrGlob->Discr, Ident1);
    EXPECT_EQ(PtrGlob->EnumComp, Ident3);
    EXPECT_EQ(PtrGlob->IntComp, 17);
    EXPECT_STREQ(PtrGlob->StringComp, "DHRYSTONE PROGRAM, SOME STRING");
    // The second record points to itself: it holds the same PtrComp as the first, which is the
    // address of the second.
    EXPECT_EQ(PtrGlobNext->PtrComp, PtrGlobNext);
    EXPECT_EQ(PtrGlobNext->Discr, Ident1);
    EXPECT_EQ(PtrGlobNext->EnumComp, Ident2);
    EXPECT_EQ(PtrGlobNext->IntComp, 18);
    EXPECT_STREQ(PtrGlobNext->StringComp, "DHRYSTONE PROGRAM, SOME STRING");

    EXPECT_EQ(context.IntLoc1, 7);
    EXPECT_EQ(context.IntLoc2, 3);
    EXPECT_EQ(context.IntLoc3, 9);
    EXPECT_EQ(context.EnumLoc, Ident2);
    EXPECT_STREQ(context.String1Loc, "DHRYSTONE PROGRAM, 1'ST STRING");
    EXPECT_STREQ(context.String2Loc, "DHRYSTONE PROGRAM, 2'ND STRING");
  }

  RunContext context{};
};

TEST_F(DhryWorkload, InitLinksTheTwoRecords) {
  EXPECT_NE(PtrGlob, PtrGlobNext);
  EXPECT_EQ(PtrGlob->PtrComp, PtrGlobNext);
  EXPECT_EQ(PtrGlob->Discr, Ident1);
  EXPECT_EQ(PtrGlob->EnumComp, Ident3);
  EXPECT_EQ(PtrGlob->IntComp, 40);
  EXPECT_STREQ(PtrGlob->StringComp, "DHRYSTONE PROGRAM, SOME STRING");
  EXPECT_STREQ(context.String1Loc, "DHRYSTONE PROGRAM, 1'ST STRING");
}

// Each run adds one to the check element: 10 + 1 = 11, then 11 + 999 = 1010, and after the reset
// 10 + 25 = 35.
TEST_F(DhryWorkload, StateAfterOneRunAndAfterManyRuns) {
  run(1);
  expectStateAfterRun(11);
  run(999);
  expectStateAfterRun(1010);
  // A new pass starts the check element again; the rest carries over.
  Array2Glob[8][7] = 10;
  run(25);
  expectStateAfterRun(35);
}

TEST_F(DhryWorkload, Proc6MapsEachEnumeration) {
  struct Case {
    Enumeration in;
    OneToFifty intGlob;
    Enumeration out;
  };
  // Only Ident2 is tried with several values of IntGlob: 100 still gives Ident4 and 101 gives
  // Ident1, which pins the limit as strictly above 100.
  const Case cases[] = {{Ident1, 5, Ident1}, {Ident2, 5, Ident4},  {Ident3, 5, Ident2},
                        {Ident4, 5, Ident4}, {Ident5, 5, Ident3},  {Ident2, 101, Ident1},
                        {Ident2, 100, Ident4}};
  for (const Case& c : cases) {
    IntGlob = c.intGlob;
    // No case expects Ident5, so a Proc6 that leaves its output unwritten fails.
    Enumeration out = Ident5;
    Proc6(c.in, out);
    EXPECT_EQ(out, c.out) << "Proc6(" << int(c.in) << ") with IntGlob " << c.intGlob;
  }
}

TEST_F(DhryWorkload, FunctionsAndProc7OnTheRunsData) {
  EXPECT_EQ(Func1('A', 'C'), Ident1);
  EXPECT_EQ(Func1('C', 'C'), Ident2);

  const String30 first = "DHRYSTONE PROGRAM, 1'ST STRING";
  const String30 second = "DHRYSTONE PROGRAM, 2'ND STRING";
  // The strings first differ at the digit, '1' before '2'; the result is true only when the first
  // argument sorts after the second.
  EXPECT_EQ(Func2(first, second), kFalse);
  EXPECT_EQ(Func2(second, first), kTrue);

  for (Enumeration e : {Ident1, Ident2, Ident3, Ident4, Ident5})
    EXPECT_EQ(Func3(e), e == Ident3 ? kTrue : kFalse) << int(e);

  OneToFifty x = 0;
  // The result is the sum of both inputs plus 2: 2 + 3 + 2 = 7, and below 6 + 10 + 2 = 18.
  Proc7(2, 3, x);
  EXPECT_EQ(x, 7);
  Proc7(6, 10, x);
  EXPECT_EQ(x, 18);
}

}  // namespace
