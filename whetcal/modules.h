// SPDX-License-Identifier: MIT
#pragma once
// The eight Whetstone modules N1 to N8 in single precision, and the
// procedures PA, PO and P3 that N2, N7 and N6 work through.
//
// Numeric environment: every variable is a float; every +, -, *, / inside
// an expression is done on double temporaries (SSE2 double arithmetic, no
// FMA contraction), and only an assignment rounds to float. Where a
// statement reuses the value the previous statement assigned "unrounded",
// the code keeps that double temporary in a named variable. Operands are
// combined strictly left to right as written.

#include <cstdint>

#include "platform/keep.h"
#include "whetstone/definition.h"

namespace whetcal {

// Single-precision constants, as stored.
constexpr float kT = 0.49999975f;   // 0x3EFFFFF8
constexpr float kT1 = 0.50000025f;  // 0x3F000004
constexpr float kT2 = 2.0f;

// Module variables for one call of runModules.
struct ModuleVariables {
  float E1[4];
  float X, Y, Z;
  std::int16_t J, K, L;
  float T;
};

WHETSTONE_PROCEDURE void PA(float E[4], float T, float T2) {
  for (std::int16_t j = 0; j < 6; ++j) {
    double e0 = (((double(E[0]) + E[1]) + E[2]) - E[3]) * T;
    E[0] = float(e0);
    keep(E[0]);
    // Statement 2 reuses E[0] before its rounding to single.
    E[1] = float((((e0 + E[1]) - E[2]) + E[3]) * T);
    keep(E[1]);
    E[2] = float((((double(E[0]) - E[1]) + E[2]) + E[3]) * T);
    keep(E[2]);
    E[3] = float((((double(E[1]) - E[0]) + E[2]) + E[3]) / T2);
    keep(E[3]);
  }
}

WHETSTONE_PROCEDURE void PO(float E[4], std::int16_t J, std::int16_t K, std::int16_t L) {
  E[J] = E[K];
  keep(E[J]);
  E[K] = E[L];
  keep(E[K]);
  E[L] = E[J];
  keep(E[L]);
}

WHETSTONE_PROCEDURE void P3(float& X, float& Y, float& Z, float T, float T1, float T2) {
  X = Y;
  keep(X);
  Y = Z;
  keep(Y);
  double x = (double(X) + Y) * T;
  X = float(x);
  keep(X);
  // Y takes X before its rounding to single.
  Y = float((x + Y) * T1);
  keep(Y);
  Z = float((double(X) + Y) / T2);
  keep(Z);
}

// One module's pass loop: `passes` passes of `count` inner iterations
// (N1: count * 10; N5: count - 1), each followed by the module's after-pass
// action. The before-pass assignments and the on-exit actions belong to
// the caller (runModules).
void loopN1(ModuleVariables& v, std::int32_t passes, std::int32_t count);
void loopN2(ModuleVariables& v, std::int32_t passes, std::int32_t count);
void loopN3(ModuleVariables& v, std::int32_t passes, std::int32_t count);
void loopN4(ModuleVariables& v, std::int32_t passes, std::int32_t count);
void loopN5(ModuleVariables& v, std::int32_t passes, std::int32_t count);
void loopN6(ModuleVariables& v, std::int32_t passes, std::int32_t count);
void loopN7(ModuleVariables& v, std::int32_t passes, std::int32_t count);
void loopN8(ModuleVariables& v, std::int32_t passes, std::int32_t count);

}  // namespace whetcal
