// SPDX-License-Identifier: MIT
#pragma once
// whetform's run of the eight modules: runModules times each module with
// the clock of day and files its figures through recordModule.

#include <cstdint>

#include "whetstone/definition.h"

namespace whetform {

using whetstone::kMflopsMarker;
using whetstone::kRatedInMflops;
using whetstone::kRatedInMops;
using whetstone::ModuleKind;
using whetstone::ModuleResult;

// Indexed by module number 1 to 8; entry 0 is unused.
extern ModuleResult moduleResults[9];
extern float timeUsed;  // sum of the module times of the latest call
extern float checkSum;  // sum of the check values of the latest call

// Runs N1 to N8 once. calibrationStep is 1, 2, 3 ... while calibrating and
// 0 for the timed run, which prints one report line per module.
void runModules(std::int32_t passes, std::int32_t loopScale, float calibrationStep);

// Files one module's figures; ops is overwritten with the module's rate.
void recordModule(const char* label, float& ops, ModuleKind kind, float check, float seconds,
                  float calibrationStep, std::int32_t index);

}  // namespace whetform
