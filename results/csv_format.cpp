// SPDX-License-Identifier: MIT
// CSV for spreadsheets (RFC 4180): one header row, one row per record,
// CR LF after every row. Numbers are written with the digits the program
// filed, so they always carry a decimal point, never a locale's comma.

#include "results/csv.h"

#include <array>
#include <charconv>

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

namespace {

enum class CsvByte : unsigned char { Plain, Nul, Special };

// The bytes that make a cell need quotes, and NUL, which is dropped.
constexpr std::array<CsvByte, 256> kCsvBytes = [] {
  std::array<CsvByte, 256> kinds{};
  kinds[0] = CsvByte::Nul;
  for (unsigned char c : {',', '"', '\r', '\n'}) kinds[c] = CsvByte::Special;
  return kinds;
}();

}  // namespace

void appendCsvCell(std::string& out, std::string_view text, bool answer,
                   const OutputOptions& options) {
  bool guard = answer && !options.raw && !text.empty() &&
               std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
  // The text as written: shown safely on a terminal, else without NUL
  // (most texts have none and are used as they stand).
  std::string scratch;
  std::string_view value = text;
  // One pass over the text finds both a NUL and a byte that needs quotes:
  // every answer of every record comes through here.
  bool hasNul = false, special = false;
  for (char c : text) {
    CsvByte kind = kCsvBytes[static_cast<unsigned char>(c)];
    hasNul |= kind == CsvByte::Nul;
    special |= kind == CsvByte::Special;
  }
  if (options.terminal) {
    scratch = displayText(text, "?");
    value = scratch;
    special = value.find_first_of(",\"\r\n") != std::string_view::npos;
  } else if (hasNul) {
    for (char c : text)
      if (c != '\0') scratch += c;
    value = scratch;
  }
  // The guard stands first, so only the text's own end can be a blank.
  bool quote = special ||
               (!guard && !value.empty() && (value.front() == ' ' || value.front() == '\t')) ||
               (!value.empty() && (value.back() == ' ' || value.back() == '\t'));
  if (!quote) {
    if (guard) out += '\'';
    out += value;
    return;
  }
  out += '"';
  if (guard) out += '\'';
  for (std::size_t at = 0;;) {
    std::size_t mark = value.find('"', at);
    if (mark == std::string_view::npos) {
      out.append(value.substr(at));
      break;
    }
    out.append(value.substr(at, mark + 1 - at));
    out += '"';
    at = mark + 1;
  }
  out += '"';
}

std::string csvCell(std::string_view text, bool answer, const OutputOptions& options) {
  std::string cell;
  appendCsvCell(cell, text, answer, options);
  return cell;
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
    auto text = [&](std::string_view value, bool answer) {
      appendCsvCell(out, value, answer, options_);
      out += ',';
    };
    auto integer = [&](long long value) {
      char digits[24];
      cell(std::string_view(digits, std::size_t(std::to_chars(digits, digits + sizeof digits, value).ptr - digits)));
    };
    auto number = [&](const Number& n, bool shown = true) {
      cell(shown && n.present ? std::string_view(n.text) : std::string_view());
    };
    text(r.file, false);
    integer(r.line);
    cell(programName(r.program));
    integer(r.month);
    integer(r.year);
    for (const DetailField& field : kDetailFields) text(r.*field.member, field.answer);
    bool whetstone = r.isWhetstone();
    number(r.mwips, whetstone);
    number(r.seconds, whetstone);
    for (const ModuleEntry& m : r.modules) {
      if (whetstone)
        text(m.label, false);
      else
        cell("");
      number(m.result, whetstone);
      number(m.rate, whetstone && m.ratedInMflops);
      number(m.rate, whetstone && !m.ratedInMflops);
      number(m.seconds, whetstone);
    }
    if (whetstone) {
      out += ",,,,";
    } else {
      cell(r.checkOk ? "O.K." : "WRONG");
      integer(r.checkValue);
      number(r.microseconds);
      number(r.dhrystonesPerSecond);
      out += r.vaxMips.present ? r.vaxMips.text : "";
    }
    out += "\r\n";
  }

  std::unique_ptr<Formatter> rowFormatter() const override {
    return std::make_unique<CsvFormatter>(options_);
  }

 private:
  OutputOptions options_;
};

}  // namespace

std::unique_ptr<Formatter> makeCsvFormatter(const OutputOptions& options) {
  return std::make_unique<CsvFormatter>(options);
}

}  // namespace results
