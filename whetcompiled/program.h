// SPDX-License-Identifier: MIT
#pragma once
// whetcompiled: the classic Whetstone in the program's own number format.
// A main sequence and six subroutines without arguments that share the
// global variables below, all 0 at start.

#include <cstdint>

#include "whetcompiled/mbf.h"
#include "whetcompiled/screen.h"

namespace whetcompiled {

// Main sequence.
extern Double LOOP;   // loop multiplier
extern Double L2;     // multiplier of the last calibration run
extern Double L3;     // multiplier of the final run
extern Single MODE;   // 1 during calibration, 2 for the final run
extern Single TIME;   // total seconds of the current run, summed by MODULES
extern Single TT;     // total of the last calibration run
extern Single TF;     // total of the final run
extern Single SPEED;  // MWIPS

// MODULES and its subroutines.
extern Single T, T1, T2;
extern Double N1, N2, N3, N4, N5, N6, N7, N8;
extern Double I;       // loop index of every module loop
extern Single TS, TM;  // start time of the module; its seconds
extern Single R;       // operations, then the rate, of the module just ended
// E1(1) to E1(4) of the benchmark are E1[1] to E1[4]; E1[0] is unused, so
// that the indexes of N4 and PO read as they are written.
extern Single E1[5];
extern std::int16_t J, K, L;
extern Single X, Y, Z;
extern Single X1, Y1;  // working copies in P3
extern Single now;     // set by CLOCK

// The screen all output goes to (standard output by default).
extern Screen screen;

void MODULES();
void CLOCK();
void RATE();
void PA();
void PO();
void P3();

// The calibration table: the multiplier for the next calibration run after
// a run of `total` seconds with multiplier `loop`, or false when the
// calibration ends.
bool nextLoop(Single total, Double loop, Double& next);

// int(180 * (l2 / tt)), in double with the quotient formed first.
Double finalLoop(Double l2, Single tt);

// single(0.1 * (l3 - l2)) / (tf - tt): the work of the final run less that
// of the last calibration run, over the difference of their times.
Single speedRating(Double l3, Double l2, Single tf, Single tt);

// The main sequence: calibration, final run, speed line and stop. Returns
// the exit status; a run-time error ends the program from inside.
int runProgram();

// Prints the run-time error line and exits with status 1.
[[noreturn]] void stopWithRuntimeError(RuntimeError error);

}  // namespace whetcompiled
