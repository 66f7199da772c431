#include "results/compare.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "results/csv.h"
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
  if (baseline.find_first_not_of("0123456789") == std::string::npos && baseline.size() < 10) {
    std::size_t number = std::stoul(baseline);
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

namespace {

std::string decimal(double value) { return fixedText(value, 3); }

std::string measureLabel(const Measure& m, std::size_t index) {
  if (index == 0) return m.unit;  // the rating
  return "N" + std::to_string(index) + " " + m.unit;
}

class CompareFormatter : public Formatter {
 public:
  explicit CompareFormatter(const CompareOptions& options) : options_(options) {}

  void add(const Record& record, std::string&) override { comparison_.add(record); }

  void finish(std::string& out) override {
    std::size_t baseline = findBaseline(comparison_.groups(), options_.baseline);
    comparison_.setBaseline(baseline);
    switch (options_.format) {
      case CompareFormat::Table: table(out, baseline); break;
      case CompareFormat::Csv: csv(out); break;
      case CompareFormat::Json: json(out, baseline); break;
    }
  }

 private:
  void table(std::string& out, std::size_t baseline) const {
    const auto& groups = comparison_.groups();
    if (groups.empty()) {
      out += "No records to compare.\n";
      return;
    }
    out += std::to_string(groups.size()) + (groups.size() == 1 ? " machine" : " machines") +
           "; ratios are to the means of #" + std::to_string(baseline + 1) + "\n";
    char line[160];
    for (const MachineGroup& g : groups) {
      std::string name = truncateText(displayText(g.machine.describe(), "?"), 100, "...");
      out += "\n#" + std::to_string(g.number) + "  " + name + "\n";
      for (const ProgramSummary& p : g.programs) {
        std::string head = std::string(programName(p.program)) + ", " + std::to_string(p.records) +
                           (p.records == 1 ? " record" : " records");
        std::snprintf(line, sizeof line, "  %-22s %5s %11s %11s %11s %11s %7s\n", head.c_str(),
                      "count", "mean", "sd", "min", "max", "ratio");
        out += line;
        for (std::size_t k = 0; k < p.measures.size(); ++k) {
          const Measure& m = p.measures[k];
          const Statistics& s = m.values;
          bool any = s.count() > 0;
          auto sd = s.standardDeviation();
          std::snprintf(line, sizeof line, "  %-22s %5zu %11s %11s %11s %11s %7s\n",
                        measureLabel(m, k).c_str(), s.count(), any ? decimal(s.mean()).c_str() : "-",
                        sd ? decimal(*sd).c_str() : "-", any ? decimal(s.min()).c_str() : "-",
                        any ? decimal(s.max()).c_str() : "-",
                        m.ratio ? decimal(*m.ratio).c_str() : "-");
          out += line;
        }
      }
    }
  }

  void csv(std::string& out) const {
    const OutputOptions& o = options_.output;
    out += "group,pc_model,cpu,clock_mhz,cache,hw_options,os_dos,program,records,measure,unit,"
           "count,mean,sd,min,max,ratio\r\n";
    for (const MachineGroup& g : comparison_.groups()) {
      const Machine& m = g.machine;
      std::string machine;
      for (const std::string* part : {&m.pcModel, &m.cpu, &m.clockMhz, &m.cache, &m.hwOptions, &m.osDos})
        machine += "," + csvCell(*part, true, o);
      for (const ProgramSummary& p : g.programs) {
        for (const Measure& measure : p.measures) {
          const Statistics& s = measure.values;
          bool any = s.count() > 0;
          auto sd = s.standardDeviation();
          out += std::to_string(g.number) + machine + "," + programName(p.program) + "," +
                 std::to_string(p.records) + "," + measure.name + "," + csvCell(measure.unit, false, o) +
                 "," + std::to_string(s.count()) + "," + (any ? decimal(s.mean()) : "") + "," +
                 (sd ? decimal(*sd) : "") + "," + (any ? decimal(s.min()) : "") + "," +
                 (any ? decimal(s.max()) : "") + "," + (measure.ratio ? decimal(*measure.ratio) : "") +
                 "\r\n";
        }
      }
    }
  }

  void json(std::string& out, std::size_t baseline) const {
    using Json = nlohmann::ordered_json;
    auto number = [](bool present, double value) { return present ? Json(value) : Json(nullptr); };
    Json groups = Json::array();
    for (const MachineGroup& g : comparison_.groups()) {
      Json group;
      group["group"] = g.number;
      group["machine"] = {{"pc_model", g.machine.pcModel}, {"cpu", g.machine.cpu},
                          {"clock_mhz", g.machine.clockMhz}, {"cache", g.machine.cache},
                          {"hw_options", g.machine.hwOptions}, {"os_dos", g.machine.osDos}};
      Json programs = Json::array();
      for (const ProgramSummary& p : g.programs) {
        Json program;
        program["program"] = programName(p.program);
        program["records"] = p.records;
        Json measures = Json::array();
        for (const Measure& m : p.measures) {
          const Statistics& s = m.values;
          auto sd = s.standardDeviation();
          bool any = s.count() > 0;
          measures.push_back(Json{{"measure", m.name},
                                  {"unit", m.unit},
                                  {"count", s.count()},
                                  {"mean", number(any, s.mean())},
                                  {"sd", number(bool(sd), sd.value_or(0))},
                                  {"min", number(any, s.min())},
                                  {"max", number(any, s.max())},
                                  {"ratio", number(bool(m.ratio), m.ratio.value_or(0))}});
        }
        program["measures"] = std::move(measures);
        programs.push_back(std::move(program));
      }
      group["programs"] = std::move(programs);
      groups.push_back(std::move(group));
    }
    Json document;
    document["schema"] = kJsonSchema;
    document["baseline"] = comparison_.groups().empty() ? Json(nullptr) : Json(baseline + 1);
    document["groups"] = std::move(groups);
    std::string text = document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
    out += options_.output.terminal ? terminalSafeJson(std::move(text)) : text;
  }

  CompareOptions options_;
  Comparison comparison_;
};

}  // namespace

std::unique_ptr<Formatter> makeCompareFormatter(const CompareOptions& options) {
  return std::make_unique<CompareFormatter>(options);
}

}  // namespace results
