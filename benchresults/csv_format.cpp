// CSV for spreadsheets (RFC 4180): one header row, one row per record,
// CR LF after every row. Numbers are written with the digits the program
// filed, so they always carry a decimal point, never a locale's comma.

#include "benchresults/fields.h"
#include "benchresults/formatter.h"

namespace benchresults {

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

namespace {

// A field is quoted when it holds a comma, a quote or a line break, and
// also when it starts or ends with a blank, which some spreadsheets would
// otherwise trim (the e-mail answer of a run without questions is " ").
std::string csvField(const std::string& text) {
  bool quote = text.find_first_of(",\"\r\n") != std::string::npos ||
               (!text.empty() && (text.front() == ' ' || text.front() == '\t' ||
                                  text.back() == ' ' || text.back() == '\t'));
  if (!quote) return text;
  std::string field = "\"";
  for (char c : text) {
    if (c == '"') field += '"';
    field += c;
  }
  return field + "\"";
}

std::string csvNumber(const Number& number) { return number.present ? number.text : ""; }

class CsvFormatter : public Formatter {
 public:
  std::string render(const std::vector<Record>& records) const override {
    std::string out;
    auto row = [&out](const std::vector<std::string>& cells) {
      for (std::size_t k = 0; k < cells.size(); ++k) {
        if (k) out += ',';
        out += cells[k];
      }
      out += "\r\n";
    };
    row(csvHeadings());
    for (const Record& r : records) {
      std::vector<std::string> cells = {csvField(r.file), std::to_string(r.line),
                                        programName(r.program), std::to_string(r.month),
                                        std::to_string(r.year)};
      for (const DetailField& field : kDetailFields) cells.push_back(csvField(r.*field.member));
      bool whetstone = r.isWhetstone();
      cells.push_back(whetstone ? csvNumber(r.mwips) : "");
      cells.push_back(whetstone ? csvNumber(r.seconds) : "");
      for (const ModuleEntry& m : r.modules) {
        cells.push_back(whetstone ? csvField(m.label) : "");
        cells.push_back(whetstone ? csvNumber(m.result) : "");
        cells.push_back(whetstone && m.ratedInMflops ? csvNumber(m.rate) : "");
        cells.push_back(whetstone && !m.ratedInMflops ? csvNumber(m.rate) : "");
        cells.push_back(whetstone ? csvNumber(m.seconds) : "");
      }
      if (whetstone) {
        cells.insert(cells.end(), 5, "");
      } else {
        cells.push_back(r.checkOk ? "O.K." : "WRONG");
        cells.push_back(std::to_string(r.checkValue));
        cells.push_back(csvNumber(r.microseconds));
        cells.push_back(csvNumber(r.dhrystonesPerSecond));
        cells.push_back(csvNumber(r.vaxMips));
      }
      row(cells);
    }
    return out;
  }
};

}  // namespace

std::unique_ptr<Formatter> makeCsvFormatter() { return std::make_unique<CsvFormatter>(); }

}  // namespace benchresults
