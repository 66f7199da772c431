// SPDX-License-Identifier: MIT
#include "results/compare.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace results {

// Updates mean and spread one value at a time, so no values need to be stored. m2_ is the running
// sum of squared deviations from the mean. Adding 2, 4 and 9 gives means 2, 3 and 5 and m2_ 0, 2
// and 26, which equals 9 + 1 + 16 taken from the final mean.
void Statistics::add(double value) {
  ++count_;
  if (count_ == 1) {
    mean_ = min_ = max_ = value;
    m2_ = 0;
    return;
  }
  double delta = value - mean_;
  mean_ += delta / double(count_);
  // One factor uses the mean before this value and the other the mean after it, so delta must be
  // taken before mean_ moves.
  m2_ += delta * (value - mean_);
  min_ = std::min(min_, value);
  max_ = std::max(max_, value);
}

// Sample deviation, dividing by n - 1, so a single value has none. For 2, 4 and 9 it is sqrt(26 /
// 2), about 3.61.
std::optional<double> Statistics::standardDeviation() const {
  if (count_ < 2) return std::nullopt;
  return std::sqrt(m2_ / double(count_ - 1));
}

namespace {

// This order decides the order of the summary's programs and, when no baseline is named, which
// program supplies the overall one.
constexpr Program kPrograms[] = {Program::Whetcal, Program::Whetform, Program::Dhry};

// Module order, names and units of the Whetstone measures.
const char* const kModuleUnits[] = {"MFLOPS", "MFLOPS", "MOPS", "MOPS",
                                    "MOPS",   "MFLOPS", "MOPS", "MOPS"};

// Index 0 is the rating and, for the Whetstone programs, 1 to 8 are the modules; addRun and
// summarize index by this layout.
std::vector<Measure> newMeasures(Program program) {
  std::vector<Measure> measures;
  if (program == Program::Dhry) {
    measures.push_back({"vax_mips", "VAX MIPS", {}, std::nullopt});
  } else {
    measures.push_back({"mwips", "MWIPS", {}, std::nullopt});
    static const char* const kNames[] = {"n1_mflops", "n2_mflops", "n3_mops", "n4_mops",
                                         "n5_mops",   "n6_mflops", "n7_mops", "n8_mops"};
    for (int k = 0; k < 8; ++k) measures.push_back({kNames[k], kModuleUnits[k], {}, std::nullopt});
  }
  return measures;
}

// The runs of the record's program in `programs`, added in program order.
ProgramRuns& runsFor(std::vector<ProgramRuns>& programs, Program program) {
  for (ProgramRuns& p : programs)
    if (p.program == program) return p;
  // Inserting before the first larger program keeps the list sorted. The returned reference points
  // into the vector, so a later insertion can invalidate it.
  auto at = std::find_if(programs.begin(), programs.end(),
                         [&](const ProgramRuns& p) { return program < p.program; });
  ProgramRuns runs;
  runs.program = program;
  return *programs.insert(at, std::move(runs));
}

// Every record is counted, but only finite ratings are kept. ratings and places grow together, so
// an index into one is valid in the other; the outlier list in summaryRow depends on that.
void addRun(ProgramRuns& runs, const Record& r, RunPlace place, bool measures) {
  ++runs.records;
  if (r.rating().finite()) {
    runs.ratings.push_back(r.rating().value);
    runs.places.push_back(place);
  }
  if (!measures) return;
  if (runs.measures.empty()) runs.measures = newMeasures(r.program);
  if (r.rating().finite()) runs.measures[0].values.add(r.rating().value);
  if (r.isWhetstone())
    for (int k = 0; k < 8; ++k)
      if (r.modules[k].rate.finite()) runs.measures[k + 1].values.add(r.modules[k].rate.value);
}

const ProgramRuns* findRuns(const std::vector<ProgramRuns>& programs, Program program) {
  for (const ProgramRuns& p : programs)
    if (p.program == program) return &p;
  return nullptr;
}

}  // namespace

const ProgramRuns* Configuration::runsOf(Program program) const {
  return findRuns(programs, program);
}

const ProgramRuns* MachineGroup::runsOf(Program program) const {
  return findRuns(programs, program);
}

void Comparison::add(const Record& r) {
  // A new name gets the current size of files_ as its index, so an index equal to that size means
  // the name still has to be appended. Known names give a smaller index.
  auto file = fileIndex_.try_emplace(r.file, std::uint32_t(files_.size())).first;
  if (file->second == files_.size()) files_.push_back(r.file);
  const RunPlace place{file->second, r.line};

  MachineIdentity machine = MachineIdentity::of(r);
  // The stored index is the group's position and its number is that position plus 1. summarize
  // uses number - 1 as an index, so groups must not be reordered.
  auto [at, added] = index_.try_emplace(machine.key(), groups_.size());
  if (added) groups_.push_back({groups_.size() + 1, std::move(machine), {}, {}});
  MachineGroup& group = groups_[at->second];

  MachineConfiguration configuration = MachineConfiguration::of(r);
  const std::string key = configuration.key();
  auto same = std::find_if(group.configurations.begin(), group.configurations.end(),
                           [&](const Configuration& c) { return c.configuration.key() == key; });
  if (same == group.configurations.end()) {
    group.configurations.push_back({group.configurations.size() + 1, std::move(configuration), {}});
    // push_back may have moved the elements, so the iterator is taken again.
    same = group.configurations.end() - 1;
  }
  // Each run is filed twice: under the machine, with the per-module measures, and under its
  // configuration, with ratings only.
  addRun(runsFor(group.programs, r.program), r, place, true);
  addRun(runsFor(same->programs, r.program), r, place, false);
}

// Returns a position counted from 0, or nothing for an empty text. A number out of range, or a
// name matching no machine or several, throws FormatError.
std::optional<std::size_t> findBaseline(const std::vector<MachineGroup>& groups,
                                        const std::string& baseline) {
  if (baseline.empty()) return std::nullopt;
  // "#4" as the table shows the number, or a bare "4".
  std::string digits = baseline[0] == '#' ? baseline.substr(1) : baseline;
  // Fewer than ten digits keeps stoul in range. Longer digit strings, and a lone "#", are searched
  // for as names instead.
  if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos &&
      digits.size() < 10) {
    std::size_t number = std::stoul(digits);
    if (number >= 1 && number <= groups.size()) return number - 1;
    throw FormatError("--baseline " + baseline + ": there are " + std::to_string(groups.size()) +
                      (groups.size() == 1 ? " machine" : " machines"));
  }
  std::string wanted;
  for (char c : baseline) wanted += char(std::tolower(static_cast<unsigned char>(c)));
  std::vector<std::size_t> found;
  for (std::size_t k = 0; k < groups.size(); ++k) {
    std::string text;
    for (char c : groups[k].machine.name()) text += char(std::tolower(static_cast<unsigned char>(c)));
    if (text.find(wanted) != std::string::npos) found.push_back(k);
  }
  if (found.size() == 1) return found[0];
  if (found.empty()) throw FormatError("--baseline \"" + baseline + "\" names none of the machines");
  std::string which;
  for (std::size_t k : found) which += (which.empty() ? "#" : ", #") + std::to_string(k + 1);
  throw FormatError("--baseline \"" + baseline + "\" names more than one machine (" + which +
                    "); give the machine's number");
}

namespace {

// The figures of one row against the baseline's runs (null: no baseline).
SummaryRow summaryRow(const MachineGroup& machine, const Configuration* configuration,
                      const ProgramRuns& runs, const ProgramRuns* base, bool isBase) {
  // The row keeps pointers to its arguments, so the groups must stay in place as long as the
  // summary is used.
  SummaryRow row;
  row.machine = &machine;
  row.configuration = configuration;
  row.runs = &runs;
  const std::vector<double>& ratings = runs.ratings;
  if (!ratings.empty()) {
    row.median = median(ratings);
    row.min = *std::min_element(ratings.begin(), ratings.end());
    row.max = *std::max_element(ratings.begin(), ratings.end());
    row.cv = coefficientOfVariation(ratings);
  }
  if (!configuration)
    for (std::size_t i : outliers(ratings)) row.outliers.push_back({runs.places[i], ratings[i]});
  if (!base || base->ratings.empty() || ratings.empty()) return row;
  // The baseline's own row is exactly 1, without interval or test. Its configuration rows go on
  // and are compared with the whole machine's runs.
  if (isBase && !configuration) {
    row.isBaseline = true;
    row.ratio = 1.0;
    return row;
  }
  const double baseMedian = median(base->ratings);
  if (!(baseMedian > 0)) return row;
  row.ratio = row.median / baseMedian;
  row.interval = bootstrapRatioInterval(ratings, base->ratings);
  // The test is made only with at least five ratings on both sides.
  if (ratings.size() >= 5 && base->ratings.size() >= 5) row.test = mannWhitney(ratings, base->ratings);
  return row;
}

}  // namespace

Summary summarize(Comparison& comparison, const std::string& baselineText) {
  const std::vector<MachineGroup>& groups = comparison.groups();
  const std::optional<std::size_t> named = findBaseline(groups, baselineText);
  Summary summary;
  if (named) summary.overallBaseline = &groups[*named];

  for (Program program : kPrograms) {
    std::vector<const MachineGroup*> ran;
    for (const MachineGroup& g : groups)
      if (g.runsOf(program)) ran.push_back(&g);
    if (ran.empty()) continue;
    std::vector<double> medians(groups.size(), 0);
    for (const MachineGroup* g : ran)
      if (!g->runsOf(program)->ratings.empty()) medians[g->number - 1] = median(g->runsOf(program)->ratings);
    auto rated = [&](const MachineGroup* g) { return !g->runsOf(program)->ratings.empty(); };

    ProgramComparison pc;
    pc.program = program;
    if (named) {
      // Set even if the named machine has no rating for this program; no other machine then steps
      // in, and the rows get no ratios.
      pc.baselineChosen = true;
      if (groups[*named].runsOf(program) && rated(&groups[*named])) pc.baseline = &groups[*named];
    } else {
      // Without a named baseline the slowest rated machine serves, and the earliest of equals.
      for (const MachineGroup* g : ran)
        if (rated(g) && (!pc.baseline || medians[g->number - 1] < medians[pc.baseline->number - 1]))
          pc.baseline = g;
    }
    if (!summary.overallBaseline && pc.baseline) summary.overallBaseline = pc.baseline;

    // Rated machines come first, by falling median; ties keep their group order.
    std::stable_sort(ran.begin(), ran.end(), [&](const MachineGroup* a, const MachineGroup* b) {
      if (rated(a) != rated(b)) return rated(a);
      return medians[a->number - 1] > medians[b->number - 1];
    });
    const ProgramRuns* base = pc.baseline ? pc.baseline->runsOf(program) : nullptr;
    for (const MachineGroup* g : ran) {
      pc.rows.push_back(summaryRow(*g, nullptr, *g->runsOf(program), base, g == pc.baseline));
      // Configuration rows appear only if at least two ran this program, since a single one would
      // repeat the machine's row.
      std::size_t configurations = 0;
      for (const Configuration& c : g->configurations) configurations += c.runsOf(program) != nullptr;
      if (configurations > 1)
        for (const Configuration& c : g->configurations)
          if (const ProgramRuns* runs = c.runsOf(program))
            pc.rows.push_back(summaryRow(*g, &c, *runs, base, g == pc.baseline));
    }
    summary.programs.push_back(std::move(pc));
  }

  // Ratios of the means for the per-module tables, to each program's baseline.
  for (const ProgramComparison& pc : summary.programs) {
    const ProgramRuns* base = pc.baseline ? pc.baseline->runsOf(pc.program) : nullptr;
    for (const MachineGroup& g : groups) {
      const ProgramRuns* found = g.runsOf(pc.program);
      if (!found) continue;
      for (std::size_t k = 0; k < found->measures.size(); ++k) {
        // groups is a const view, so the same element is reached through groups_ for writing.
        Measure& m = comparison.groups_[g.number - 1].programs[std::size_t(found - g.programs.data())].measures[k];
        // Clears a ratio left by an earlier call, perhaps against another baseline.
        m.ratio.reset();
        if (!base || m.values.count() == 0 || base->measures[k].values.count() == 0) continue;
        const double baseMean = base->measures[k].values.mean();
        if (baseMean != 0 && std::isfinite(baseMean)) m.ratio = m.values.mean() / baseMean;
      }
    }
  }

  // Geometric means of the ratios of the medians to one machine.
  if (const MachineGroup* overall = summary.overallBaseline) {
    // Averages logarithms over the programs both machines have rated: ratios 2 and 8 give exp(ln
    // 16 / 2) = 4. Medians that are not positive are skipped, as they have no logarithm.
    for (const MachineGroup& g : groups) {
      if (&g == overall) continue;
      GeometricMean mean;
      mean.machine = &g;
      double logs = 0;
      for (Program program : kPrograms) {
        const ProgramRuns* mine = g.runsOf(program);
        const ProgramRuns* theirs = overall->runsOf(program);
        if (!mine || !theirs || mine->ratings.empty() || theirs->ratings.empty()) continue;
        const double top = median(mine->ratings), bottom = median(theirs->ratings);
        if (!(top > 0) || !(bottom > 0)) continue;
        logs += std::log(top / bottom);
        mean.programs.push_back(program);
      }
      // A machine sharing no usable program is still listed, with its ratio left unset here.
      if (!mean.programs.empty()) mean.ratio = std::exp(logs / double(mean.programs.size()));
      summary.geometricMeans.push_back(std::move(mean));
    }
  }
  return summary;
}

}  // namespace results
