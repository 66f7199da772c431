// SPDX-License-Identifier: MIT
// The Dhrystone 1.1 procedures and one run through them.
//
// Dhrystone figures are only comparable when every procedure is a real
// call with its arguments passed as written (by value or by reference) and
// the string copy and comparison are real library calls. So every function
// here is kept out of line and away from interprocedural optimisation
// (no inlining, cloning, constant propagation across calls or turning
// references into values), and this file is built with the compiler's own
// expansion of strcpy and strcmp turned off (see CMakeLists.txt).

#include <cstring>

#include "dhrystone/dhry.h"

#if defined(__clang__)
#define DHRY_SEPARATE __attribute__((noinline))
#else
#define DHRY_SEPARATE __attribute__((noipa))
#endif

namespace dhrystone {

RecordPtr PtrGlob;
RecordPtr PtrGlobNext;
OneToFifty IntGlob;
Boolean BoolGlob;
CapitalLetter Char1Glob;
CapitalLetter Char2Glob;
Array1Dim Array1Glob;
Array2Dim Array2Glob;

namespace {
// The two records live in static storage: creating them cannot fail, and
// setting up again (as the tests do) reuses them.
RecordType globRecord;
RecordType globNextRecord;
}  // namespace

DHRY_SEPARATE void DhryInit(RunContext& context) {
  PtrGlobNext = &globNextRecord;
  PtrGlob = &globRecord;
  PtrGlob->PtrComp = PtrGlobNext;
  PtrGlob->Discr = Ident1;
  PtrGlob->EnumComp = Ident3;
  PtrGlob->IntComp = 40;
  std::strcpy(PtrGlob->StringComp, "DHRYSTONE PROGRAM, SOME STRING");
  std::strcpy(context.String1Loc, "DHRYSTONE PROGRAM, 1'ST STRING");
}

DHRY_SEPARATE void DhryRun(RunContext& c) {
  Proc5();
  Proc4();
  c.IntLoc1 = 2;
  c.IntLoc2 = 3;
  std::strcpy(c.String2Loc, "DHRYSTONE PROGRAM, 2'ND STRING");
  c.EnumLoc = Ident2;
  BoolGlob = !Func2(c.String1Loc, c.String2Loc);
  while (c.IntLoc1 < c.IntLoc2) {
    Proc7(c.IntLoc1, c.IntLoc2, c.IntLoc3);
    c.IntLoc1 = static_cast<OneToFifty>(c.IntLoc1 + 1);
  }
  Proc8(Array1Glob, Array2Glob, c.IntLoc1, c.IntLoc3);
  Proc1(PtrGlob);
  for (c.CharIndex = 'A'; c.CharIndex <= Char2Glob; ++c.CharIndex) {
    if (c.EnumLoc == Func1(c.CharIndex, 'C')) Proc6(Ident1, c.EnumLoc);
  }
  // A 16-bit product, as every integer of the benchmark.
  c.IntLoc3 = static_cast<OneToFifty>(c.IntLoc2 * c.IntLoc1);
  Proc2(c.IntLoc1);
}

DHRY_SEPARATE void Proc1(RecordPtr PtrParIn) {
  RecordType& Next = *PtrParIn->PtrComp;
  // The whole record at once: the structure assignment is part of the work.
  Next = *PtrGlob;
  PtrParIn->IntComp = 5;
  Next.IntComp = PtrParIn->IntComp;
  Next.PtrComp = PtrParIn->PtrComp;
  Proc3(Next.PtrComp);
  if (Next.Discr == Ident1) {
    Next.IntComp = 6;
    Proc6(PtrParIn->EnumComp, Next.EnumComp);
    Next.PtrComp = PtrGlob->PtrComp;
    Proc7(Next.IntComp, 10, Next.IntComp);
  } else {
    *PtrParIn = Next;
  }
}

DHRY_SEPARATE void Proc2(OneToFifty& IntParIO) {
  OneToFifty IntLoc = static_cast<OneToFifty>(IntParIO + 10);
  // Read only after the body has set it, for the run's data (Char1Glob is
  // 'A'); any other starting value would do.
  Enumeration EnumLoc = Ident2;
  do {
    if (Char1Glob == 'A') {
      IntLoc = static_cast<OneToFifty>(IntLoc - 1);
      IntParIO = static_cast<OneToFifty>(IntLoc - IntGlob);
      EnumLoc = Ident1;
    }
  } while (EnumLoc != Ident1);
}

DHRY_SEPARATE void Proc3(RecordPtr& PtrParOut) {
  if (PtrGlob != nullptr)
    PtrParOut = PtrGlob->PtrComp;
  else
    IntGlob = 100;
  Proc7(10, IntGlob, PtrGlob->IntComp);
}

DHRY_SEPARATE void Proc4() { Char2Glob = 'B'; }

DHRY_SEPARATE void Proc5() {
  Char1Glob = 'A';
  BoolGlob = kFalse;
}

DHRY_SEPARATE void Proc6(Enumeration EnumParIn, Enumeration& EnumParOut) {
  EnumParOut = EnumParIn;
  if (!Func3(EnumParIn)) EnumParOut = Ident4;
  switch (EnumParIn) {
    case Ident1:
      EnumParOut = Ident1;
      break;
    case Ident2:
      EnumParOut = IntGlob > 100 ? Ident1 : Ident4;
      break;
    case Ident3:
      EnumParOut = Ident2;
      break;
    case Ident4:
      break;
    case Ident5:
      EnumParOut = Ident3;
      break;
    default:
      break;
  }
}

DHRY_SEPARATE void Proc7(OneToFifty IntParI1, OneToFifty IntParI2, OneToFifty& IntParOut) {
  OneToFifty IntLoc = static_cast<OneToFifty>(IntParI1 + 2);
  IntParOut = static_cast<OneToFifty>(IntParI2 + IntLoc);
}

DHRY_SEPARATE void Proc8(Array1Dim& Array1Par, Array2Dim& Array2Par, OneToFifty IntParI1,
                         OneToFifty IntParI2) {
  const OneToFifty IntLoc = static_cast<OneToFifty>(IntParI1 + 5);
  Array1Par[IntLoc] = IntParI2;
  Array1Par[IntLoc + 1] = Array1Par[IntLoc];
  Array1Par[IntLoc + 30] = IntLoc;
  for (OneToFifty IntIndex = IntLoc; IntIndex <= IntLoc + 1; ++IntIndex)
    Array2Par[IntLoc][IntIndex] = IntLoc;
  // The check element: one 32-bit increment per run.
  Array2Par[IntLoc][IntLoc - 1] += 1;
  Array2Par[IntLoc + 20][IntLoc] = Array1Par[IntLoc];
  IntGlob = 5;
}

DHRY_SEPARATE Enumeration Func1(CapitalLetter CharPar1, CapitalLetter CharPar2) {
  if (CharPar1 != CharPar2) return Ident1;
  return Ident2;
}

DHRY_SEPARATE Boolean Func2(const String30& StrParI1, const String30& StrParI2) {
  OneToFifty IntLoc = 1;
  // Set by the loop body for the run's strings, whose compared characters
  // differ; never read unset.
  CapitalLetter CharLoc = 0;
  while (IntLoc <= 1) {
    if (Func1(static_cast<CapitalLetter>(StrParI1[IntLoc]),
              static_cast<CapitalLetter>(StrParI2[IntLoc + 1])) == Ident1) {
      CharLoc = 'A';
      IntLoc = static_cast<OneToFifty>(IntLoc + 1);
    }
  }
  if (CharLoc == 'X') return kTrue;
  // The library comparison: bytes as unsigned values, to the first
  // difference or the NUL.
  if (std::strcmp(StrParI1, StrParI2) > 0) return kTrue;
  return kFalse;
}

DHRY_SEPARATE Boolean Func3(Enumeration EnumParIn) {
  if (EnumParIn == Ident3) return kTrue;
  return kFalse;
}

}  // namespace dhrystone
