#pragma once
// whetform's run: the clock, runModules and recordModule, the calibration,
// the final pass count, the rating and the console report.

#include <cstdint>

#include "whetstone/definition.h"

namespace whetform {

using whetstone::kMflopsMarker;
using whetstone::kRatedInMflops;
using whetstone::kRatedInMops;
using whetstone::ModuleKind;
using whetstone::ModuleResult;

// The build-description texts, 38 characters each.
constexpr const char* kCompilerText = "MS Fortran 5.1                        ";
constexpr const char* kOptionsText = "DOS.exe F77 I/L80287 time and loop opt";

constexpr std::int32_t kLoopScale = 100;
constexpr float kDuration = 100.0f;  // seconds wanted for the timed run

// Indexed by module number 1 to 8; entry 0 is unused.
extern ModuleResult moduleResults[9];
extern float timeUsed;  // sum of the module times of the latest call
extern float checkSum;  // sum of the check values of the latest call
extern float mwips;

// Seconds since midnight, as a single: no reference to the program start
// and no midnight correction.
float clockOfDay();

// Runs N1 to N8 once. calibrationStep is 1, 2, 3 ... while calibrating and
// 0 for the timed run, which prints one report line per module.
void runModules(std::int32_t passes, std::int32_t loopScale, float calibrationStep);

// Files one module's figures; ops is overwritten with the module's rate.
void recordModule(const char* label, float& ops, ModuleKind kind, float check, float seconds,
                  float calibrationStep, std::int32_t index);

// Calibration runs with 1, 5, 25 ... passes until one lasts 2 s or more
// (at most ten), printing a line after each; passes and calibrationStep are
// left as the last run leaves them. Returns false, ending the calibration
// at once, when a run's processor time shows that the clock does not
// advance.
bool calibrate(std::int32_t& passes, float& calibrationStep);

// trunc(passes x duration / timeUsed), at least 1. A zero timeUsed leaves
// passes as it is, and a quotient beyond the 32-bit range gives the largest
// 32-bit count, so that neither traps.
std::int32_t finalPassCount(std::int32_t passes, float duration, float timeUsedOfLastRun);

// MWIPS of a run of passes x loopScale passes in timeUsed; 0 if no time.
float rating(std::int32_t passes, std::int32_t loopScale, float timeUsedOfRun);

void printCalibrationTitle();
void printReportHead(std::int32_t passes);
void printRating();

}  // namespace whetform
