#pragma once
// One call of runModules runs N1 to N8 once, times each module with the
// benchmark clock and files its figures through recordModule.

#include <cstdint>

namespace whetstone {

struct ModuleResult {
  char label[18];  // 17 characters and terminator
  float result;    // check value, written in calibration step 1 only
  float seconds;   // time of the latest call
  float mflops;    // timed run; 0 for a module rated in MOPS
  float mops;      // timed run; kMflopsMarker for a module rated in MFLOPS
};

// Marks a module rated in MFLOPS in its mops field (for the results file).
constexpr float kMflopsMarker = 99999.0f;

enum ModuleKind : std::int16_t { kRatedInMflops = 1, kRatedInMops = 2 };

// Indexed by module number 1 to 8; entry 0 is unused.
extern ModuleResult moduleResults[9];
// Sum of the module times of the latest call; the caller zeroes it.
extern float timeUsed;
// Sum of the check values of the latest call.
extern float checkSum;

void runModules(std::int32_t passes, std::int32_t loopScale, std::int16_t calibrationStep);

// Files one module's figures; in the timed run (calibrationStep 0) also
// rates the module and prints its report line.
void recordModule(const char* label, float ops, std::int16_t kind, float check, float seconds,
                  std::int16_t calibrationStep, std::int16_t index);

}  // namespace whetstone
