// SPDX-License-Identifier: MIT
// Fuzzes the results-file parser and every output format with any bytes:
// nothing may crash; reading in memory, from a stream and in small blocks
// must agree; every record accepted must read back to the same fields from
// its own bytes and from the JSON and CSV outputs; reading in parts on
// worker threads, cut wherever it can be, must agree too; and the outputs must stay
// well formed (the JSON parses, the CSV has one row of every column per
// record, the SVG holds no byte that XML forbids).

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "results/fields.h"
#include "results/formatter.h"
#include "results/parser.h"
#include "results/text.h"
#include "tests/benchresults/csv_row.h"
#include "tests/benchresults/in_parts.h"

namespace {

void require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "benchresults_parser_fuzz: %s\n", what);
  std::abort();
}

// Rows and cells of a CSV text by RFC 4180, independently of the writer.
bool csvShape(const std::string& csv, std::size_t rows, std::size_t columns) {
  std::size_t row = 0, cells = 1;
  bool quoted = false;
  for (std::size_t i = 0; i < csv.size(); ++i) {
    char c = csv[i];
    if (quoted) {
      if (c == '"' && i + 1 < csv.size() && csv[i + 1] == '"') ++i;
      else if (c == '"') quoted = false;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      ++cells;
    } else if (c == '\r' && i + 1 < csv.size() && csv[i + 1] == '\n') {
      if (cells != columns) return false;
      ++row, ++i, cells = 1;
    } else if (c == '\r' || c == '\n') {
      return false;  // a line break outside quotes that does not end a row
    }
  }
  return !quoted && row == rows && cells == 1;
}


bool sameNumber(const results::Number& a, const results::Number& b) {
  return a.present == b.present && a.text == b.text &&
         (a.value == b.value || (std::isnan(a.value) && std::isnan(b.value)));
}

bool sameFields(const results::Record& a, const results::Record& b) {
  bool same = a.program == b.program && a.month == b.month && a.year == b.year &&
              a.line == b.line && a.lastLine == b.lastLine && a.raw == b.raw &&
              a.checkOk == b.checkOk && a.checkValue == b.checkValue;
  for (const auto& field : results::kDetailFields) same = same && a.*field.member == b.*field.member;
  for (auto n : {&results::Record::mwips, &results::Record::seconds,
                 &results::Record::microseconds, &results::Record::dhrystonesPerSecond,
                 &results::Record::vaxMips})
    same = same && sameNumber(a.*n, b.*n);
  for (int k = 0; k < 8; ++k) {
    const auto& x = a.modules[k];
    const auto& y = b.modules[k];
    same = same && x.label == y.label && x.ratedInMflops == y.ratedInMflops &&
           sameNumber(x.result, y.result) && sameNumber(x.rate, y.rate) && sameNumber(x.seconds, y.seconds);
  }
  return same;
}

// Another way of reading the same bytes gives the same records, field for
// field, and the same problems.
void requireSameOutcome(const results::ParseOutcome& other, const results::ParseOutcome& outcome,
                        const std::string& how) {
  require(other.records.size() == outcome.records.size() &&
              other.problems.size() == outcome.problems.size(),
          (how + " gives other records or problems").c_str());
  for (std::size_t k = 0; k < outcome.records.size(); ++k)
    require(sameFields(other.records[k], outcome.records[k]), (how + " gives other fields").c_str());
  for (std::size_t k = 0; k < outcome.problems.size(); ++k)
    require(other.problems[k].line == outcome.problems[k].line &&
                other.problems[k].message == outcome.problems[k].message,
            (how + " gives other problems").c_str());
}

// What the outputs say of a record is the record: its own bytes parse to
// the same fields, the JSON holds its texts and numbers, and the CSV row
// (as filed, without the formula guard) its texts.
void checkRendersBack(const results::Record& r) {
  results::TextSource own(r.raw);
  results::ParseOutcome again;
  results::parseResults(r.file, own, again, r.line);
  require(again.problems.empty() && again.records.size() == 1, "a record's own bytes do not parse");
  require(sameFields(again.records[0], r), "a record's own bytes give other fields");

  nlohmann::json j = results::recordJson(r);
  j = nlohmann::json::parse(j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  for (const auto& field : results::kDetailFields) {
    std::string key = field.name;
    if (field.member == &results::Record::clockMhz) key += "_text";
    const std::string& text = r.*field.member;
    if (text.find('\0') == std::string::npos && results::displayText(text, "").size() == text.size())
      require(j.at(key) == text, "a JSON answer differs from the record");
  }
  const results::Number& rating = r.rating();
  const char* ratingKey = r.isWhetstone() ? "mwips" : "vax_mips";
  require(j.at(std::string(ratingKey) + "_text") == (rating.present ? nlohmann::json(rating.text) : nlohmann::json()),
          "the JSON rating text differs from the record");
  if (rating.finite()) require(j.at(ratingKey) == rating.value, "the JSON rating differs from the record");

  results::OutputOptions raw;
  raw.raw = true;
  std::string csv = results::makeCsvFormatter(raw)->render({r});
  std::string row = csv.substr(csv.find("\r\n") + 2);
  row.erase(row.size() - 2);
  std::vector<std::string> cells = testcsv::readCsvRow(row);
  require(cells.size() == results::csvHeadings().size(), "a CSV row lacks cells");
  for (std::size_t k = 0; k < std::size(results::kDetailFields); ++k) {
    const std::string& text = r.*results::kDetailFields[k].member;
    if (text.find('\0') == std::string::npos) require(cells[5 + k] == text, "a CSV answer differs from the record");
  }
  if (r.isWhetstone()) require(cells[16] == (r.mwips.present ? r.mwips.text : ""), "the CSV MWIPS differs");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  results::ParseOutcome outcome = results::parseText("f", text);

  std::FILE* stream = fmemopen(const_cast<std::uint8_t*>(data), size ? size : 1, "rb");
  if (stream && size) {
    results::ParseOutcome streamed;
    results::StreamSource source(stream);
    results::parseResults("f", source, streamed);
    require(!source.failed(), "the stream source failed on memory");
    require(streamed.records.size() == outcome.records.size(), "sources give different records");
    require(streamed.problems.size() == outcome.problems.size(), "sources give different problems");
  }
  if (stream) std::fclose(stream);

  results::TextSource blocks(text, 7);
  results::ParseOutcome blocked;
  results::parseResults("f", blocks, blocked);
  requireSameOutcome(blocked, outcome, "reading in blocks");

  // In parts as small as the input allows, some inputs long enough to be
  // read on in this thread past a stretch without a place to cut.
  results::ParallelOptions parts;
  parts.workers = 2;
  parts.partBytes = 1 + size % 97;
  parts.maxPartBytes = size % 2 ? 1 << 20 : 64 + size % 4096;
  results::ParseOutcome inParts = testparts::parseInParts("f", text, parts, 1 + size % 13);
  requireSameOutcome(inParts, outcome, "reading in parts");

  for (const auto& r : outcome.records) {
    require(r.month >= 1 && r.month <= 12, "month out of range");
    require(r.line >= 1, "record without a line");
    checkRendersBack(r);
  }
  for (const auto& p : outcome.problems) require(p.line >= 1 && !p.message.empty(), "bad problem");

  std::string csv = results::makeCsvFormatter()->render(outcome.records);
  require(csvShape(csv, outcome.records.size() + 1, results::csvHeadings().size()),
          "CSV rows do not hold one cell per column");
  std::string json = results::makeJsonFormatter()->render(outcome.records);
  require(nlohmann::json::accept(json), "JSON output does not parse");
  results::makeListFormatter()->render(outcome.records);
  std::string svg = results::makeChartFormatter({})->render(outcome.records);
  for (char c : svg)
    require(c == '\n' || static_cast<unsigned char>(c) >= 0x20, "control byte in the SVG");
  return 0;
}
