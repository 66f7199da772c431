// SPDX-License-Identifier: MIT
// Runs a given number of Dhrystone runs, so that an instruction counter can
// see how the measured work grows with the run count.
// Usage: dhry_probe RUNS

#include <cstdlib>

#include "dhrystone/dhry.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const long runs = std::atol(argv[1]);
  dhrystone::RunContext context;
  dhrystone::DhryInit(context);
  for (long i = 0; i < runs; ++i) dhrystone::DhryRun(context);
  return 0;
}
