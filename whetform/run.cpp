#include "whetform/run.h"

#include <cstring>
#include <limits>

#include "common/clock_check.h"
#include "platform/clock.h"
#include "platform/processor_time.h"
#include "whetstone/definition.h"
#include "whetform/modules.h"
#include "whetform/record_output.h"

namespace whetform {

ModuleResult moduleResults[9];
float timeUsed;
float checkSum;
float mwips;

namespace {

const whetstone::ModuleDefinition& definition(int m) { return whetstone::kModuleDefinitions[m - 1]; }

constexpr std::int32_t kN1Repeat = 10;

// The ops credit: single(single(passes) x count x operations), both
// products exact in extended and rounded once.
float opsCredit(std::int32_t passes, std::int32_t count, std::int32_t opsPerIteration) {
  return float(Extended(float(passes)) * count * opsPerIteration);
}

float moduleTime(float start, float end) { return float(Extended(end) - start); }

}  // namespace

float clockOfDay() {
  const platform::TimeOfDay t = platform::timeOfDay();
  // Whole seconds are exact in a single; the hundredths are added as an
  // extended quotient and the sum rounded once, which quantises the time of
  // day to the single's resolution (1/256 s after 09:06:08, 1/128 s after
  // 18:12:16).
  const float s = float(Extended(t.hours * 60 + t.minutes) * 60.0f + t.seconds);
  return float(s + Extended(t.hundredths) / 100.0f);
}

void recordModule(const char* label, float& ops, ModuleKind kind, float check, float seconds,
                  float calibrationStep, std::int32_t index) {
  ModuleResult& entry = moduleResults[index];
  checkSum = float(Extended(check) + checkSum);
  entry.seconds = seconds;
  std::memcpy(entry.label, label, sizeof entry.label);
  timeUsed = float(Extended(seconds) + timeUsed);
  // seconds x 1000000 is exact in extended and is not rounded to single.
  const float rate = seconds > 0 ? float(ops / (Extended(seconds) * 1000000.0f)) : 0.0f;
  ops = rate;
  if (calibrationStep == 1.0f) entry.result = check;
  if (calibrationStep != 0.0f) return;

  const std::string head = " " + editText(std::string_view(entry.label, sizeof entry.label), 18) +
                           blanks(2) + editF(entry.result, 24, 17);
  if (kind == kRatedInMflops) {
    entry.mflops = rate;
    entry.mops = kMflopsMarker;
    console.write({head + blanks(6) + editF(entry.mflops, 9, 3) + blanks(11) +
                   editF(entry.seconds, 9, 3)});
  } else {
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
  loopN1(passes, count[1] * kN1Repeat);
  end = clockOfDay();
  T = T0;
  // N1 runs its statements ten times per counted iteration.
  record(1, E1[3], float((Extended(end) - start) / kN1Repeat));

  start = clockOfDay();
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

bool calibrate(std::int32_t& passes, float& calibrationStep) {
  // The loop always counts to ten; once a run has lasted 2 s the remaining
  // counts do nothing. Both tests ask for less than 2 s, so a run of
  // exactly 2.00 s ends the calibration.
  for (std::int32_t calibrationCount = 1; calibrationCount <= 10; ++calibrationCount) {
    if (timeUsed < 2.0f) {
      timeUsed = 0.0f;
      const double processorBefore = platform::processorSeconds();
      runModules(passes, kLoopScale, calibrationStep);
      const double processorUsed = platform::processorSeconds() - processorBefore;
      console.write({editF(timeUsed, 11, 2) + " Seconds" + editI(passes, 6) + " Passes (x 100)"});
      if (timeUsed < 2.0f &&
          common::calibrationRunStalled(timeUsed, moduleResults[1].seconds, processorUsed))
        return false;
      if (timeUsed < 2.0f) passes = passes * 5;
      calibrationStep = float(Extended(calibrationStep) + kOne);
    }
  }
  return true;
}

std::int32_t finalPassCount(std::int32_t passes, float duration, float timeUsedOfLastRun) {
  if (timeUsedOfLastRun == 0.0f) return passes < 1 ? 1 : passes;
  const Extended quotient = (Extended(passes) * duration) / timeUsedOfLastRun;
  // Converting a quotient outside the 32-bit range would be an invalid
  // operation, which traps here.
  if (quotient >= Extended(2147483648.0L)) return std::numeric_limits<std::int32_t>::max();
  if (quotient < Extended(1)) return 1;
  return std::int32_t(quotient);
}

float rating(std::int32_t passes, std::int32_t loopScale, float timeUsedOfRun) {
  if (!(timeUsedOfRun > 0.0f)) return 0.0f;
  // passes x loopScale is exact in extended (it may exceed 32 bits); only
  // the quotient is rounded to single.
  return float((Extended(passes) * loopScale) / (Extended(timeUsedOfRun) * 10.0f));
}

void printCalibrationTitle() { console.write({" Calibrating Whetstone Benchmark"}); }

void printReportHead(std::int32_t passes) {
  console.write({"", " Whetstone Benchmark for " + editF(kDuration, 7, 2) + " seconds duration", ""});
  console.write({editI(passes, 7) + " passes used (x 100)", ""});
  console.write({" Fortran Whetstone Benchmark - Single Precision", ""});
  console.write({std::string(" ") + kCompilerText, ""});
  console.write({std::string(" ") + kOptionsText, ""});
  console.write({" Loop content" + blanks(19) + "Result" + blanks(16) + "MFLOPS" + blanks(6) + "MOPS" +
                     blanks(3) + "Seconds",
                 ""});
}

void printRating() {
  console.write({"", " MWIPS" + blanks(45) + editF(mwips, 9, 3) + blanks(11) + editF(timeUsed, 9, 3), ""});
  if (checkSum == 0.0f) console.write({" Wrong answer", ""});
}

}  // namespace whetform
