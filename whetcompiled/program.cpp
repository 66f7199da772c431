// SPDX-License-Identifier: MIT
#include "whetcompiled/program.h"

#include <cstdlib>

#include "common/clock_check.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/processor_time.h"
#include "whetcompiled/clock.h"
#include "whetcompiled/constants.h"
#include "whetcompiled/functions.h"

namespace whetcompiled {

Double LOOP, L2, L3;
Single MODE, TIME, TT, TF, SPEED;
Single T, T1, T2;
Double N1, N2, N3, N4, N5, N6, N7, N8;
Double I;
Single TS, TM;
Single R;
Single E1[5];
std::int16_t J, K, L;
Single X, Y, Z;
Single X1, Y1;
Single now;

Screen screen(platform::consoleWriteRaw);

namespace {

// The program stops at one place; any fixed location serves.
constexpr const char* kStopLocation = "0000:0000";

enum class Kind { Mflops, Mops };

// The clock checks of the calibration: the clock totals of the
// calibration runs before the current one, the processor time at the
// start of the calibration and of the current run, and the verdict. A
// clock of whole seconds can miss a second at a boundary that falls
// between two modules' readings; twice that is no chance.
double calibrationClock = 0;
double calibrationProcessorStart = -1;  // negative: no calibration under way
double runProcessorStart = 0;
common::ClockFault clockFault = common::ClockFault::kNone;
constexpr double kClockAllowance = 2 * common::kWholeSecondsClockAllowance;
// The calibration goes on after a run of at most 9 seconds (the table of
// nextLoop).
constexpr double kCalibrationTarget = 9.0;

struct ReportLine {
  const char* label;  // 31 characters as printed
  Double ops;         // operations credited per iteration
  Kind kind;
};

const ReportLine kReportLines[9] = {
    {"", Double{0}, Kind::Mflops},
    {"     N1  FLOATING POINT        ", kOpsN1, Kind::Mflops},
    {"     N2  FLOATING POINT        ", kOpsN2, Kind::Mflops},
    {"     N3  IF THEN ELSE          ", kOpsN3, Kind::Mops},
    {"     N4  FIXED POINT           ", kOpsN4, Kind::Mops},
    {"     N5  SIN,COS,ATN,FL.PT.    ", kOpsN5, Kind::Mops},
    {"     N6  FLOATING POINT        ", kOpsN6, Kind::Mflops},
    {"     N7  ASSIGNS               ", kOpsN7, Kind::Mops},
    {"     N8  EXP,SQRT,LOG,FL.PT.   ", kOpsN8, Kind::Mops},
};

// A report line's timed interval: the clock reading, the line's starting
// values, FOR I = 1 TO count (the index and the bound are doubles, so the
// loop's own counting is done in the number format too), and the closing
// clock reading. Start and Body are inlined into the loop.
template <class Start, class Body>
inline bool timeLine(const Double& count, Start start, Body body) {
  // Once the calibration has found that the clock does not keep time, the
  // rest of the run is left out.
  if (clockFault != common::ClockFault::kNone) return false;
  CLOCK();
  TS = now;
  start();
  for (I = kDoubleOne; I <= count; I = I + kDoubleOne) {
    body();
    keep(I);
  }
  CLOCK();
  TM = now - TS;
  TIME = TM + TIME;
  return true;
}

// The check line of a calibration run or the module line of the final
// run; printed between two timed intervals.
void reportLine(int k, const Double& count, Single check) {
  const ReportLine& line = kReportLines[k];
  if (MODE == kSingleOne) {
    screen.text("    ");
    screen.number(count);
    screen.comma();
    screen.picture("   ###.###", check);
    screen.picture("   ###.###", TM);
    screen.lineEnd();
    // Between two timed intervals: has the calibration used more processor
    // time than the clock can have missed, or this run more than the
    // calibration's target while its clock total stayed within it?
    if (calibrationProcessorStart >= 0) {
      const double processor = platform::processorSeconds();
      if (common::clockStalled(calibrationClock + TIME.toHostDouble(),
                               processor - calibrationProcessorStart, kClockAllowance))
        clockFault = common::ClockFault::kStands;
      else
        clockFault = common::calibrationStepFault(
            TIME.toHostDouble(), processor - runProcessorStart, kCalibrationTarget, kClockAllowance);
    }
    return;
  }
  R = (count * line.ops).toSingle();
  RATE();
  screen.text(line.label);
  if (line.kind == Kind::Mflops) {
    screen.picture("  ###.####", R);
    screen.text("          ");
  } else {
    screen.text("          ");
    screen.picture("  ###.####", R);
  }
  screen.picture("    ######", TM);
  screen.lineEnd();
}

}  // namespace

// PA, PO and P3 stay real calls: the subroutine calls are part of the
// benchmark's work.
__attribute__((noinline)) void PA() {
  J = 0;
  do {
    // The order of the terms differs from line N1's first statement: it is
    // the benchmark's own.
    E1[1] = (((E1[1] + E1[2]) - E1[4]) + E1[3]) * T;
    keep(E1[1]);
    E1[2] = (((E1[1] - E1[3]) + E1[2]) + E1[4]) * T;
    keep(E1[2]);
    E1[3] = (((E1[1] - E1[2]) + E1[3]) + E1[4]) * T;
    keep(E1[3]);
    E1[4] = (((-E1[1] + E1[2]) + E1[3]) + E1[4]) / T2;
    keep(E1[4]);
    J = std::int16_t(J + 1);
    keep(J);
  } while (J < 6);
}

__attribute__((noinline)) void PO() {
  E1[J] = E1[K];
  keep(E1[J]);
  E1[K] = E1[L];
  keep(E1[K]);
  E1[L] = E1[J];
  keep(E1[L]);
}

// X and Y are only read, so every call computes the same Z; the work is
// done every time all the same.
__attribute__((noinline)) void P3() {
  X1 = X;
  keep(X1);
  Y1 = Y;
  keep(Y1);
  X1 = T * (X1 + Y1);
  keep(X1);
  Y1 = T * (X1 + Y1);
  keep(Y1);
  Z = (X1 + Y1) / T2;
  keep(Z);
}

// Three readings of the time string: the seconds from the first, the
// minutes from the second, the hours from the third.
void CLOCK() {
  const TimeString forSeconds = timeString(platform::timeOfDay());
  const TimeString forMinutes = timeString(platform::timeOfDay());
  const TimeString forHours = timeString(platform::timeOfDay());
  now = clockValue(forSeconds, forMinutes, forHours);
}

void RATE() {
  if (TM <= kSingleZero) {
    R = kSingleZero;
  } else {
    R = (kRateFactor * R) / TM;
  }
}

void MODULES() {
  T = kT;
  T1 = kT1;
  T2 = kT2;
  screen.lineEnd();
  N1 = kFactorN1 * LOOP;
  N2 = kFactorN2 * LOOP;
  N3 = kFactorN3 * LOOP;
  N4 = kFactorN4 * LOOP;
  N5 = kFactorN5 * LOOP;
  N6 = kFactorN6 * LOOP;
  N7 = kFactorN7 * LOOP;
  N8 = kFactorN8 * LOOP;

  if (timeLine(
      N1,
      [] {
        E1[1] = kSingleOne;
        E1[2] = kSingleMinusOne;
        E1[3] = kSingleMinusOne;
        E1[4] = kSingleMinusOne;
      },
      [] {
        E1[1] = (((E1[1] + E1[2]) + E1[3]) - E1[4]) * T;
        keep(E1[1]);
        E1[2] = (((E1[1] - E1[3]) + E1[2]) + E1[4]) * T;
        keep(E1[2]);
        E1[3] = (((E1[1] - E1[2]) + E1[3]) + E1[4]) * T;
        keep(E1[3]);
        E1[4] = (((-E1[1] + E1[2]) + E1[3]) + E1[4]) * T;
        keep(E1[4]);
      }))
    reportLine(1, N1, E1[4]);

  if (timeLine(
      N2, [] {}, [] { PA(); }))
    reportLine(2, N2, E1[4]);

  if (timeLine(
      N3, [] { J = 1; },
      [] {
        if (J == 1) J = 2; else J = 3;
        keep(J);
        if (J > 2) J = 0; else J = 1;
        keep(J);
        if (J < 1) J = 1; else J = 0;
        keep(J);
      }))
    reportLine(3, N3, Single::fromInteger(J));

  if (timeLine(
      N4,
      [] {
        J = 1;
        K = 2;
        L = 3;
      },
      [] {
        // 16-bit integer arithmetic: every result is stored back in 16 bits.
        J = std::int16_t(J * (K - J) * (L - K));
        keep(J);
        K = std::int16_t(L * K - (L - J) * K);
        keep(K);
        L = std::int16_t((L - K) * (K + J));
        keep(L);
        Single sum = Single::fromInteger(std::int16_t(J + K + L));
        keep(sum);
        E1[L - 1] = sum;
        Single product = Single::fromInteger(std::int16_t(J * K * L));
        keep(product);
        E1[K - 1] = product;
        keepMemory(E1);
      }))
    reportLine(4, N4, E1[1]);

  if (timeLine(
      N5,
      [] {
        X = kSingleHalf;
        Y = kSingleHalf;
      },
      [] {
        X = T * ATN(T2 * ((SIN(X) * COS(X)) / ((COS(X - Y) + COS(X + Y)) + kSingleMinusOne)));
        keep(X);
        // Y's numerator takes Y; its denominator reads the new X.
        Y = T * ATN(T2 * ((SIN(Y) * COS(Y)) / ((COS(X - Y) + COS(X + Y)) + kSingleMinusOne)));
        keep(Y);
      }))
    reportLine(5, N5, X);

  if (timeLine(
      N6,
      [] {
        X = kSingleOne;
        Y = kSingleOne;
        Z = kSingleOne;
      },
      [] { P3(); }))
    reportLine(6, N6, X);

  if (timeLine(
      N7,
      [] {
        J = 1;
        K = 2;
        L = 3;
        E1[1] = kSingleOne;
        E1[2] = kSingleTwo;
        E1[3] = kSingleThree;
      },
      [] { PO(); }))
    reportLine(7, N7, E1[4]);

  if (timeLine(
      N8, [] { X = kSingleThreeQuarters; },
      [] {
        X = SQR(EXP(LOG(X) / T1));
        keep(X);
      }))
    reportLine(8, N8, X);

  screen.lineEnd();
}

bool nextLoop(Single total, Double loop, Double& next) {
  if (total <= kSingleOne) {
    next = (kScale12 * loop).wholePart();
  } else if (total == kSingleTwo) {
    next = (kScale6 * loop).wholePart();
  } else if (total == kSingleThree) {
    next = (kScale4 * loop).wholePart();
  } else if (total == kSingleFive) {
    next = (kScale2_4 * loop).wholePart();
  } else if (total == kSingleSeven) {
    next = (kScale1_7 * loop).wholePart() + kDoubleOne;
  } else if (total == kSingleEight) {
    next = (kScale1_5 * loop).wholePart() + kDoubleOne;
  } else if (total == kSingleNine) {
    next = (kScale1_2 * loop).wholePart() + kDoubleOne;
  } else {
    return false;
  }
  return true;
}

Double finalLoop(Double l2, Single tt) {
  return (kTargetSeconds * (l2 / Double::fromSingle(tt))).wholePart();
}

Single speedRating(Double l3, Double l2, Single tf, Single tt) {
  return (kWorkUnit * (l3 - l2)).toSingle() / (tf - tt);
}

void stopWithRuntimeError(RuntimeError error) {
  screen.lineEnd();
  screen.text(runtimeErrorText(error));
  screen.text(" at address ");
  screen.text(kStopLocation);
  screen.lineEnd();
  screen.lineEnd();
  std::exit(1);
}

int runProgram() {
  screen.clear();
  screen.text("     COMPILED BASIC WHETSTONE BENCHMARK");
  screen.lineEnd();
  screen.lineEnd();
  LOOP = kDoubleOne;
  L2 = kDoubleOne;
  MODE = kSingleOne;

  // Calibration: whole runs of the modules until a total outside the
  // table; L2 keeps the multiplier of the last run.
  common::TimedWork timedWork;
  timedWork.begin();
  calibrationProcessorStart = platform::processorSeconds();
  for (;;) {
    TIME = kSingleZero;
    runProcessorStart = platform::processorSeconds();
    MODULES();
    TT = TIME;
    screen.text("     TIME = ");
    screen.number(TIME);
    screen.lineEnd();
    screen.lineEnd();
    // A clock that does not keep time would scale the multiplier by 12 for
    // ever.
    if (clockFault != common::ClockFault::kNone) break;
    calibrationClock += TT.toHostDouble();
    Double next;
    if (!nextLoop(TT, LOOP, next)) break;
    LOOP = next;
    L2 = LOOP;
  }
  // Without a clock the final run runs no module loop, and the speed is 0
  // (not the division by the zero difference of the totals).
  const bool clockAdvances = clockFault == common::ClockFault::kNone;
  calibrationProcessorStart = -1;
  timedWork.stopForClock(clockFault);
  clockFault = common::ClockFault::kNone;
  LOOP = clockAdvances ? finalLoop(L2, TT) : Double::fromInteger(0);

  screen.clear();
  screen.text("               COMPILED BASIC WHETSTONE BENCHMARK");
  screen.lineEnd();
  screen.lineEnd();
  screen.text("                  Running time about 3 Minutes");
  screen.lineEnd();
  screen.lineEnd();
  screen.text("     LOOP CONTENT                  MFLOPS      MOPS     SECONDS");
  screen.lineEnd();

  MODE = kSingleTwo;
  L3 = LOOP;
  TIME = kSingleZero;
  MODULES();
  TF = TIME;
  timedWork.end();
  screen.lineEnd();

  SPEED = clockAdvances ? speedRating(L3, L2, TF, TT) : kSingleZero;
  screen.text("     SPEED = ");
  screen.picture("####.####", SPEED);
  screen.text(" MILLION WHETSTONE INSTRUCTIONS PER SECOND");
  screen.lineEnd();
  screen.lineEnd();

  screen.lineEnd();
  screen.text("STOP");
  screen.text(" at address ");
  screen.text(kStopLocation);
  screen.lineEnd();
  screen.lineEnd();
  return clockAdvances ? 0 : common::kStalledClockStatus;
}

}  // namespace whetcompiled
