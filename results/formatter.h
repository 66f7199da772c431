// SPDX-License-Identifier: MIT
#pragma once
// The output formats. Each one is a stream: begin(), then add() for each
// record in the order to show, then finish(); each call appends text to
// `out`, which the caller writes out and empties whenever it likes, so
// that no format but the chart (which draws only its best rows) holds more
// than a few records.

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "results/record.h"
#include "results/select.h"

namespace results {

// Version of the JSON outputs' layout (its "schema" member): raised when a
// key changes its meaning or goes away, not when one is added.
constexpr int kJsonSchema = 1;

// Where the output goes, as far as the formats care.
struct OutputOptions {
  // Standard output is a terminal: no format sends a control character,
  // an invalid byte or a bidirectional override to it.
  bool terminal = false;
  // CSV: answers as filed, without the guard against spreadsheet formulas.
  bool raw = false;
};

// What a format cannot do with the records it was given (a --baseline
// that names no group); the front end reports it as a usage error.
class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Formatter {
 public:
  virtual ~Formatter() = default;
  virtual void begin(std::string& out) { (void)out; }
  virtual void add(const Record& record, std::string& out) = 0;
  virtual void finish(std::string& out) { (void)out; }
  // Notes for standard error once finished (what the chart left out).
  virtual std::vector<std::string> notes() const { return {}; }
  // A formatter whose add() writes each later record exactly as this
  // one's add() would write it now, so that rows can be made in other
  // threads while this one stays as it is; null while this one's rows
  // still depend on records to come (the list's widths, JSON's first
  // separator) and for formats that are not a row per record.
  virtual std::unique_ptr<Formatter> rowFormatter() const { return nullptr; }
  // The whole output for records held in memory (begin, add each, finish),
  // on a formatter that has not been used yet.
  std::string render(const std::vector<Record>& records);
};

// A table for the terminal: one row per record, columns aligned.
std::unique_ptr<Formatter> makeListFormatter(const OutputOptions& options = {});

// Every field of every record, one header row, RFC 4180 quoting.
std::unique_ptr<Formatter> makeCsvFormatter(const OutputOptions& options = {});

// Every field of every record as one JSON document:
// {"schema": 1, "records": [ ... ]}, one record per line.
std::unique_ptr<Formatter> makeJsonFormatter(const OutputOptions& options = {});

// One record as the JSON outputs give it (numbers as numbers, with the
// digits as filed beside them in "*_text").
nlohmann::ordered_json recordJson(const Record& record);

// JSON text safe for a terminal: C1 controls, DEL, bidirectional controls
// and line separators escaped as \uXXXX (still the same JSON value).
std::string terminalSafeJson(std::string json);

struct ChartOptions {
  bool html = false;  // an HTML page around the SVG picture
  std::string title = "Benchmark results";
  // At most this many rows of each kind (Whetstone, Dhrystone): the
  // fastest (0: all). What is left out is said in the chart and in notes().
  std::size_t top = 200;
  // The order of the rows; file: as added.
  SortKey sort = SortKey::Rating;
  bool reverse = false;
  // The rating axis in decades, so that slow machines keep a visible bar.
  bool logScale = false;
};

// A picture comparing the records: headline rating bars and the Whetstone
// module profile.
std::unique_ptr<Formatter> makeChartFormatter(const ChartOptions& options);

// The field names used as CSV headings and JSON keys, in CSV column order.
std::vector<std::string> csvHeadings();

}  // namespace results
