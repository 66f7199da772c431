#pragma once
// `compare`: records grouped by the machine they ran on, with the spread
// of each group's ratings and module rates and their ratio to a baseline
// group. A machine is what its answers say about it: PC model, CPU,
// clock, cache, hardware options and OS, each with its blanks trimmed;
// records whose six answers are the same belong to one group.

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "results/formatter.h"
#include "results/record.h"

namespace results {

// Count, mean, sample standard deviation, min and max of a series,
// accumulated one value at a time (Welford's method).
class Statistics {
 public:
  void add(double value);
  std::size_t count() const { return count_; }
  double mean() const { return mean_; }
  // Needs two values.
  std::optional<double> standardDeviation() const;
  double min() const { return min_; }
  double max() const { return max_; }

 private:
  std::size_t count_ = 0;
  double mean_ = 0, m2_ = 0, min_ = 0, max_ = 0;
};

struct Machine {
  std::string pcModel, cpu, clockMhz, cache, hwOptions, osDos;
  static Machine of(const Record& record);
  bool operator==(const Machine& other) const;
  // "PC model · CPU · clock · cache · options · OS", empty answers left out.
  std::string describe() const;
};

// One measure (the rating, or one module's rate) of one program in one group.
struct Measure {
  const char* name;  // "mwips", "vax_mips", "n1_mflops" ... "n8_mops"
  const char* unit;  // "MWIPS", "VAX MIPS", "MFLOPS", "MOPS"
  Statistics values;
  std::optional<double> ratio;  // of the mean to the baseline group's mean
};

struct ProgramSummary {
  Program program = Program::Whetcal;
  std::size_t records = 0;
  std::vector<Measure> measures;  // the rating first, then N1 to N8 for Whetstone
};

struct MachineGroup {
  std::size_t number = 0;  // from 1, in the order the machines were first read
  Machine machine;
  std::vector<ProgramSummary> programs;  // in the order whetcal, whetform, dhry
};

class Comparison {
 public:
  void add(const Record& record);
  const std::vector<MachineGroup>& groups() const { return groups_; }
  // Fills in the ratios against group `baseline` (an index into groups()).
  void setBaseline(std::size_t baseline);

 private:
  std::vector<MachineGroup> groups_;
  std::unordered_map<std::string, std::size_t> index_;  // machine key -> group
};

// The group that --baseline names: its number, or a text that one group's
// machine description holds (ignoring ASCII case). Throws FormatError when
// it names no group or more than one.
std::size_t findBaseline(const std::vector<MachineGroup>& groups, const std::string& baseline);

enum class CompareFormat { Table, Csv, Json };

struct CompareOptions {
  CompareFormat format = CompareFormat::Table;
  std::string baseline;  // empty: the first group
  OutputOptions output;
};

// `compare` as an output format: it takes the records and writes the
// groups when finished. Memory grows with the number of machines only
// (about 3 KB each).
std::unique_ptr<Formatter> makeCompareFormatter(const CompareOptions& options);

}  // namespace results
