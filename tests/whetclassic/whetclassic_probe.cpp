// SPDX-License-Identifier: MIT
// Runs one of whetclassic's report lines with the loop counts of a given
// multiplier LOOP, so that an instruction counter can see how the measured
// work grows with the count.
// Usage: whetclassic_probe LINE LOOP

#include <cstdint>
#include <cstdlib>

#include "whetclassic/modules.h"

using namespace whetclassic;

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const int line = std::atoi(argv[1]);
  const std::int64_t LOOP = std::atoll(argv[2]);
  using LineBody = void (*)(WorkArea&);
  const LineBody lines[8] = {lineN1, lineN2, lineN3, lineN4, lineN5, lineN6, lineN7, lineN8};
  if (line < 1 || line > 8 || LOOP < 1) return 2;

  setNumericEnvironment();
  T = kT, T1 = kT1, T2 = kT2;
  // Line N2 works on the E1 that line N1 leaves; its starting value will do.
  E1[0] = 1.0f, E1[1] = -1.0f, E1[2] = -1.0f, E1[3] = -1.0f;
  WorkArea w{};
  setLoopCounts(w, LOOP);
  w.NREP = 1;
  lines[line - 1](w);
  return 0;
}
