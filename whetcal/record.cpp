// SPDX-License-Identifier: MIT
#include <cstring>

#include "platform/console.h"
#include "whetcal/run.h"

namespace whetcal {

ModuleResult moduleResults[9];

// Every call stores the label and seconds; the rate and the printed line belong to step 0 alone.
void recordModule(const char* label, float ops, ModuleKind kind, float check, float seconds,
                  std::int16_t calibrationStep, std::int16_t index) {
  ModuleResult& entry = moduleResults[index];
  entry.seconds = seconds;
  std::strncpy(entry.label, label, sizeof entry.label - 1);
  entry.label[sizeof entry.label - 1] = '\0';
  // Only the first calibration step sets the check value, so the timed run's line shows that one,
  // not its own.
  if (calibrationStep == 1) entry.result = check;
  if (calibrationStep != 0) return;

  std::string line = platform::format("%s %24.17f    ", entry.label, double(entry.result));
  constexpr float kMicroseconds = 1000000.0f;
  float m = float(double(seconds) * kMicroseconds);
  // 5,000,000 operations in 2 s give 5,000,000 / 2,000,000 = 2.5 million per second; a time of 0
  // gives 0.
  float rate = seconds > 0 ? float(double(ops) / m) : 0.0f;
  if (kind == kRatedInMflops) {
    // A marker, not a rate: composeResultsRecord tests it to choose the column.
    entry.mops = kMflopsMarker;
    entry.mflops = rate;
    line += platform::format(" %9.3f          %9.3f\n", double(entry.mflops), double(seconds));
  } else {
    entry.mops = rate;
    entry.mflops = 0;
    line += platform::format("           %9.3f%9.3f\n", double(entry.mops), double(seconds));
  }
  platform::consoleWrite(line);
}

}  // namespace whetcal
