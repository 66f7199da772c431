// SPDX-License-Identifier: MIT
#pragma once
// Reads one CSV row by the rules of RFC 4180, independently of the writer
// (the unit tests and the fuzz target read the CSV output back with it).

#include <string>
#include <string_view>
#include <vector>

namespace testcsv {

inline std::vector<std::string> readCsvRow(std::string_view row) {
  std::vector<std::string> cells(1);
  bool quoted = false;
  for (std::size_t i = 0; i < row.size(); ++i) {
    char c = row[i];
    if (quoted) {
      if (c == '"' && i + 1 < row.size() && row[i + 1] == '"') cells.back() += '"', ++i;
      else if (c == '"') quoted = false;
      else cells.back() += c;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      cells.emplace_back();
    } else {
      cells.back() += c;
    }
  }
  return cells;
}

}  // namespace testcsv
