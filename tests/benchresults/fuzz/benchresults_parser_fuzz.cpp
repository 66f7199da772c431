// Fuzzes the results-file parser and every output format with any bytes:
// nothing may crash, the stream and the text line sources must agree, and
// the outputs must stay well formed (the JSON parses, the CSV has one row
// of every column per record, the SVG holds no byte that XML forbids).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "benchresults/formatter.h"
#include "benchresults/parser.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  benchresults::ParseOutcome outcome = benchresults::parseText("f", text);

  std::FILE* stream = fmemopen(const_cast<std::uint8_t*>(data), size ? size : 1, "rb");
  if (stream && size) {
    benchresults::ParseOutcome streamed;
    benchresults::StreamLineSource source(stream);
    benchresults::parseResults("f", source, streamed);
    require(!source.failed(), "the stream source failed on memory");
    require(streamed.records.size() == outcome.records.size(), "sources give different records");
    require(streamed.problems.size() == outcome.problems.size(), "sources give different problems");
  }
  if (stream) std::fclose(stream);

  for (const auto& r : outcome.records) {
    require(r.month >= 1 && r.month <= 12, "month out of range");
    require(r.line >= 1, "record without a line");
  }
  for (const auto& p : outcome.problems) require(p.line >= 1 && !p.message.empty(), "bad problem");

  std::string csv = benchresults::makeCsvFormatter()->render(outcome.records);
  require(csvShape(csv, outcome.records.size() + 1, benchresults::csvHeadings().size()),
          "CSV rows do not hold one cell per column");
  std::string json = benchresults::makeJsonFormatter()->render(outcome.records);
  require(nlohmann::json::accept(json), "JSON output does not parse");
  benchresults::makeListFormatter()->render(outcome.records);
  std::string svg = benchresults::makeChartFormatter({})->render(outcome.records);
  for (char c : svg)
    require(c == '\n' || static_cast<unsigned char>(c) >= 0x20, "control byte in the SVG");
  return 0;
}
