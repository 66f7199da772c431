// SPDX-License-Identifier: MIT
#pragma once
// The classic Whetstone modules of whetclassic: the shared block, the
// procedures PA, PO and P3, the two reporting hooks POUT and POUT2, and
// WMAINP, which runs the eight report lines once per repetition.
//
// Numeric environment: every variable is a float, every intermediate result
// a long double on the x87 (control word 0x13BF: 64-bit significand, round
// to nearest, all exceptions masked). A value is rounded to single only
// where it is stored into its variable; the operands the classic formulas
// reuse "unrounded" are named long double temporaries. Sums and differences
// are formed strictly left to right as written.
//
// Loop counts and operation counts are 64-bit: a final multiplier sized for
// three minutes on a current machine puts 899 x LOOP far beyond 32 bits.

#include <cstdint>

#include "whetstone/definition.h"

namespace whetclassic {

// The shared block (WMAINP, PA, PO, P3).
extern float T;
extern float T1;
extern float T2;
extern float E1[4];  // elements 1 to 4 are E1[0] to E1[3]
extern std::int32_t J;
extern std::int32_t K;
extern std::int32_t L;

// The classic constants, as WMAINP stores them on every entry.
constexpr float kT = 0.499975f;   // 0x3EFFFCB9
constexpr float kT1 = 0.500025f;  // 0x3F0001A3
constexpr float kT2 = 2.0f;

// The control word the arithmetic is defined under.
constexpr std::uint16_t kControlWord = 0x13BF;

// Loads kControlWord (through the platform layer).
void setNumericEnvironment();

// WMAINP's own variables.
struct WorkArea {
  // Loop counts of report lines N1 to N8.
  std::int64_t N1, N2, N3, N4, N5, N6, N7, N8;
  float X, Y, Z;
  float zero[4];  // stay 0.0; line N3 passes them to POUT
  std::int32_t JJ;
  std::int32_t NREP;
};

// The eight report lines: label as printed, loop count per unit of LOOP,
// operations credited per iteration, and which rate array holds the rate.
struct ReportLine {
  const char* label;  // 24 characters
  // Loop count factor, operation credit, and MFLOPS (the FLOPS array) or
  // MOPS (the OPS array).
  whetstone::ModuleDefinition definition;
};
extern const ReportLine kReportLines[8];

// Sets the eight loop counts from LOOP.
void setLoopCounts(WorkArea& w, std::int64_t LOOP);
// Loop count of report line k (1 to 8).
std::int64_t loopCount(const WorkArea& w, int k);

// One report line's timed work: its starting values, count iterations of
// its body, and the POUT call with its check values.
void lineN1(WorkArea& w);
void lineN2(WorkArea& w);
void lineN3(WorkArea& w);
void lineN4(WorkArea& w);
void lineN5(WorkArea& w);
void lineN6(WorkArea& w);
void lineN7(WorkArea& w);
void lineN8(WorkArea& w);

// Every argument by reference; the loop index I is received and ignored.
void PA(float (&E)[4], const std::int64_t& I);
void PO(const std::int64_t& I);
void P3(float& X, float& Y, float& Z, const std::int64_t& I);
// Receives a line's check values and does nothing with them.
void POUT(const std::int64_t& N, const std::int64_t& J1, const std::int64_t& K1, const float& A,
          const float& B, const float& C, const float& D, const std::int32_t& JJ,
          const std::int32_t& NREP);
// FACTOR(K) = 0 if TIMES(K) <= 0, else 1 / (TIMES(K) x 1000000).
void POUT2(const std::int32_t& K, const float (&TIMES)[8], const float (&OPS)[8],
           const float (&FLOPS)[8], float (&FACTOR)[8]);

// Runs the eight lines NREP times, filling TIMES and the rates (MOPS in
// OPS, MFLOPS in FLOPS); writes each line's report record when IPASS > 1.
void WMAINP(const std::int64_t& LOOP, const std::int32_t& NREP, const std::int32_t& IPASS,
            float (&TIMES)[8], float (&OPS)[8], float (&FLOPS)[8]);

}  // namespace whetclassic
