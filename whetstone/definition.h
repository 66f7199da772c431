// SPDX-License-Identifier: MIT
#pragma once
// The eight Whetstone modules as the benchmark defines them, shared by every
// Whetstone program of the suite: each module's loop count per unit of the
// loop scale (or multiplier), the operations credited to one iteration,
// whether it is rated in MFLOPS or in MOPS, and its label in the reports and
// results files of whetcal and whetform. N1 is credited on its count, not
// on its ten repeats; N5 on N5, although its loop runs N5 - 1 times.

#include <cstdint>

namespace whetstone {

struct ModuleDefinition {
  std::int32_t countPerScale;
  std::int32_t opsPerIteration;
  bool ratedInMflops;
  const char* label;  // 17 characters, blank-padded
};

// Indexed by module number - 1.
constexpr ModuleDefinition kModuleDefinitions[8] = {
    {12, 16, true, "N1 floating point"},
    {14, 96, true, "N2 floating point"},  // PA
    {345, 3, false, "N3 if then else  "},
    {210, 15, false, "N4 fixed point   "},
    {32, 26, false, "N5 sin,cos etc.  "},
    {899, 6, true, "N6 floating point"},  // P3
    {616, 3, false, "N7 assignments   "},  // PO
    {93, 4, false, "N8 exp,sqrt etc. "},
};

// How a module is rated, as recordModule is told.
enum ModuleKind : std::int16_t { kRatedInMflops = 1, kRatedInMops = 2 };

constexpr ModuleKind kindOf(const ModuleDefinition& d) {
  return d.ratedInMflops ? kRatedInMflops : kRatedInMops;
}

// The figures whetcal and whetform keep of each module, indexed by module
// number 1 to 8, from which their reports and records are composed.
struct ModuleResult {
  // whetcal: 17 characters and a terminator; whetform: 18 characters,
  // blank-padded, no terminator.
  char label[18];
  float result;   // check value, written in calibration step 1 only
  float seconds;  // time of the latest call
  float mflops;   // timed run; 0 for a module rated in MOPS
  float mops;     // timed run; kMflopsMarker for a module rated in MFLOPS
};

// Marks a module rated in MFLOPS in its mops field (for the results file).
constexpr float kMflopsMarker = 99999.0f;

// The "Results to load to spreadsheet" lines of whetcal's and whetform's
// records: MWIPS, then the module rates in this order under these headings.
struct SheetColumn {
  const char* heading;
  int module;  // 1 to 8; 0 for MWIPS
};
constexpr SheetColumn kSheetColumns[9] = {
    {"MWIPS", 0},   {"Mflops1", 1},  {"Mflops2", 2}, {"Mflops3", 6}, {"Cosmops", 5},
    {"Expmops", 8}, {"Fixpmops", 4}, {"Ifmops", 3},  {"Eqmops", 7},
};

// A column's value: MWIPS, or the module's rate in MFLOPS or MOPS.
inline float sheetValue(const SheetColumn& c, float mwips, const ModuleResult (&results)[9]) {
  if (c.module == 0) return mwips;
  const ModuleResult& m = results[c.module];
  return kModuleDefinitions[c.module - 1].ratedInMflops ? m.mflops : m.mops;
}

// PA, PO and P3 are procedures expanded into the loops of N2, N7 and N6,
// so that the module variables stay in registers as in every other module;
// each of their statements is still kept by a barrier.
#define WHETSTONE_PROCEDURE inline __attribute__((always_inline))

}  // namespace whetstone
