// SPDX-License-Identifier: MIT
#pragma once
// Every constant of the program, given as the bytes of the number format
// in memory order (fraction bytes least significant first, exponent byte
// last). Where a single-precision value stands in a double (2.4, 1.7,
// 1.2, 0.1), the double holds exactly the single nearest the decimal, as
// the program's constants do.

#include "whetcompiled/mbf.h"

namespace whetcompiled {

// The module constants T, T1, T2.
constexpr Single kT = Single::fromBytes(0xB9, 0xFC, 0x7F, 0x7F);   // 0.499975 (nearest single)
constexpr Single kT1 = Single::fromBytes(0x62, 0x10, 0x00, 0x80);  // 0.50025 (nearest single)
constexpr Single kT2 = Single::fromBytes(0x00, 0x00, 0x00, 0x82);  // 2.0
// RATE's scale from operations per second to millions.
constexpr Single kRateFactor = Single::fromBytes(0xBD, 0x37, 0x06, 0x6D);  // 0.000001

constexpr Single kSingleZero = Single::fromBytes(0x00, 0x00, 0x00, 0x00);     // 0
constexpr Single kSingleOne = Single::fromBytes(0x00, 0x00, 0x00, 0x81);      // 1.0
constexpr Single kSingleMinusOne = Single::fromBytes(0x00, 0x00, 0x80, 0x81); // -1.0
constexpr Single kSingleTwo = Single::fromBytes(0x00, 0x00, 0x00, 0x82);      // 2.0
constexpr Single kSingleThree = Single::fromBytes(0x00, 0x00, 0x40, 0x82);    // 3.0
constexpr Single kSingleHalf = Single::fromBytes(0x00, 0x00, 0x00, 0x80);     // 0.5
constexpr Single kSingleThreeQuarters = Single::fromBytes(0x00, 0x00, 0x40, 0x80);  // 0.75
// The calibration totals that scale the multiplier.
constexpr Single kSingleFive = Single::fromBytes(0x00, 0x00, 0x20, 0x83);   // 5.0
constexpr Single kSingleSeven = Single::fromBytes(0x00, 0x00, 0x60, 0x83);  // 7.0
constexpr Single kSingleEight = Single::fromBytes(0x00, 0x00, 0x00, 0x84);  // 8.0
constexpr Single kSingleNine = Single::fromBytes(0x00, 0x00, 0x10, 0x84);   // 9.0
// The clock's seconds per hour and per minute.
constexpr Single kSecondsPerHour = Single::fromBytes(0x00, 0x00, 0x61, 0x8C);    // 3600
constexpr Single kSecondsPerMinute = Single::fromBytes(0x00, 0x00, 0x70, 0x86);  // 60

constexpr Double kDoubleOne = Double::fromBytes(0, 0, 0, 0, 0x00, 0x00, 0x00, 0x81);  // 1

// Loop-count factors of N1 ... N8.
constexpr Double kFactorN1 = Double::fromBytes(0, 0, 0, 0, 0x00, 0x00, 0x40, 0x84);  // 12
constexpr Double kFactorN2 = Double::fromBytes(0, 0, 0, 0, 0x00, 0x00, 0x60, 0x84);  // 14
constexpr Double kFactorN3 = Double::fromBytes(0, 0, 0, 0, 0x00, 0x80, 0x2C, 0x89);  // 345
constexpr Double kFactorN4 = Double::fromBytes(0, 0, 0, 0, 0x00, 0x00, 0x52, 0x88);  // 210
constexpr Double kFactorN5 = Double::fromBytes(0, 0, 0, 0, 0x00, 0x00, 0x00, 0x86);  // 32
constexpr Double kFactorN6 = Double::fromBytes(0, 0, 0, 0, 0x00, 0xC0, 0x60, 0x8A);  // 899
constexpr Double kFactorN7 = Double::fromBytes(0, 0, 0, 0, 0x00, 0x00, 0x1A, 0x8A);  // 616
constexpr Double kFactorN8 = Double::fromBytes(0, 0, 0, 0, 0x00, 0x00, 0x3A, 0x87);  // 93

// Operations credited per iteration of N1 ... N8.
constexpr Double kOpsN1 = Double::fromBytes(0, 0, 0, 0, 0x00, 0x00, 0x00, 0x85);  // 16
constexpr Double kOpsN2 = Double::fromBytes(0, 0, 0, 0, 0x00, 0x00, 0x40, 0x87);  // 96
constexpr Double kOpsN3 = Double::fromBytes(0, 0, 0, 0, 0x00, 0x00, 0x40, 0x82);  // 3
constexpr Double kOpsN4 = Double::fromBytes(0, 0, 0, 0, 0x00, 0x00, 0x70, 0x84);  // 15
constexpr Double kOpsN5 = Double::fromBytes(0, 0, 0, 0, 0x00, 0x00, 0x50, 0x85);  // 26
constexpr Double kOpsN6 = Double::fromBytes(0, 0, 0, 0, 0x00, 0x00, 0x40, 0x83);  // 6
constexpr Double kOpsN7 = Double::fromBytes(0, 0, 0, 0, 0x00, 0x00, 0x40, 0x82);  // 3
constexpr Double kOpsN8 = Double::fromBytes(0, 0, 0, 0, 0x00, 0x00, 0x00, 0x83);  // 4

// Calibration factors: a run of 1, 2, 3, 5, 7, 8 or 9 seconds scaled to
// about 12 seconds of work.
constexpr Double kScale12 = Double::fromBytes(0, 0, 0, 0, 0x00, 0x00, 0x40, 0x84);   // 12
constexpr Double kScale6 = Double::fromBytes(0, 0, 0, 0, 0x00, 0x00, 0x40, 0x83);    // 6
constexpr Double kScale4 = Double::fromBytes(0, 0, 0, 0, 0x00, 0x00, 0x00, 0x83);    // 4
constexpr Double kScale2_4 = Double::fromBytes(0, 0, 0, 0, 0x9A, 0x99, 0x19, 0x82);  // 2.4 (single)
constexpr Double kScale1_7 = Double::fromBytes(0, 0, 0, 0, 0x9A, 0x99, 0x59, 0x81);  // 1.7 (single)
constexpr Double kScale1_5 = Double::fromBytes(0, 0, 0, 0, 0x00, 0x00, 0x40, 0x81);  // 1.5
constexpr Double kScale1_2 = Double::fromBytes(0, 0, 0, 0, 0x9A, 0x99, 0x19, 0x81);  // 1.2 (single)
// The final run's target length in seconds.
constexpr Double kTargetSeconds = Double::fromBytes(0, 0, 0, 0, 0x00, 0x00, 0x34, 0x88);  // 180
// One unit of the multiplier is 0.1 million Whetstone instructions.
constexpr Double kWorkUnit = Double::fromBytes(0, 0, 0, 0, 0xCD, 0xCC, 0x4C, 0x7D);  // 0.1 (single)

}  // namespace whetcompiled
