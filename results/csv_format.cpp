// CSV for spreadsheets (RFC 4180): one header row, one row per record,
// CR LF after every row. Numbers are written with the digits the program
// filed, so they always carry a decimal point, never a locale's comma.

#include "results/csv.h"
#include "results/fields.h"
#include "results/text.h"

namespace results {

std::vector<std::string> csvHeadings() {
  std::vector<std::string> headings = {"file", "line", "program", "month", "year"};
  for (const DetailField& field : kDetailFields) headings.push_back(field.name);
  headings.push_back("mwips");
  headings.push_back("seconds");
  for (int k = 0; k < 8; ++k)
    for (const char* what : {"label", "result", "mflops", "mops", "seconds"})
      headings.push_back(modulePrefix(k) + what);
  for (const char* what : {"check", "check_value", "microseconds", "dhrystones_per_second", "vax_mips"})
    headings.push_back(what);
  return headings;
}

std::string csvCell(std::string_view text, bool answer, const OutputOptions& options) {
  std::string value;
  if (answer && !options.raw && !text.empty() &&
      std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos)
    value = "'";
  if (options.terminal) {
    value += displayText(text, "?");
  } else {
    for (char c : text)
      if (c != '\0') value += c;
  }
  bool quote = value.find_first_of(",\"\r\n") != std::string::npos ||
               (!value.empty() && (value.front() == ' ' || value.front() == '\t' ||
                                   value.back() == ' ' || value.back() == '\t'));
  if (!quote) return value;
  std::string field = "\"";
  for (char c : value) {
    if (c == '"') field += '"';
    field += c;
  }
  return field + "\"";
}

namespace {

class CsvFormatter : public Formatter {
 public:
  explicit CsvFormatter(const OutputOptions& options) : options_(options) {}

  void begin(std::string& out) override {
    bool first = true;
    for (const std::string& heading : csvHeadings()) {
      if (!first) out += ',';
      out += heading;
      first = false;
    }
    out += "\r\n";
  }

  void add(const Record& r, std::string& out) override {
    auto cell = [&out](std::string_view text) {
      out += text;
      out += ',';
    };
    auto number = [&](const Number& n, bool shown = true) { cell(shown && n.present ? n.text : ""); };
    cell(csvCell(r.file, false, options_));
    cell(std::to_string(r.line));
    cell(programName(r.program));
    cell(std::to_string(r.month));
    cell(std::to_string(r.year));
    for (const DetailField& field : kDetailFields) cell(csvCell(r.*field.member, field.answer, options_));
    bool whetstone = r.isWhetstone();
    number(r.mwips, whetstone);
    number(r.seconds, whetstone);
    for (const ModuleEntry& m : r.modules) {
      cell(whetstone ? csvCell(m.label, false, options_) : "");
      number(m.result, whetstone);
      number(m.rate, whetstone && m.ratedInMflops);
      number(m.rate, whetstone && !m.ratedInMflops);
      number(m.seconds, whetstone);
    }
    if (whetstone) {
      out += ",,,,";
    } else {
      cell(r.checkOk ? "O.K." : "WRONG");
      cell(std::to_string(r.checkValue));
      number(r.microseconds);
      number(r.dhrystonesPerSecond);
      out += r.vaxMips.present ? r.vaxMips.text : "";
    }
    out += "\r\n";
  }

 private:
  OutputOptions options_;
};

}  // namespace

std::unique_ptr<Formatter> makeCsvFormatter(const OutputOptions& options) {
  return std::make_unique<CsvFormatter>(options);
}

}  // namespace results
