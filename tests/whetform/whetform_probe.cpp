// SPDX-License-Identifier: MIT
// Runs one pass of one of whetform's modules with the loop counts of a
// given loop scale, so that an instruction counter can see how the
// measured work grows with the count. The starting values are those the
// run gives the module.
// Usage: whetform_probe MODULE LOOPSCALE

#include <cstdint>
#include <cstdlib>

#include "whetform/modules.h"
#include "whetform/numeric.h"
#include "whetstone/definition.h"

using namespace whetform;

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const int module = std::atoi(argv[1]);
  const std::int32_t loopScale = std::atoi(argv[2]);
  if (module < 1 || module > 8 || loopScale < 1) return 2;
  const std::int32_t count = whetstone::kModuleDefinitions[module - 1].countPerScale * loopScale;

  enterNumericEnvironment();
  T = kT, T1 = kT1, T2 = kT2;
  // N2 works on the E1 that N1 leaves; N1's starting value will do.
  E1[0] = 1.0f, E1[1] = -1.0f, E1[2] = -1.0f, E1[3] = -1.0f;
  J = 1, K = 2, L = 3;
  float X = 0.5f, Y = 0.5f, Z = 1.0f;
  switch (module) {
    case 1: loopN1(1, count * 10); break;  // ten inner iterations per counted one
    case 2: loopN2(1, count); break;
    case 3: loopN3(1, count); break;
    case 4: loopN4(1, count); break;
    case 5: loopN5(1, count, X, Y); break;
    case 6: X = 1.0f, Y = 1.0f; loopN6(1, count, X, Y, Z); break;
    case 7: E1[0] = 1.0f, E1[1] = 2.0f, E1[2] = 3.0f; loopN7(1, count); break;
    case 8: X = 0.75f; loopN8(1, count, X); break;
  }
  return 0;
}
