// SPDX-License-Identifier: MIT
#include "archive/ingest.h"

#include <ctime>

#include "archive/delete_key.h"

#include "results/parser.h"

namespace archive {

std::string recordHash(std::string_view raw) {
  // The text between line ends is copied as it stands; a CR before a line
  // end (or the end) is the line end's, not the text's.
  std::string text;
  text.reserve(raw.size());
  std::size_t from = 0;
  for (std::size_t i = raw.find('\r'); i != std::string_view::npos; i = raw.find('\r', i)) {
    std::size_t j = raw.find_first_not_of('\r', i);
    if (j == std::string_view::npos || raw[j] == '\n') {
      text.append(raw, from, i - from);
      from = j == std::string_view::npos ? raw.size() : j;
    }
    if (j == std::string_view::npos) break;
    i = j;
  }
  text.append(raw, from, raw.size() - from);
  return sha256Hex(text);
}

std::string utcNow() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

Ingested ingest(const std::string& file, std::string_view body, const std::string& source,
                const std::string& uploaded) {
  results::ParseOutcome parsed = results::parseText(file, body);
  Ingested out;
  out.problems = std::move(parsed.problems);
  // Made in place: a record is large, and an upload may hold many.
  out.records.reserve(parsed.records.size());
  for (results::Record& r : parsed.records) {
    NewRecord& n = out.records.emplace_back();
    n.raw = r.raw;
    n.hash = recordHash(n.raw);
    n.file = file;
    n.source = source;
    n.uploaded = uploaded;
    n.record = std::move(r);
  }
  return out;
}

}  // namespace archive
