// SPDX-License-Identifier: MIT
#pragma once
// The Dhrystone 1.1 workload: its record type, global state, procedures and
// the statements of one run. The widths are part of the benchmark: 16-bit
// integers, 32-bit elements in Array2Glob, 8-bit enumerations and
// characters, 31-byte strings.

#include <cstdint>

namespace dhrystone {

using OneToFifty = std::int16_t;  // every integer of the benchmark
using CapitalLetter = unsigned char;  // compared as unsigned
using Boolean = std::int16_t;         // 0 = false, 1 = true
using String30 = char[31];            // 30 characters and the NUL
using Array1Dim = OneToFifty[51];
using Array2Dim = std::int32_t[51][51];

enum Enumeration : std::uint8_t { Ident1 = 0, Ident2 = 1, Ident3 = 2, Ident4 = 3, Ident5 = 4 };

constexpr Boolean kFalse = 0;
constexpr Boolean kTrue = 1;

static_assert(sizeof(OneToFifty) == 2 && sizeof(Boolean) == 2, "16-bit integers");
static_assert(sizeof(Enumeration) == 1 && sizeof(CapitalLetter) == 1, "8-bit");
static_assert(sizeof(String30) == 31, "31-byte strings");
static_assert(sizeof(Array2Dim) == 51 * 51 * 4, "32-bit elements in Array2Glob");

struct RecordType;
using RecordPtr = RecordType*;

struct RecordType {
  RecordPtr PtrComp;
  Enumeration Discr;
  Enumeration EnumComp;
  OneToFifty IntComp;
  String30 StringComp;
};

// The locals of the benchmark's main program: set up once by DhryInit and
// worked on by every run.
struct RunContext {
  String30 String1Loc;
  String30 String2Loc;
  OneToFifty IntLoc1;
  OneToFifty IntLoc2;
  OneToFifty IntLoc3;
  CapitalLetter CharIndex;
  Enumeration EnumLoc;
};

// Global state: zero (null, false, NUL, Ident1) at program start.
extern RecordPtr PtrGlob;
extern RecordPtr PtrGlobNext;
extern OneToFifty IntGlob;
extern Boolean BoolGlob;
extern CapitalLetter Char1Glob;
extern CapitalLetter Char2Glob;
extern Array1Dim Array1Glob;
extern Array2Dim Array2Glob;

// Creates and links the two records and sets String1Loc. Once, before the
// first pass.
void DhryInit(RunContext& context);

// One run through Dhrystone: the timed unit.
void DhryRun(RunContext& context);

void Proc1(RecordPtr PtrParIn);
void Proc2(OneToFifty& IntParIO);
void Proc3(RecordPtr& PtrParOut);
void Proc4();
void Proc5();
void Proc6(Enumeration EnumParIn, Enumeration& EnumParOut);
void Proc7(OneToFifty IntParI1, OneToFifty IntParI2, OneToFifty& IntParOut);
void Proc8(Array1Dim& Array1Par, Array2Dim& Array2Par, OneToFifty IntParI1, OneToFifty IntParI2);
Enumeration Func1(CapitalLetter CharPar1, CapitalLetter CharPar2);
Boolean Func2(const String30& StrParI1, const String30& StrParI2);
Boolean Func3(Enumeration EnumParIn);

}  // namespace dhrystone
