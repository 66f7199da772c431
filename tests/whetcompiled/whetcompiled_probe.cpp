// SPDX-License-Identifier: MIT
// Runs whetcompiled's eight modules once (MODULES) with a given multiplier
// LOOP, so that an instruction counter can see how each module's timed
// interval grows with its count. The check lines go to standard output.
// Usage: whetcompiled_probe LOOP

#include <cstdlib>

#include "whetcompiled/constants.h"
#include "whetcompiled/program.h"
#include "whetcompiled/runtime_error.h"

using namespace whetcompiled;

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const long multiplier = std::atol(argv[1]);
  if (multiplier < 1) return 2;
  setRuntimeErrorHandler(stopWithRuntimeError);
  LOOP = Double::fromInteger(multiplier);
  MODE = kSingleOne;
  MODULES();
  return 0;
}
