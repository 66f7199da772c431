// SPDX-License-Identifier: MIT
#pragma once
// One call of runModules runs N1 to N8 once, times each module with the
// benchmark clock, files its figures through recordModule and adds up the
// times and check values.

#include <cstdint>

#include "whetstone/definition.h"

namespace whetcal {

using whetstone::kMflopsMarker;
using whetstone::kRatedInMflops;
using whetstone::kRatedInMops;
using whetstone::ModuleKind;
using whetstone::ModuleResult;

// Indexed by module number 1 to 8; entry 0 is unused.
extern ModuleResult moduleResults[9];

// The sums over the eight modules of one call, added in module order, each
// sum rounded to single after every module.
struct RunTotals {
  float timeUsed = 0;  // module times
  float checkSum = 0;  // check values
};

RunTotals runModules(std::int32_t passes, std::int32_t loopScale, std::int16_t calibrationStep);

// Files one module's figures; in the timed run (calibrationStep 0) also
// rates the module and prints its report line.
void recordModule(const char* label, float ops, ModuleKind kind, float check, float seconds,
                  std::int16_t calibrationStep, std::int16_t index);

}  // namespace whetcal
