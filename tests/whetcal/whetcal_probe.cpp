// SPDX-License-Identifier: MIT
// Runs one pass of one Whetstone module with a given loop count, so that an
// instruction counter can see how the measured work grows with the count.
// usage: whetcal_probe MODULE COUNT

#include <cstdlib>

#include "whetcal/modules.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const int module = std::atoi(argv[1]);
  const int count = std::atoi(argv[2]);
  using Loop = void (*)(whetcal::ModuleVariables&, std::int32_t, std::int32_t);
  const Loop loops[8] = {whetcal::loopN1, whetcal::loopN2, whetcal::loopN3, whetcal::loopN4,
                         whetcal::loopN5, whetcal::loopN6, whetcal::loopN7, whetcal::loopN8};
  if (module < 1 || module > 8) return 2;
  whetcal::ModuleVariables v{};
  v.T = whetcal::kT;
  v.E1[0] = 1.0f, v.E1[1] = -1.0f, v.E1[2] = -1.0f, v.E1[3] = -1.0f;
  v.J = 1, v.K = 2, v.L = 3;
  v.X = module == 8 ? 0.75f : 0.5f, v.Y = 0.5f, v.Z = 1.0f;
  loops[module - 1](v, 1, count);
  return 0;
}
