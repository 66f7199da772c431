#pragma once
// The output formats. Each one turns the records that were read into the
// whole text of its output; the front end decides where that text goes.

#include <memory>
#include <string>
#include <vector>

#include "benchresults/record.h"

namespace benchresults {

class Formatter {
 public:
  virtual ~Formatter() = default;
  virtual std::string render(const std::vector<Record>& records) const = 0;
};

// A table for the terminal: one row per record, columns aligned.
std::unique_ptr<Formatter> makeListFormatter();

// Every field of every record, one header row, RFC 4180 quoting.
std::unique_ptr<Formatter> makeCsvFormatter();

// Every field of every record as one JSON document.
std::unique_ptr<Formatter> makeJsonFormatter();

struct ChartOptions {
  bool html = false;           // an HTML page around the SVG picture
  bool fileOrder = false;      // rows as read rather than fastest first
  std::string title = "Benchmark results";
};

// A picture comparing the records: headline rating bars and the Whetstone
// module profile.
std::unique_ptr<Formatter> makeChartFormatter(const ChartOptions& options);

// The field names used as CSV headings and JSON keys, in CSV column order.
std::vector<std::string> csvHeadings();

}  // namespace benchresults
