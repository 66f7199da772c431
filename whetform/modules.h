// SPDX-License-Identifier: MIT
#pragma once
// The eight Whetstone modules of whetform and the procedures PA, PO and P3.
//
// Numeric environment (set by enterNumericEnvironment): the x87 unit with
// 64-bit significands, rounding to nearest. Every variable is a float kept
// in memory; every +, -, *, / inside an expression works on long double
// (x87 extended) temporaries, and only a store into a variable rounds to
// single. Where a statement takes a value "unrounded", the code keeps the
// extended temporary of the earlier statement in a named long double. The
// operands are grouped exactly as written: the grouping is part of the
// benchmark's definition and of its check values.
//
// Every statement of the timed loops is kept by a barrier: keepMemory after
// a store into a single (which lives in memory, as the x87 code reads and
// writes it), keep() on extended and integer values held in registers.

#include <cstdint>

#include "platform/keep.h"
#include "whetstone/definition.h"

namespace whetform {

// Single-precision constants, as stored.
constexpr float kT = 0.49999975f;   // 0x3EFFFFF8
constexpr float kT1 = 0.50000025f;  // 0x3F000004
constexpr float kT2 = 2.0f;
constexpr float kOne = 1.0f;        // the 1 of 1 - T and of N5's denominator

// Program-wide values shared by the modules and the procedures.
extern float T, T1, T2;
extern float E1[4];
extern std::int32_t J, K, L;

using Extended = long double;

// The procedures are expanded into their modules' loops
// (WHETSTONE_PROCEDURE).

// PA(E): operands regrouped against the reference modules; statements 2 to
// 4 reuse unrounded values (statement 4 reads the stored E[1]).
WHETSTONE_PROCEDURE void PA(float E[4]) {
  for (std::int32_t j = 0; j < 6; ++j) {
    const Extended e0 = (((Extended(E[1]) + E[2]) - E[3]) + E[0]) * T;
    E[0] = float(e0);
    keepMemory(E);
    const Extended e1 = (((Extended(E[1]) - E[2]) + E[3]) + e0) * T;
    E[1] = float(e1);
    keepMemory(E);
    const Extended e2 = (((e0 - e1) + E[2]) + E[3]) * T;
    E[2] = float(e2);
    keepMemory(E);
    E[3] = float((((e2 + E[1]) + E[3]) + (-e0)) / T2);
    keepMemory(E);
  }
}

// PO(): plain copies of singles, indexed by J, K, L from one.
WHETSTONE_PROCEDURE void PO() {
  E1[J - 1] = E1[K - 1];
  keepMemory(E1);
  E1[K - 1] = E1[L - 1];
  keepMemory(E1);
  E1[L - 1] = E1[J - 1];
  keepMemory(E1);
}

// P3(X, Y, Z): Y and Z take the unrounded values of the statements before.
WHETSTONE_PROCEDURE void P3(float& X, float& Y, float& Z) {
  X = Y;
  keepMemory(&X);
  Y = Z;
  keepMemory(&Y);
  const Extended x = (Extended(X) + Y) * T;
  X = float(x);
  keepMemory(&X);
  const Extended y = (Extended(Y) + x) * T1;
  Y = float(y);
  keepMemory(&Y);
  Z = float((y + x) / T2);
  keepMemory(&Z);
}

// One module's pass loop: `passes` passes of `iterations` inner iterations,
// each pass followed by the module's after-pass action. The starting values
// and the on-exit actions belong to runModules.
void loopN1(std::int32_t passes, std::int32_t iterations);
void loopN2(std::int32_t passes, std::int32_t iterations);
void loopN3(std::int32_t passes, std::int32_t iterations);
void loopN4(std::int32_t passes, std::int32_t iterations);
void loopN5(std::int32_t passes, std::int32_t iterations, float& X, float& Y);
void loopN6(std::int32_t passes, std::int32_t iterations, float& X, float& Y, float& Z);
void loopN7(std::int32_t passes, std::int32_t iterations);
void loopN8(std::int32_t passes, std::int32_t iterations, float& X);

}  // namespace whetform
