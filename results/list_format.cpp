// The table for the terminal: one row per record, text columns left- and
// the rating right-aligned, two blanks between columns. Long answers are
// cut so that a row stays on one line (a file name keeps its end, where
// its line number is); control characters, invalid bytes and
// bidirectional overrides in answers are shown as "?" so that they cannot
// act on the terminal.
//
// The widths of the columns come from the first rows (up to kWidthRows);
// later rows are cut to them, so a table of any length streams. A record
// whose own figures disagree ends its row with "inconsistent".

#include <algorithm>
#include <array>

#include "results/formatter.h"
#include "results/plausibility.h"
#include "results/text.h"

namespace results {
namespace {

constexpr std::size_t kMaxColumnWidth = 28;
constexpr std::size_t kMaxPlaceWidth = 40;
constexpr std::size_t kWidthRows = 1000;
constexpr std::size_t kColumns = 9;
constexpr std::size_t kPlace = 0;
constexpr std::size_t kRating = 6;

using Row = std::array<std::string, kColumns>;

std::string cell(const std::string& text) {
  std::string shown = displayText(text, "?");
  if (shown.size() <= kMaxColumnWidth) return shown;  // no wider than its bytes
  return truncateText(shown, kMaxColumnWidth, "...");
}

class ListFormatter : public Formatter {
 public:
  void begin(std::string&) override {
    rows_.push_back(
        {"File:line", "Program", "Month", "PC model", "CPU", "Clock MHz", "Rating", "", ""});
  }

  void add(const Record& r, std::string& out) override {
    const Number& rating = r.rating();
    rows_.push_back({truncateTextStart(displayText(r.file + ":" + std::to_string(r.line), "?"),
                                       kMaxPlaceWidth, "..."),
                     programName(r.program), std::to_string(r.month) + "/" + std::to_string(r.year),
                     cell(r.pcModel), cell(r.cpu), cell(r.clockMhz),
                     rating.present ? rating.text : "-", r.ratingUnit(),
                     isConsistent(r) ? "" : "inconsistent"});
    if (rows_.size() > kWidthRows) flush(out);
  }

  void finish(std::string& out) override { flush(out); }

 private:
  void flush(std::string& out) {
    if (!widthsKnown_) {
      for (const Row& row : rows_)
        for (std::size_t k = 0; k < kColumns; ++k)
          widths_[k] = std::max(widths_[k], displayWidth(row[k]));
      widthsKnown_ = true;
    }
    for (Row& row : rows_) {
      std::string line;
      for (std::size_t k = 0; k < kColumns; ++k) {
        std::string& text = row[k];
        if (k != kRating && displayWidth(text) > widths_[k])
          text = k == kPlace ? truncateTextStart(text, widths_[k], "...")
                             : truncateText(text, widths_[k], "...");
        std::size_t width = displayWidth(text);
        std::string padding(widths_[k] > width ? widths_[k] - width : 0, ' ');
        if (k) line += "  ";
        line += k == kRating ? padding + text : text + padding;
      }
      while (!line.empty() && line.back() == ' ') line.pop_back();
      out += line;
      out += '\n';
    }
    rows_.clear();
  }

  std::vector<Row> rows_;
  std::array<std::size_t, kColumns> widths_{};
  bool widthsKnown_ = false;
};

}  // namespace

std::unique_ptr<Formatter> makeListFormatter(const OutputOptions&) {
  return std::make_unique<ListFormatter>();
}

}  // namespace results
