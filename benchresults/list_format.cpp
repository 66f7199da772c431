// The table for the terminal: one row per record, text columns left- and
// the rating right-aligned, two blanks between columns. Long answers are
// cut so that a row stays on one line; control characters in answers are
// shown as "?" so that they cannot act on the terminal.

#include <algorithm>

#include "benchresults/formatter.h"
#include "benchresults/text.h"

namespace benchresults {
namespace {

constexpr std::size_t kMaxColumnWidth = 28;

std::string cell(const std::string& text) {
  return truncateText(displayText(text, "?"), kMaxColumnWidth, "...");
}

class ListFormatter : public Formatter {
 public:
  std::string render(const std::vector<Record>& records) const override {
    std::vector<std::vector<std::string>> rows;
    rows.push_back({"File:line", "Program", "Month", "PC model", "CPU", "Clock MHz", "Rating", ""});
    for (const Record& r : records) {
      const Number& rating = r.rating();
      rows.push_back({cell(r.file + ":" + std::to_string(r.line)), programName(r.program),
                      std::to_string(r.month) + "/" + std::to_string(r.year), cell(r.pcModel),
                      cell(r.cpu), cell(r.clockMhz), rating.present ? rating.text : "-",
                      r.ratingUnit()});
    }
    constexpr std::size_t kRating = 6;
    std::vector<std::size_t> widths(rows.front().size(), 0);
    for (const auto& row : rows)
      for (std::size_t k = 0; k < row.size(); ++k)
        widths[k] = std::max(widths[k], displayWidth(row[k]));
    std::string out;
    for (const auto& row : rows) {
      std::string line;
      for (std::size_t k = 0; k < row.size(); ++k) {
        std::string padding(widths[k] - displayWidth(row[k]), ' ');
        if (k) line += "  ";
        line += k == kRating ? padding + row[k] : row[k] + padding;
      }
      while (!line.empty() && line.back() == ' ') line.pop_back();
      out += line + "\n";
    }
    return out;
  }
};

}  // namespace

std::unique_ptr<Formatter> makeListFormatter() { return std::make_unique<ListFormatter>(); }

}  // namespace benchresults
