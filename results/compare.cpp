#include "results/compare.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "results/text.h"

namespace results {

void Statistics::add(double value) {
  ++count_;
  if (count_ == 1) {
    mean_ = min_ = max_ = value;
    m2_ = 0;
    return;
  }
  double delta = value - mean_;
  mean_ += delta / double(count_);
  m2_ += delta * (value - mean_);
  min_ = std::min(min_, value);
  max_ = std::max(max_, value);
}

std::optional<double> Statistics::standardDeviation() const {
  if (count_ < 2) return std::nullopt;
  return std::sqrt(m2_ / double(count_ - 1));
}

namespace {

std::string trimmed(const std::string& text) {
  std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Module order, names and units of the Whetstone measures.
const char* const kModuleUnits[] = {"MFLOPS", "MFLOPS", "MOPS", "MOPS",
                                    "MOPS",   "MFLOPS", "MOPS", "MOPS"};

std::string machineKey(const Machine& m) {
  std::string key;
  for (const std::string* part : {&m.pcModel, &m.cpu, &m.clockMhz, &m.cache, &m.hwOptions, &m.osDos}) {
    key += *part;
    key += '\0';
  }
  return key;
}

ProgramSummary newSummary(Program program) {
  ProgramSummary summary;
  summary.program = program;
  if (program == Program::Dhry) {
    summary.measures.push_back({"vax_mips", "VAX MIPS", {}, std::nullopt});
  } else {
    summary.measures.push_back({"mwips", "MWIPS", {}, std::nullopt});
    static const char* const kNames[] = {"n1_mflops", "n2_mflops", "n3_mops", "n4_mops",
                                         "n5_mops",   "n6_mflops", "n7_mops", "n8_mops"};
    for (int k = 0; k < 8; ++k) summary.measures.push_back({kNames[k], kModuleUnits[k], {}, std::nullopt});
  }
  return summary;
}

}  // namespace

Machine Machine::of(const Record& r) {
  return {trimmed(r.pcModel), trimmed(r.cpu),       trimmed(r.clockMhz),
          trimmed(r.cache),   trimmed(r.hwOptions), trimmed(r.osDos)};
}

bool Machine::operator==(const Machine& o) const { return machineKey(*this) == machineKey(o); }

std::string Machine::describe() const {
  std::string text;
  for (const std::string* part : {&pcModel, &cpu, &clockMhz, &cache, &hwOptions, &osDos}) {
    if (part->empty()) continue;
    if (!text.empty()) text += " \xC2\xB7 ";  // middle dot
    text += *part;
  }
  return text.empty() ? "(no answers)" : text;
}

void Comparison::add(const Record& r) {
  Machine machine = Machine::of(r);
  auto [at, added] = index_.try_emplace(machineKey(machine), groups_.size());
  if (added) groups_.push_back({groups_.size() + 1, machine, {}});
  MachineGroup& group = groups_[at->second];

  ProgramSummary* summary = nullptr;
  for (ProgramSummary& p : group.programs)
    if (p.program == r.program) summary = &p;
  if (!summary) {
    group.programs.push_back(newSummary(r.program));
    std::sort(group.programs.begin(), group.programs.end(),
              [](const ProgramSummary& a, const ProgramSummary& b) { return a.program < b.program; });
    for (ProgramSummary& p : group.programs)
      if (p.program == r.program) summary = &p;
  }
  ++summary->records;
  if (r.rating().finite()) summary->measures[0].values.add(r.rating().value);
  if (r.isWhetstone())
    for (int k = 0; k < 8; ++k)
      if (r.modules[k].rate.finite()) summary->measures[k + 1].values.add(r.modules[k].rate.value);
}

void Comparison::setBaseline(std::size_t baseline) {
  if (baseline >= groups_.size()) return;
  const MachineGroup base = groups_[baseline];
  for (MachineGroup& group : groups_) {
    for (ProgramSummary& p : group.programs) {
      const ProgramSummary* b = nullptr;
      for (const ProgramSummary& q : base.programs)
        if (q.program == p.program) b = &q;
      for (std::size_t k = 0; k < p.measures.size(); ++k) {
        Measure& m = p.measures[k];
        m.ratio.reset();
        if (!b || m.values.count() == 0 || b->measures[k].values.count() == 0) continue;
        double baseMean = b->measures[k].values.mean();
        if (baseMean != 0 && std::isfinite(baseMean)) m.ratio = m.values.mean() / baseMean;
      }
    }
  }
}

std::size_t findBaseline(const std::vector<MachineGroup>& groups, const std::string& baseline) {
  if (groups.empty()) return 0;
  if (baseline.empty()) return 0;
  // "#4" as the table shows the number, or a bare "4".
  std::string digits = baseline[0] == '#' ? baseline.substr(1) : baseline;
  if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos &&
      digits.size() < 10) {
    std::size_t number = std::stoul(digits);
    if (number >= 1 && number <= groups.size()) return number - 1;
    throw FormatError("--baseline " + baseline + ": there are " + std::to_string(groups.size()) +
                      " groups");
  }
  std::string wanted;
  for (char c : baseline) wanted += char(std::tolower(static_cast<unsigned char>(c)));
  std::vector<std::size_t> found;
  for (std::size_t k = 0; k < groups.size(); ++k) {
    std::string text;
    for (char c : groups[k].machine.describe()) text += char(std::tolower(static_cast<unsigned char>(c)));
    if (text.find(wanted) != std::string::npos) found.push_back(k);
  }
  if (found.size() == 1) return found[0];
  if (found.empty()) throw FormatError("--baseline \"" + baseline + "\" names none of the machines");
  std::string which;
  for (std::size_t k : found) which += (which.empty() ? "#" : ", #") + std::to_string(k + 1);
  throw FormatError("--baseline \"" + baseline + "\" names more than one machine (" + which +
                    "); give the group's number");
}

}  // namespace results
