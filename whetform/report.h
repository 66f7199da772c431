// SPDX-License-Identifier: MIT
#pragma once
// whetform's console report around the run: the calibration title, the
// report head and the MWIPS line.

#include <cstdint>

namespace whetform {

// The build-description texts, 38 characters each.
constexpr const char* kCompilerText = "MS Fortran 5.1                        ";
constexpr const char* kOptionsText = "DOS.exe F77 I/L80287 time and loop opt";

extern float mwips;

void printCalibrationTitle();
void printReportHead(std::int32_t passes);
void printRating();

}  // namespace whetform
