// SPDX-License-Identifier: MIT
#pragma once
// `compare`: records grouped by the machine they ran on (results/machine.h),
// and inside a machine by its configuration (OS, options); for each
// program a summary of the machines' ratings, fastest first, with the
// ratio of each machine's median to a baseline machine's, how sure that
// ratio is, and whether the two differ at all. Programs are never ranked
// together: their scales differ.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "results/compare_statistics.h"
#include "results/formatter.h"
#include "results/machine.h"
#include "results/record.h"

namespace results {

// Version of compare's JSON and CSV layout (its "schema" member).
constexpr int kCompareJsonSchema = 2;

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

// One measure (the rating, or one module's rate) of one program on one
// machine, for the per-module tables.
struct Measure {
  const char* name;  // "mwips", "vax_mips", "n1_mflops" ... "n8_mops"
  const char* unit;  // "MWIPS", "VAX MIPS", "MFLOPS", "MOPS"
  Statistics values;
  std::optional<double> ratio;  // of the mean to the baseline machine's mean
};

// Where a rating was read.
struct RunPlace {
  std::uint32_t file;  // index into Comparison::files()
  long line;
};

// The runs of one program on one machine or configuration.
struct ProgramRuns {
  Program program = Program::Whetcal;
  std::size_t records = 0;       // with or without a finite rating
  std::vector<double> ratings;   // the finite ratings, as read
  std::vector<RunPlace> places;  // beside ratings
  std::vector<Measure> measures;  // the rating first, then N1 to N8 for Whetstone
};

struct Configuration {
  std::size_t number = 0;  // from 1 inside its machine, in the order first read
  MachineConfiguration configuration;
  std::vector<ProgramRuns> programs;  // in the order whetcal, whetform, dhry
  const ProgramRuns* runsOf(Program program) const;
};

struct MachineGroup {
  std::size_t number = 0;  // from 1, in the order the machines were first read
  MachineIdentity machine;
  std::vector<ProgramRuns> programs;  // all its configurations together
  std::vector<Configuration> configurations;
  const ProgramRuns* runsOf(Program program) const;
};

struct Summary;

class Comparison {
 public:
  void add(const Record& record);
  const std::vector<MachineGroup>& groups() const { return groups_; }
  const std::vector<std::string>& files() const { return files_; }

 private:
  std::vector<MachineGroup> groups_;
  std::unordered_map<std::string, std::size_t> index_;  // machine key -> group
  std::vector<std::string> files_;
  std::unordered_map<std::string, std::uint32_t> fileIndex_;
  friend Summary summarize(Comparison& comparison, const std::string& baseline);
};

// The machine that --baseline names: "#N" or "N" (its number), or a text
// that its name holds, ignoring ASCII case; nullopt for an empty text.
// Throws FormatError when it names no machine or more than one.
std::optional<std::size_t> findBaseline(const std::vector<MachineGroup>& groups,
                                        const std::string& baseline);

struct Outlier {
  RunPlace place;
  double rating;
};

// One row of a program's summary: a machine, or one configuration of it.
struct SummaryRow {
  const MachineGroup* machine = nullptr;
  const Configuration* configuration = nullptr;  // null on the machine's own row
  const ProgramRuns* runs = nullptr;
  double median = 0, min = 0, max = 0;  // of the finite ratings; 0 without any
  std::optional<double> cv;
  bool isBaseline = false;  // the baseline machine's own row
  std::optional<double> ratio;  // median over the baseline's median
  std::optional<Interval> interval;  // both sides 2 runs or more
  std::optional<UTest> test;         // both sides 5 runs or more
  std::vector<Outlier> outliers;     // machine rows only
};

struct ProgramComparison {
  Program program = Program::Whetcal;
  const MachineGroup* baseline = nullptr;  // none: the named one has no runs of it
  bool baselineChosen = false;  // named by --baseline, not the slowest
  // Machine rows fastest first (by median; machines without a finite
  // rating last), each followed by its configurations' rows when it ran
  // the program in more than one.
  std::vector<SummaryRow> rows;
};

struct GeometricMean {
  const MachineGroup* machine = nullptr;
  std::optional<double> ratio;  // none: no program that both ran
  std::vector<Program> programs;
};

struct Summary {
  std::vector<ProgramComparison> programs;  // whetcal, whetform, dhry: those with records
  // The machine of the geometric means: the named baseline, else the
  // baseline of the first program.
  const MachineGroup* overallBaseline = nullptr;
  std::vector<GeometricMean> geometricMeans;  // by machine number, baseline left out
};

// The summary against --baseline's text (empty: for each program the
// slowest machine that ran it). Throws FormatError as findBaseline does.
// Also fills each Measure's ratio for the per-module tables.
Summary summarize(Comparison& comparison, const std::string& baseline);

// The texts that every form of the summary shares, not yet made safe to
// show: "1.62" (ratios to two decimals), "1.62 (1.55\u20131.70)", "0.003"
// or "<0.001", and the summary's sentence for a row against the baseline:
// "A ran 1.62 (1.55\u20131.70) times as fast as B in whetcal (5 and 7
// runs, p = 0.003)".
std::string ratioText(const SummaryRow& row);
std::string pValueText(const UTest& test);
std::string summarySentence(const ProgramComparison& program, const SummaryRow& row);
// What a row's p column says: the p-value, "too few runs", "baseline" or "".
std::string testColumnText(const SummaryRow& row);
// "the slowest", "named by --baseline" or why there are no ratios.
std::string baselineText(const ProgramComparison& program);

enum class CompareFormat { Table, Csv, Json, Markdown };

struct CompareOptions {
  CompareFormat format = CompareFormat::Table;
  std::string baseline;  // empty: for each program the slowest machine
  OutputOptions output;
  bool modules = false;  // the per-module tables after the summary (table, markdown)
};

// `compare` as an output format: it takes the records and writes the
// summary when finished. Memory grows with the machines and configurations
// (about 3 KB each) and 48 bytes a run (its rating and place, for the
// machine and for its configuration).
std::unique_ptr<Formatter> makeCompareFormatter(const CompareOptions& options);

}  // namespace results
