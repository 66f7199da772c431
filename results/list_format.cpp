// SPDX-License-Identifier: MIT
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
#include <charconv>
#include <string_view>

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
using Cells = std::array<std::string_view, kColumns>;

bool printable(std::string_view text) {
  for (char c : text)
    if (c < 0x20 || c >= 0x7F) return false;
  return true;
}

// The text as shown: printable ASCII as it stands, anything else through
// displayText into scratch.
std::string_view shown(std::string_view text, std::string& scratch) {
  if (printable(text)) return text;
  scratch = displayText(text, "?");
  return scratch;
}

// An answer's cell: shown, and cut to the column's widest.
std::string_view cell(const std::string& text, std::string& scratch) {
  std::string_view view = shown(text, scratch);
  if (view.size() <= kMaxColumnWidth) return view;  // no wider than its bytes
  scratch = truncateText(view, kMaxColumnWidth, "...");
  return scratch;
}

void appendNumber(std::string& out, long value) {
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// Each record's row is made in the formatter's own strings, which keep
// their room from row to row; once the widths are known, rows go straight
// into the output.
class ListFormatter : public Formatter {
 public:
  void begin(std::string&) override {
    rows_.push_back(
        {"File:line", "Program", "Month", "PC model", "CPU", "Clock MHz", "Rating", "", ""});
  }

  void add(const Record& r, std::string& out) override {
    Cells cells = cellsOf(r);
    if (widthsKnown_) return appendRow(cells, out);
    Row& row = rows_.emplace_back();
    for (std::size_t k = 0; k < kColumns; ++k) row[k].assign(cells[k]);
    if (rows_.size() > kWidthRows) flush(out);
  }

  void finish(std::string& out) override { flush(out); }

  std::unique_ptr<Formatter> rowFormatter() const override {
    if (!widthsKnown_ || !rows_.empty()) return nullptr;
    auto rows = std::make_unique<ListFormatter>();
    rows->widths_ = widths_;
    rows->widthsKnown_ = true;
    return rows;
  }

 private:
  Cells cellsOf(const Record& r) {
    const Number& rating = r.rating();
    place_.assign(r.file);
    place_ += ':';
    appendNumber(place_, r.line);
    std::string_view placeShown = shown(place_, placeScratch_);
    if (displayWidth(placeShown) > kMaxPlaceWidth) {
      placeScratch_ = truncateTextStart(placeShown, kMaxPlaceWidth, "...");
      placeShown = placeScratch_;
    }
    month_.clear();
    appendNumber(month_, r.month);
    month_ += '/';
    appendNumber(month_, r.year);
    return {placeShown,
            programName(r.program),
            month_,
            cell(r.pcModel, scratch_[0]),
            cell(r.cpu, scratch_[1]),
            cell(r.clockMhz, scratch_[2]),
            rating.present ? std::string_view(rating.text) : std::string_view("-"),
            r.ratingUnit(),
            isConsistent(r) ? "" : "inconsistent"};
  }

  void appendRow(const Cells& cells, std::string& out) {
    std::size_t start = out.size();
    for (std::size_t k = 0; k < kColumns; ++k) {
      std::string_view text = cells[k];
      std::size_t width = displayWidth(text);
      if (k != kRating && width > widths_[k]) {
        cut_ = k == kPlace ? truncateTextStart(text, widths_[k], "...")
                           : truncateText(text, widths_[k], "...");
        text = cut_;
        width = displayWidth(text);
      }
      std::size_t padding = widths_[k] > width ? widths_[k] - width : 0;
      if (k) out += "  ";
      if (k == kRating) out.append(padding, ' ');
      out += text;
      if (k != kRating) out.append(padding, ' ');
    }
    while (out.size() > start && out.back() == ' ') out.pop_back();
    out += '\n';
  }

  void flush(std::string& out) {
    if (!widthsKnown_) {
      for (const Row& row : rows_)
        for (std::size_t k = 0; k < kColumns; ++k)
          widths_[k] = std::max(widths_[k], displayWidth(row[k]));
      widthsKnown_ = true;
    }
    for (const Row& row : rows_) {
      Cells cells;
      for (std::size_t k = 0; k < kColumns; ++k) cells[k] = row[k];
      appendRow(cells, out);
    }
    rows_.clear();
  }

  std::vector<Row> rows_;
  std::array<std::size_t, kColumns> widths_{};
  bool widthsKnown_ = false;
  std::string place_, placeScratch_, month_, cut_;
  std::array<std::string, 3> scratch_;
};

}  // namespace

std::unique_ptr<Formatter> makeListFormatter(const OutputOptions&) {
  return std::make_unique<ListFormatter>();
}

}  // namespace results
