// SPDX-License-Identifier: MIT
// compare as an output format: the table, CSV and JSON of a Comparison.

#include <cstdio>

#include "results/compare.h"
#include "results/csv.h"
#include "results/text.h"

namespace results {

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
