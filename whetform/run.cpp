// SPDX-License-Identifier: MIT
#include "whetform/run.h"

#include <cstring>

#include "whetform/clock.h"
#include "whetform/modules.h"
#include "whetform/record_output.h"

namespace whetform {

// Times the eight modules in order and turns each time into a rate. runModules scales the loop
// counts, sets the starting values, reads the clock around each loop and hands the check value and
// time to recordModule, which stores them and, at calibration step 0, prints a line. The loops
// share T, E1, J, K and L, so the module order matters. checkSum restarts in each call, while
// timeUsed is added to as found, so a caller wanting one call's total must zero it first.
ModuleResult moduleResults[9];
float timeUsed;
float checkSum;

namespace {

// m runs from 1 to 8; the table itself starts at 0.
const whetstone::ModuleDefinition& definition(int m) { return whetstone::kModuleDefinitions[m - 1]; }

constexpr std::int32_t kN1Repeat = 10;

// The ops credit: single(single(passes) x count x operations), both
// products exact in extended and rounded once.
float opsCredit(std::int32_t passes, std::int32_t count, std::int32_t opsPerIteration) {
  return float(Extended(float(passes)) * count * opsPerIteration);
}

float moduleTime(float start, float end) { return float(Extended(end) - start); }

}  // namespace

void recordModule(const char* label, float& ops, ModuleKind kind, float check, float seconds,
                  float calibrationStep, std::int32_t index) {
  ModuleResult& entry = moduleResults[index];
  checkSum = float(Extended(check) + checkSum);
  entry.seconds = seconds;
  std::memcpy(entry.label, label, sizeof entry.label);
  timeUsed = float(Extended(seconds) + timeUsed);
  // seconds x 1000000 is exact in extended and is not rounded to single.
  const float rate = seconds > 0 ? float(ops / (Extended(seconds) * 1000000.0f)) : 0.0f;
  // On entry ops holds an operation count: 4,000,000 in 2 seconds leaves 2 here. A time of zero
  // gives a rate of 0 without dividing, as a zero divide would trap.
  ops = rate;
  // The timed run prints this stored value, not its own check, so a call with step 1 has to come
  // before it.
  if (calibrationStep == 1.0f) entry.result = check;
  if (calibrationStep != 0.0f) return;

  // The label has no terminator, so its length must be passed explicitly.
  const std::string head = " " + editText(std::string_view(entry.label, sizeof entry.label), 18) +
                           blanks(2) + editF(entry.result, 24, 17);
  if (kind == kRatedInMflops) {
    entry.mflops = rate;
    entry.mops = kMflopsMarker;
    console.write({head + blanks(6) + editF(entry.mflops, 9, 3) + blanks(11) +
                   editF(entry.seconds, 9, 3)});
  } else {
    // Both layouts take 35 columns after the head (6 + 9 + 11 + 9 and 16 + 9 + 1 + 9), which keeps
    // the seconds aligned.
    entry.mops = rate;
    entry.mflops = 0.0f;
    console.write({head + blanks(16) + editF(entry.mops, 9, 3) + blanks(1) +
                   editF(entry.seconds, 9, 3)});
  }
}

void runModules(std::int32_t passes, std::int32_t loopScale, float calibrationStep) {
  T = kT;
  const float T0 = kT;
  T1 = kT1;
  T2 = kT2;
  std::int32_t count[9];
  for (int m = 1; m <= 8; ++m) count[m] = definition(m).countPerScale * loopScale;
  checkSum = 0.0f;
  float X = 0, Y = 0, Z = 0;
  float start, end, ops;

  auto record = [&](int m, float check, float seconds) {
    ops = opsCredit(passes, count[m], definition(m).opsPerIteration);
    // The shared label, blank-padded to 18 characters.
    char label[sizeof ModuleResult::label];
    std::memcpy(label, definition(m).label, sizeof label - 1);
    label[sizeof label - 1] = ' ';
    recordModule(label, ops, whetstone::kindOf(definition(m)), check, seconds, calibrationStep, m);
  };

  // Each module reads its start time first, then sets its starting values.
  start = clockOfDay();
  E1[0] = 1.0f, E1[1] = -1.0f, E1[2] = -1.0f, E1[3] = -1.0f;
  // With a loopScale of 10 this passes 12 x 10 x 10 = 1200, while the credit uses 120.
  loopN1(passes, count[1] * kN1Repeat);
  end = clockOfDay();
  T = T0;
  // N1 runs its statements ten times per counted iteration.
  record(1, E1[3], float((Extended(end) - start) / kN1Repeat));

  start = clockOfDay();
  // E1 is not set again here: N2 starts from the values N1 left.
  loopN2(passes, count[2]);
  end = clockOfDay();
  T = T0;
  record(2, E1[3], moduleTime(start, end));

  start = clockOfDay();
  J = 1;
  loopN3(passes, count[3]);
  end = clockOfDay();
  record(3, float(J), moduleTime(start, end));

  start = clockOfDay();
  J = 1, K = 2, L = 3;
  loopN4(passes, count[4]);
  end = clockOfDay();
  record(4, float(Extended(E1[0]) + E1[1]), moduleTime(start, end));

  start = clockOfDay();
  X = 0.5f, Y = 0.5f;
  loopN5(passes, count[5], X, Y);
  end = clockOfDay();
  T = T0;
  record(5, Y, moduleTime(start, end));

  start = clockOfDay();
  X = 1.0f, Y = 1.0f, Z = 1.0f;
  loopN6(passes, count[6], X, Y, Z);
  end = clockOfDay();
  record(6, Z, moduleTime(start, end));

  start = clockOfDay();
  J = 1, K = 2, L = 3;
  E1[0] = 1.0f, E1[1] = 2.0f, E1[2] = 3.0f;
  loopN7(passes, count[7]);
  end = clockOfDay();
  record(7, E1[2], moduleTime(start, end));

  start = clockOfDay();
  X = 0.75f;
  loopN8(passes, count[8], X);
  end = clockOfDay();
  record(8, X, moduleTime(start, end));
}

}  // namespace whetform
