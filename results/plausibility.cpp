// SPDX-License-Identifier: MIT
#include "results/plausibility.h"

#include <algorithm>
#include <cmath>

#include "results/text.h"
#include "whetstone/definition.h"

namespace results {

namespace {

// The values a number as filed may stand for: its digits give or take
// half a unit of their last decimal, or of the seventh significant digit
// (whetform prints no more), and a little for single precision.
struct Range {
  double low = 0, high = 0;
};

bool usable(const Number& n) { return n.present && n.finite(); }

Range rangeOf(const Number& n) {
  std::size_t point = n.text.find('.');
  int decimals = point == std::string::npos ? 0 : int(n.text.size() - point - 1);
  // Half a unit of the last decimal, from a table: every record shown
  // asks this of each of its numbers.
  static constexpr double kHalfUnits[] = {0.5,    0.05,    0.005,    0.0005,   0.00005,
                                          5e-6,   5e-7,    5e-8,     5e-9,     5e-10};
  double unit = decimals < 10 ? kHalfUnits[decimals] : 0.5 * std::pow(10.0, -decimals);
  double half = std::max(unit, std::fabs(n.value) * 1e-6);
  return {n.value - half, n.value + half};
}

// The range of a product of two non-negative ranges, scaled.
Range product(Range a, Range b, double scale) {
  return {std::max(a.low, 0.0) * std::max(b.low, 0.0) * scale, a.high * b.high * scale};
}

bool overlap(Range a, Range b) { return a.low <= b.high && b.low <= a.high; }

std::string shown(const Number& n) { return n.text.empty() ? fixedText(n.value, 3) : n.text; }
std::string shown(double value) { return fixedText(value, 1); }

// A module's name for messages: "N3".
std::string moduleName(int index) { return "N" + std::to_string(index + 1); }

void checkWhetstone(const Record& r, std::vector<std::string>& reasons) {
  using whetstone::kModuleDefinitions;
  using whetstone::kSheetColumns;
  // The spreadsheet line repeats the table's MWIPS and rates.
  for (std::size_t k = 0; k < 9; ++k) {
    const Number& sheet = r.sheet[k];
    int module = kSheetColumns[k].module;
    const Number& table = module ? r.modules[std::size_t(module - 1)].rate : r.mwips;
    if (!usable(sheet) || !usable(table) || overlap(rangeOf(sheet), rangeOf(table))) continue;
    std::string name = module ? moduleName(module - 1) + "'s rate" : std::string("MWIPS");
    reasons.push_back("the spreadsheet line's " + std::string(kSheetColumns[k].heading) + " " +
                      shown(sheet) + " is not the table's " + name + " " + shown(table));
  }

  // The module times add up to the total.
  Range sum{0, 0};
  bool all = usable(r.seconds);
  for (const ModuleEntry& m : r.modules) {
    if (!usable(m.seconds)) all = false;
    if (!all) break;
    Range s = rangeOf(m.seconds);
    sum.low += s.low;
    sum.high += s.high;
  }
  if (all) {
    Range total = rangeOf(r.seconds);
    double slack = 1e-6 * std::fabs(total.high) + 1e-6;  // single-precision sums
    if (!overlap({sum.low - slack, sum.high + slack}, total))
      reasons.push_back("the module times add up to " + fixedText((sum.low + sum.high) / 2, 3) +
                        " s, not the total " + shown(r.seconds) + " s");
  }

  // MWIPS is passes x 100 / (total time x 10); each module's rate is its
  // operations (count per unit of loop scale x 100 x operations per
  // iteration x passes) per microsecond of its time.
  if (!usable(r.mwips) || !usable(r.seconds) || r.mwips.value <= 0 || r.seconds.value <= 0) return;
  Range passes = product(rangeOf(r.mwips), rangeOf(r.seconds), 0.1);
  Range common = passes;
  std::string disagreeing;
  for (std::size_t k = 0; k < 8; ++k) {
    const ModuleEntry& m = r.modules[k];
    if (!usable(m.rate) || !usable(m.seconds) || m.rate.value <= 0 || m.seconds.value <= 0)
      continue;
    const whetstone::ModuleDefinition& d = kModuleDefinitions[k];
    Range implied = product(rangeOf(m.rate), rangeOf(m.seconds),
                            1e6 / (double(d.countPerScale) * 100.0 * d.opsPerIteration));
    if (!overlap(implied, passes)) {
      disagreeing += (disagreeing.empty() ? "" : ", ") + moduleName(int(k)) + " " +
                     shown((implied.low + implied.high) / 2);
      continue;
    }
    common = {std::max(common.low, implied.low), std::min(common.high, implied.high)};
  }
  if (!disagreeing.empty())
    reasons.push_back("MWIPS and the total time give " + shown((passes.low + passes.high) / 2) +
                      " passes; the modules' rates and times give " + disagreeing);
  if (reasons.empty() && common.low <= common.high &&
      (std::floor(common.high) < std::ceil(common.low) || common.high < 1))
    reasons.push_back("MWIPS and the module figures give " + shown((common.low + common.high) / 2) +
                      " passes, not a whole number");
}

void checkDhrystone(const Record& r, std::vector<std::string>& reasons) {
  const Number &perSecond = r.dhrystonesPerSecond, &micro = r.microseconds, &vax = r.vaxMips;
  if (usable(perSecond) && usable(micro) && perSecond.value > 0 && micro.value > 0 &&
      !overlap(product(rangeOf(perSecond), rangeOf(micro), 1e-6), {1, 1}))
    reasons.push_back(shown(perSecond) + " Dhrystones per second is not one run in " +
                      shown(micro) + " microseconds");
  // VAX MIPS is Dhrystones per second / 1757.
  if (usable(perSecond) && usable(vax) &&
      !overlap(product(rangeOf(vax), {1, 1}, 1757.0), rangeOf(perSecond)))
    reasons.push_back("VAX MIPS " + shown(vax) + " is not " + shown(perSecond) +
                      " Dhrystones per second / 1757");
}

}  // namespace

std::vector<std::string> inconsistencies(const Record& record) {
  std::vector<std::string> reasons;
  if (record.isWhetstone())
    checkWhetstone(record, reasons);
  else
    checkDhrystone(record, reasons);
  return reasons;
}

}  // namespace results
