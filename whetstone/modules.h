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

namespace whetstone {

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

void PA(float E[4], float T, float T2);
void PO(float E[4], std::int16_t J, std::int16_t K, std::int16_t L);
void P3(float& X, float& Y, float& Z, float T, float T1, float T2);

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

}  // namespace whetstone
