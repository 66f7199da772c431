// SPDX-License-Identifier: MIT
// compare as an output format: the summary of a Comparison as a table for
// the terminal, Markdown, CSV or JSON, and the per-module tables.

#include <cstdio>

#include "results/compare.h"
#include "results/csv.h"
#include "results/text.h"

namespace results {

namespace {

// Records are only gathered until the end; then one summarize() call turns them into rows, and one
// of four writers appends the whole text to the output. The shared texts (ratio, p-value,
// baseline, sentence) are built once from a row and come back raw, so each writer must escape them
// for its own form: shown() for the terminal table, md() for Markdown. CSV passes the texts of the
// records through csvCell(), and JSON leaves quoting to its library. The rows point into the
// Comparison that the formatter owns, so that object has to stay unchanged while a summary is in
// use.
const char* const kEnDash = "\xE2\x80\x93";

std::string decimal(double value) { return fixedText(value, 3); }

// The value is kept as a fraction and shown as a percentage with one decimal: 0.034 gives "3.4%".
// A row without one gives "-".
std::string percent(const std::optional<double>& cv) {
  return cv ? fixedText(*cv * 100, 1) + "%" : "-";
}

std::string runsWord(std::size_t n) { return std::to_string(n) + (n == 1 ? " run" : " runs"); }

// Both Whetstone programs, whetcal and whetform, share MWIPS; only dhry is rated in VAX MIPS.
const char* unitOf(Program program) { return program == Program::Dhry ? "VAX MIPS" : "MWIPS"; }

}  // namespace

// The order of the checks matters: a missing ratio must be caught before it is dereferenced, and
// the baseline's own row stops at a plain "1", since an interval around a machine's ratio to
// itself would say nothing.
std::string ratioText(const SummaryRow& row) {
  if (!row.ratio) return "-";
  if (row.isBaseline) return "1";
  std::string text = fixedText(*row.ratio, 2);
  // The interval is missing when either side has fewer than 2 runs; the ratio then stands alone,
  // as "1.62".
  if (row.interval)
    text += " (" + fixedText(row.interval->low, 2) + kEnDash + fixedText(row.interval->high, 2) + ")";
  return text;
}

// Three decimals would turn 0.0004 into "0.000", which reads as an impossible p of zero, so
// anything below 0.001 becomes "<0.001". Exactly 0.001 is still printed as "0.001".
std::string pValueText(const UTest& test) {
  return test.p < 0.001 ? "<0.001" : fixedText(test.p, 3);
}

// A row with a ratio but no test had too few runs on one side. A row without a ratio gets an empty
// text, because there was nothing to compare, however many runs it has.
std::string testColumnText(const SummaryRow& row) {
  if (row.isBaseline) return "baseline";
  if (row.test) return pValueText(*row.test);
  return row.ratio ? "too few runs" : "";
}

// The baseline is null only when the one named has no runs of this program, which is why that text
// can give the reason outright. The machine's name goes in as recorded, so callers escape the
// result.
std::string baselineText(const ProgramComparison& pc) {
  if (!pc.baseline)
    return "no ratios: the baseline named has no " + std::string(programName(pc.program)) +
           " runs";
  return "ratios to #" + std::to_string(pc.baseline->number) + " " + pc.baseline->machine.name() +
         (pc.baselineChosen ? ", named by --baseline" : ", the slowest");
}

// Returns an empty text when there is nothing to state: no ratio, the baseline's own row, or no
// baseline. The table and Markdown writers skip empty sentences, while JSON stores them as "".
std::string summarySentence(const ProgramComparison& pc, const SummaryRow& row) {
  if (!row.ratio || row.isBaseline || !pc.baseline) return "";
  // Dereferencing relies on the rule that a program's baseline is null unless that machine ran the
  // program, so runsOf() finds an entry here.
  const ProgramRuns& base = *pc.baseline->runsOf(pc.program);
  std::string text = row.machine->machine.name();
  if (row.configuration) text += " (" + row.configuration->configuration.name() + ")";
  text += " ran " + ratioText(row) + " times as fast as " + pc.baseline->machine.name() + " in " +
          programName(pc.program) + " (";
  const std::size_t mine = row.runs->ratings.size(), theirs = base.ratings.size();
  // Equal counts are joined: 5 and 5 give "5 runs each", 5 and 7 give "5 and 7 runs", 1 and 1 give
  // "1 run each".
  text += mine == theirs ? runsWord(mine) + " each" : std::to_string(mine) + " and " + runsWord(theirs);
  if (row.test) {
    // pValueText() isn't used here because its "<0.001" would read "p = <0.001" after the equals
    // sign. Keep the threshold the same in both places.
    text += row.test->p < 0.001 ? ", p < 0.001" : ", p = " + fixedText(row.test->p, 3);
  } else {
    // An interval needs 2 runs on both sides and a test needs 5. So 3 runs against 7 have an
    // interval but no test, and 1 run against 7 has neither.
    text += row.interval ? ", too few runs for a test" : ", too few runs for an interval or a test";
  }
  return text + ")";
}

namespace {

// Left-aligned in `width` columns of a terminal, cut with "..." beyond.
std::string padded(const std::string& text, std::size_t width) {
  std::string cut = truncateText(text, width, "...");
  // The width is measured in columns, not bytes: the en dash in a ratio is three bytes but one
  // column. std::min keeps the unsigned subtraction from wrapping round to a huge count if the
  // text is wider than the field.
  return cut + std::string(width - std::min(width, displayWidth(cut)), ' ');
}

// Unlike padded(), this never cuts: a number too wide for its field is printed whole and pushes
// the rest of the line to the right, since a shortened number would be wrong.
std::string rightAligned(const std::string& text, std::size_t width) {
  const std::size_t w = displayWidth(text);
  return std::string(width - std::min(width, w), ' ') + text;
}

// Relies on the order of ProgramRuns::measures, where the rating comes first and module k sits at
// index k: index 3 with unit MFLOPS gives "N3 MFLOPS".
std::string measureLabel(const Measure& m, std::size_t index) {
  if (index == 0) return m.unit;  // the rating
  return "N" + std::to_string(index) + " " + m.unit;
}

std::string outlierWord(std::size_t n) {
  return std::to_string(n) + (n == 1 ? " outlier" : " outliers");
}

class CompareFormatter : public Formatter {
 public:
  explicit CompareFormatter(const CompareOptions& options) : options_(options) {}

  // The output string is left alone because no row can be written early: a later record may change
  // a median, the order of the machines or which one is the slowest.
  void add(const Record& record, std::string&) override { comparison_.add(record); }

  void finish(std::string& out) override {
    // summarize() also writes the ratio into each Measure inside comparison_, so it has to run
    // before the per-module tables and the JSON, which read those ratios.
    Summary summary = summarize(comparison_, options_.baseline);
    switch (options_.format) {
      case CompareFormat::Table:
      case CompareFormat::Markdown:
        // Only the two forms meant for reading say that there are no records. CSV still writes its
        // header line and JSON a whole document with empty lists, so that programs can parse the
        // result.
        if (comparison_.groups().empty())
          out += "No records to compare.\n";
        else if (options_.format == CompareFormat::Table)
          table(out, summary);
        else
          markdown(out, summary);
        break;
      case CompareFormat::Csv: csv(out, summary); break;
      case CompareFormat::Json: json(out, summary); break;
    }
  }

 private:
  // A text of the records made safe to show (the table goes to a
  // terminal more often than not).
  static std::string shown(const std::string& text) { return displayText(text, "?"); }

  // Gives "file:line". The index is only valid for the files() of this same comparison, and the
  // file name is raw, so callers escape the result.
  std::string place(const RunPlace& p) const {
    return comparison_.files()[p.file] + ":" + std::to_string(p.line);
  }

  // A table per program, a blank line between them (with records to
  // compare: finish() says when there are none).
  void table(std::string& out, const Summary& summary) const {
    for (const ProgramComparison& pc : summary.programs) {
      if (&pc != &summary.programs.front()) out += "\n";
      std::size_t machines = 0;
      // The comparison adds 1 for a machine's own row and 0 for a configuration's row, so two
      // machines with three configuration rows between them count as 2.
      for (const SummaryRow& row : pc.rows) machines += row.configuration == nullptr;
      out += std::string(programName(pc.program)) + " (" + unitOf(pc.program) + "), " +
             std::to_string(machines) + (machines == 1 ? " machine" : " machines") + "; " +
             shown(baselineText(pc)) + "\n";
      // The spaces in this heading follow the field widths of the rows below: 5, 12, 7, 12 and 12,
      // then two spaces, 20 and 14. Change both together or the columns drift apart.
      out += "  #  " + padded("Machine", 40) + "    n      median     cv         min         max  " +
             padded("ratio (95% interval)", 20) + "             p\n";
      for (const SummaryRow& row : pc.rows) {
        // Median, min and max are 0 when there is no finite rating; without this check such a row
        // would show 0.000 as if it had been measured.
        const bool rated = !row.runs->ratings.empty();
        // A configuration's row leaves the number column blank (3 columns and 2 spaces) and
        // indents the name by two inside the same 40 columns, so the figures stay aligned. Names
        // are escaped before they are padded, because escaping may change their width.
        std::string line =
            row.configuration ? "     " + padded("  " + shown(row.configuration->configuration.name()), 40)
                              : rightAligned(std::to_string(row.machine->number), 3) + "  " +
                                    padded(shown(row.machine->machine.name()), 40);
        line += rightAligned(std::to_string(row.runs->ratings.size()), 5) +
                rightAligned(rated ? decimal(row.median) : "-", 12) + rightAligned(percent(row.cv), 7) +
                rightAligned(rated ? decimal(row.min) : "-", 12) +
                rightAligned(rated ? decimal(row.max) : "-", 12) + "  " + padded(ratioText(row), 20) +
                rightAligned(testColumnText(row), 14);
        // The outlier count follows the last column without a heading of its own. On rows with no
        // outliers, an empty p column leaves 14 spaces at the end, which the next loop strips.
        if (!row.outliers.empty()) line += "  " + outlierWord(row.outliers.size());
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line + "\n";
      }
      // Set at the first outlier found, so that the heading appears once, and not at all for a
      // program without outliers. Only machine rows carry outliers, so a run isn't listed a second
      // time under its configuration.
      bool anyOutlier = false;
      for (const SummaryRow& row : pc.rows) {
        for (const Outlier& o : row.outliers) {
          if (!anyOutlier)
            out += "  Outliers (more than 3.5 modified z-scores from their machine's median; kept "
                   "in every figure):\n";
          anyOutlier = true;
          out += "    #" + std::to_string(row.machine->number) + "  " + shown(place(o.place)) + "  " +
                 decimal(o.rating) + " " + unitOf(pc.program) + "\n";
        }
      }
      for (const SummaryRow& row : pc.rows) {
        std::string sentence = summarySentence(pc, row);
        if (!sentence.empty()) out += "  " + shown(sentence) + "\n";
      }
    }
    geometricTable(out, summary);
    if (options_.modules) modulesTables(out);
  }

  void geometricTable(std::string& out, const Summary& summary) const {
    bool any = false;
    for (const GeometricMean& g : summary.geometricMeans) any = any || g.ratio;
    // With a single program the mean would merely repeat that program's ratio. Returning here also
    // keeps overallBaseline, which is null when there is no baseline, from being dereferenced
    // below.
    if (!any || summary.programs.size() < 2) return;
    // Without --baseline each program has its own slowest machine, so the machine named here can
    // differ from the one in a program's own heading, and these means need not follow from the
    // ratio columns above.
    out += "\nGeometric mean of each machine's ratios to #" +
           std::to_string(summary.overallBaseline->number) + " " +
           shown(summary.overallBaseline->machine.name()) + " over the programs both ran\n";
    out += "  #  " + padded("Machine", 40) + "  ratio  programs\n";
    for (const GeometricMean& g : summary.geometricMeans) {
      if (!g.ratio) continue;
      out += rightAligned(std::to_string(g.machine->number), 3) + "  " +
             padded(shown(g.machine->machine.name()), 40) +
             rightAligned(g.ratio ? fixedText(*g.ratio, 2) : "-", 7) + "  " + programList(g) + "\n";
    }
  }

  // Touches only ASCII letters and doesn't depend on the locale, so a first byte that belongs to a
  // UTF-8 sequence is left as it is.
  static std::string capitalized(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = char(text[0] - 'a' + 'A');
    return text;
  }

  static std::string programList(const GeometricMean& g) {
    std::string list;
    for (Program p : g.programs) list += (list.empty() ? "" : ", ") + std::string(programName(p));
    return list.empty() ? "none in common" : list;
  }

  // The ratios here compare means, while the summary compares medians, so the two can differ for
  // the same machine: ratings of 10, 11 and 30 have a mean of 17 but a median of 11.
  void modulesTables(std::string& out) const {
    out += "\nEach machine's ratings and module rates: count, mean, sample standard deviation, "
           "min, max, and the ratio of the mean to the mean of the program's baseline\n";
    // A line that keeps to its field widths takes 87 characters with the newline. The size passed
    // to snprintf keeps longer ones inside the buffer.
    char line[160];
    for (const MachineGroup& g : comparison_.groups()) {
      out += "\n#" + std::to_string(g.number) + "  " + truncateText(shown(g.machine.name()), 100, "...") +
             "\n";
      for (const ProgramRuns& p : g.programs) {
        // This counts records with or without a finite rating, so it can be higher than the count
        // in the rating's line below it.
        std::string head = std::string(programName(p.program)) + ", " + std::to_string(p.records) +
                           (p.records == 1 ? " record" : " records");
        // The widths must match those of the format for the rows below, where only the count
        // changes, from %5s to %5zu.
        std::snprintf(line, sizeof line, "  %-22s %5s %11s %11s %11s %11s %7s\n", head.c_str(),
                      "count", "mean", "sd", "min", "max", "ratio");
        out += line;
        for (std::size_t k = 0; k < p.measures.size(); ++k) {
          const Measure& m = p.measures[k];
          const Statistics& s = m.values;
          bool any = s.count() > 0;
          auto sd = s.standardDeviation();
          // The strings behind these c_str() calls are temporaries that live until the end of the
          // full statement, so they may be used inside the call but not kept in a variable before
          // it. With one value the mean, min and max are shown and the deviation is "-", since it
          // needs two.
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

  // Markdown: an answer is text, never markup.
  static std::string md(const std::string& text) {
    std::string out;
    // Control of what can be shown comes first, then the Markdown escapes, one character at a
    // time, so an added "&" or backslash isn't escaped again. "A_B|C" becomes "A\_B\|C"; a bare
    // "|" would end the table cell.
    for (char c : displayText(text, "?")) {
      switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\\': case '`': case '*': case '_': case '[': case ']': case '|': case '~':
          out += '\\';
          out += c;
          break;
        default: out += c;
      }
    }
    return out;
  }

  void markdown(std::string& out, const Summary& summary) const {
    for (const ProgramComparison& pc : summary.programs) {
      if (&pc != &summary.programs.front()) out += "\n";
      // The first letter is raised before escaping, while the text still begins with a plain
      // letter.
      out += "### " + std::string(programName(pc.program)) + " (" + unitOf(pc.program) + ")\n\n" +
             md(capitalized(baselineText(pc))) + ".\n\n";
      // The second line sets the alignment and needs as many cells as the heading, ten; a new
      // column has to be added to both and to the rows below.
      out += "| # | Machine | n | Median | CV | Min | Max | Ratio (95% interval) | p | Outliers |\n"
             "|--:|:--|--:|--:|--:|--:|--:|:--|--:|--:|\n";
      for (const SummaryRow& row : pc.rows) {
        const bool rated = !row.runs->ratings.empty();
        // A configuration's row has an empty number cell and a marker before its name. The marker
        // stays outside md(), which is meant for the texts. The p column does go through md(), so
        // that "<0.001" is written as "&lt;0.001" and not taken for a tag.
        out += "| " + (row.configuration ? std::string() : std::to_string(row.machine->number)) +
               " | " +
               (row.configuration ? "\xE2\x86\xB3 " + md(row.configuration->configuration.name())
                                  : md(row.machine->machine.name())) +
               " | " + std::to_string(row.runs->ratings.size()) + " | " +
               (rated ? decimal(row.median) : "-") + " | " + md(percent(row.cv)) + " | " +
               (rated ? decimal(row.min) : "-") + " | " + (rated ? decimal(row.max) : "-") + " | " +
               md(ratioText(row)) + " | " + md(testColumnText(row)) + " | " +
               (row.outliers.empty() ? std::string() : std::to_string(row.outliers.size())) + " |\n";
      }
      // The bullets are collected first so that the blank line after the table is written only
      // when there is at least one. Sentences come before outliers in the one list.
      std::string sentences;
      for (const SummaryRow& row : pc.rows) {
        std::string sentence = summarySentence(pc, row);
        if (!sentence.empty()) sentences += "- " + md(sentence) + "\n";
      }
      for (const SummaryRow& row : pc.rows)
        for (const Outlier& o : row.outliers)
          sentences += "- Outlier of #" + std::to_string(row.machine->number) + ": " +
                       md(place(o.place)) + ", " + decimal(o.rating) + " " + unitOf(pc.program) +
                       " (more than 3.5 modified z-scores from its machine's median; kept)\n";
      if (!sentences.empty()) out += "\n" + sentences;
    }
    bool any = false;
    for (const GeometricMean& g : summary.geometricMeans) any = any || g.ratio;
    // The same condition as in geometricTable(): a ratio to show and at least two programs. Keep
    // the two alike, so that both forms show the section for the same records.
    if (any && summary.programs.size() >= 2) {
      out += "\n### Geometric mean of the ratios to #" +
             std::to_string(summary.overallBaseline->number) + " " +
             md(summary.overallBaseline->machine.name()) + "\n\n"
             "| # | Machine | Ratio | Programs |\n|--:|:--|--:|:--|\n";
      for (const GeometricMean& g : summary.geometricMeans)
        if (g.ratio)
          out += "| " + std::to_string(g.machine->number) + " | " + md(g.machine->machine.name()) +
               " | " + (g.ratio ? fixedText(*g.ratio, 2) : "-") + " | " + programList(g) + " |\n";
    }
  }

  void csv(std::string& out, const Summary& summary) const {
    const OutputOptions& o = options_.output;
    // The 26 names must stay in step with the cells put together below, and a change of layout
    // calls for a new kCompareJsonSchema, which covers the CSV too.
    out += "program,unit,machine,machine_id,machine_name,pc_model,cpu,clock_mhz,cache,"
           "configuration,hw_options,os_dos,baseline,records,runs,median,cv,min,max,ratio,"
           "ratio_low,ratio_high,p_value,p_method,outliers,geometric_mean\r\n";
    // A missing value becomes an empty cell, not 0. A plain double also converts to the optional
    // and is always printed, which is why median, min and max are checked with `rated` first.
    auto number = [](const std::optional<double>& v) { return v ? fixedText(*v, 6) : ""; };
    for (const ProgramComparison& pc : summary.programs) {
      for (const SummaryRow& row : pc.rows) {
        const MachineIdentity& m = row.machine->machine;
        const bool rated = !row.runs->ratings.empty();
        std::string line = std::string(programName(pc.program)) + "," + unitOf(pc.program) + "," +
                           std::to_string(row.machine->number) + "," + m.id() + "," +
                           csvCell(m.name(), true, o);
        // The parts of the machine's identity get a column each besides the joined name, so a
        // reader needn't take the name apart.
        for (const std::string* part : {&m.pcModel, &m.cpu, &m.clockMhz, &m.cache})
          line += "," + csvCell(*part, true, o);
        if (row.configuration) {
          const MachineConfiguration& c = row.configuration->configuration;
          line += "," + std::to_string(row.configuration->number) + "," +
                  csvCell(c.hwOptions, true, o) + "," + csvCell(c.osDos, true, o);
        } else {
          // Three empty cells for configuration, hw_options and os_dos. The empty configuration
          // number is what tells a machine's row from a configuration's.
          line += ",,,";
        }
        // Found by comparing pointers, as both sides point into the same groups. It stays empty
        // for configuration rows and for the overall baseline, which has no entry in the list. A
        // machine's value is repeated on its row for each program.
        std::optional<double> geometric;
        if (!row.configuration)
          for (const GeometricMean& g : summary.geometricMeans)
            if (g.machine == row.machine) geometric = g.ratio;
        // A missing interval still has to yield two cells, hence the lone comma in its place. The
        // outlier cell is empty on a configuration's row but "0" on a machine's row without any,
        // so "not listed here" and "none found" stay distinct.
        line += "," + (pc.baseline ? std::to_string(pc.baseline->number) : std::string()) + "," +
                std::to_string(row.runs->records) + "," +
                std::to_string(row.runs->ratings.size()) + "," +
                (rated ? number(row.median) : "") + "," + number(row.cv) + "," +
                (rated ? number(row.min) : "") + "," + (rated ? number(row.max) : "") + "," +
                number(row.ratio) + "," +
                (row.interval ? number(row.interval->low) + "," + number(row.interval->high)
                              : std::string(",")) +
                "," + (row.test ? number(row.test->p) : "") + "," +
                (row.test ? (row.test->exact ? "exact" : "normal") : "") + "," +
                (row.configuration ? "" : std::to_string(row.outliers.size())) + "," +
                number(geometric) + "\r\n";
        out += line;
      }
    }
  }

  void json(std::string& out, const Summary& summary) const {
    using Json = nlohmann::ordered_json;
    // Missing values become null, so each key is present whether or not there is a figure for it.
    auto optional = [](const std::optional<double>& v) { return v ? Json(*v) : Json(nullptr); };
    // Shared by machine rows, configuration rows and the copies made for single configurations.
    // Figures go in as full doubles, not rounded as in the other forms.
    auto rowJson = [&](const ProgramComparison& pc, const SummaryRow& row) {
      const bool rated = !row.runs->ratings.empty();
      Json j;
      j["program"] = programName(pc.program);
      j["unit"] = unitOf(pc.program);
      j["records"] = row.runs->records;
      j["runs"] = row.runs->ratings.size();
      j["median"] = rated ? Json(row.median) : Json(nullptr);
      j["cv"] = optional(row.cv);
      j["min"] = rated ? Json(row.min) : Json(nullptr);
      j["max"] = rated ? Json(row.max) : Json(nullptr);
      j["baseline"] = row.isBaseline;
      j["ratio"] = optional(row.ratio);
      j["ratio_low"] = row.interval ? Json(row.interval->low) : Json(nullptr);
      j["ratio_high"] = row.interval ? Json(row.interval->high) : Json(nullptr);
      j["u"] = row.test ? Json(row.test->u) : Json(nullptr);
      j["p_value"] = row.test ? Json(row.test->p) : Json(nullptr);
      j["p_method"] = row.test ? Json(row.test->exact ? "exact" : "normal") : Json(nullptr);
      j["sentence"] = summarySentence(pc, row);
      // Configuration rows have no "outliers" key at all; an empty list would claim that none were
      // found.
      if (!row.configuration) {
        Json list = Json::array();
        for (const Outlier& o : row.outliers)
          list.push_back({{"file", comparison_.files()[o.place.file]},
                          {"line", o.place.line},
                          {"rating", o.rating}});
        j["outliers"] = std::move(list);
      }
      return j;
    };

    Json programs = Json::array();
    for (const ProgramComparison& pc : summary.programs) {
      // Only the machines' numbers, in the order of the rows, which is fastest first. A reader
      // looks up the figures by number in the "machines" list, which is in the order first read.
      Json order = Json::array();
      for (const SummaryRow& row : pc.rows)
        if (!row.configuration) order.push_back(row.machine->number);
      programs.push_back({{"program", programName(pc.program)},
                          {"unit", unitOf(pc.program)},
                          {"baseline", pc.baseline ? Json(pc.baseline->number) : Json(nullptr)},
                          {"baseline_named", pc.baselineChosen},
                          {"machines", std::move(order)}});
    }

    Json machines = Json::array();
    for (const MachineGroup& g : comparison_.groups()) {
      Json machine;
      machine["number"] = g.number;
      machine["id"] = g.machine.id();
      machine["name"] = g.machine.name();
      machine["machine"] = {{"pc_model", g.machine.pcModel},
                            {"cpu", g.machine.cpu},
                            {"clock_mhz", g.machine.clockMhz},
                            {"cache", g.machine.cache}};
      Json mine = Json::array();
      Json configurations = Json::array();
      // Built in the order of the numbers, so that configuration n sits at index n - 1; the steps
      // below rely on that to fill the empty "programs" lists.
      for (const Configuration& c : g.configurations) {
        configurations.push_back({{"number", c.number},
                                  {"name", c.configuration.name()},
                                  {"hw_options", c.configuration.hwOptions},
                                  {"os_dos", c.configuration.osDos},
                                  {"programs", Json::array()}});
      }
      for (const ProgramComparison& pc : summary.programs) {
        for (const SummaryRow& row : pc.rows) {
          // The rows are stored by program, the output by machine, so each machine walks through
          // all the rows and keeps its own. Comparing addresses works because g is a reference
          // into the groups that the rows point to.
          if (row.machine != &g) continue;
          if (!row.configuration) {
            Json j = rowJson(pc, row);
            Json measures = Json::array();
            for (const Measure& m : row.runs->measures) {
              const Statistics& s = m.values;
              auto sd = s.standardDeviation();
              bool any = s.count() > 0;
              // min() and max() return 0 for an empty series, so a module without values gets null
              // instead. The deviation is null below two values.
              measures.push_back(Json{{"measure", m.name},
                                      {"unit", m.unit},
                                      {"count", s.count()},
                                      {"mean", any ? Json(s.mean()) : Json(nullptr)},
                                      {"sd", optional(sd)},
                                      {"min", any ? Json(s.min()) : Json(nullptr)},
                                      {"max", any ? Json(s.max()) : Json(nullptr)},
                                      {"ratio", optional(m.ratio)}});
            }
            j["measures"] = std::move(measures);
            mine.push_back(std::move(j));
          } else {
            // Configuration numbers start at 1, hence the subtraction.
            configurations[row.configuration->number - 1]["programs"].push_back(rowJson(pc, row));
          }
        }
      }
      // A machine that ran a program in one configuration only: its row is
      // the configuration's too.
      for (const ProgramComparison& pc : summary.programs)
        for (const SummaryRow& row : pc.rows)
          if (row.machine == &g && !row.configuration)
            for (const Configuration& c : g.configurations) {
              // Counts the configurations that ran this program. If only number 2 of two ran dhry,
              // the count is 1 and number 2 gets a copy of the machine's row. If both ran it, they
              // already got their own rows above, and a copy would be a duplicate.
              std::size_t with = 0;
              for (const Configuration& d : g.configurations) with += d.runsOf(pc.program) != nullptr;
              if (with == 1 && c.runsOf(pc.program)) {
                Json j = rowJson(pc, row);
                j.erase("outliers");
                // These copies come after the rows added earlier, so a configuration's list need
                // not follow the order of the programs; readers should go by each entry's
                // "program".
                configurations[c.number - 1]["programs"].push_back(std::move(j));
              }
            }
      machine["programs"] = std::move(mine);
      machine["configurations"] = std::move(configurations);
      // Stays null, with an empty list of programs, for the overall baseline, since the list of
      // means leaves it out.
      std::optional<double> geometric;
      Json inCommon = Json::array();
      for (const GeometricMean& gm : summary.geometricMeans)
        if (gm.machine == &g) {
          geometric = gm.ratio;
          for (Program p : gm.programs) inCommon.push_back(programName(p));
        }
      machine["geometric_mean"] = optional(geometric);
      machine["geometric_mean_programs"] = std::move(inCommon);
      machines.push_back(std::move(machine));
    }

    Json document;
    document["schema"] = kCompareJsonSchema;
    document["baseline"] =
        summary.overallBaseline ? Json(summary.overallBaseline->number) : Json(nullptr);
    // Records how the intervals were drawn, so that they can be reproduced. The 0.95 is written
    // out here and has to agree with the "95% interval" headings of the other forms.
    document["bootstrap"] = {{"resamples", kBootstrapResamples},
                             {"seed", kBootstrapSeed},
                             {"confidence", 0.95}};
    document["programs"] = std::move(programs);
    document["machines"] = std::move(machines);
    // Indents by two and keeps UTF-8 as it is. With the replace handler, bytes that aren't valid
    // UTF-8 become the replacement character; the default handler would throw and lose the whole
    // output over one bad name.
    std::string text = document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
    out += options_.output.terminal ? terminalSafeJson(std::move(text)) : text;
  }

  // Held by value, so the caller's options needn't outlive the formatter.
  CompareOptions options_;
  Comparison comparison_;
};

}  // namespace

std::unique_ptr<Formatter> makeCompareFormatter(const CompareOptions& options) {
  return std::make_unique<CompareFormatter>(options);
}

}  // namespace results
