#include "archive/ingest.h"

#include <ctime>

#include "archive/delete_key.h"

#include "results/parser.h"

namespace archive {

std::string recordHash(std::string_view raw) {
  std::string text;
  text.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    // A CR before a line end (or the end) is the line end's, not the text's.
    if (raw[i] == '\r') {
      std::size_t j = i;
      while (j < raw.size() && raw[j] == '\r') ++j;
      if (j == raw.size() || raw[j] == '\n') {
        i = j - 1;
        continue;
      }
    }
    text += raw[i];
  }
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
  for (results::Record& r : parsed.records) {
    NewRecord n;
    n.raw = r.raw;
    n.hash = recordHash(n.raw);
    n.file = file;
    n.source = source;
    n.uploaded = uploaded;
    n.record = std::move(r);
    out.records.push_back(std::move(n));
  }
  return out;
}

}  // namespace archive
