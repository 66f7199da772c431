// SPDX-License-Identifier: MIT
#include "archive/ingest.h"

#include <ctime>
#include <iterator>
#include <memory>

#include "archive/delete_key.h"
#include "archive/record_json.h"

#include "results/parallel_parser.h"
#include "results/plausibility.h"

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

namespace {

// An upload's records as the parser hands them over, each with its hash,
// whether its figures agree and its JSON for pages: made where the record
// is read, in a worker thread when the upload is read in parts.
class UploadSink : public results::PartSink {
 public:
  UploadSink(const std::string& file, const std::string& source, const std::string& uploaded)
      : file_(file), source_(source), uploaded_(uploaded) {}

  void beginPart() override {
    records.clear();
    problems.clear();
  }
  void record(const results::Record& r) override {
    NewRecord& n = records.emplace_back();
    n.record = r;
    n.raw = r.raw;
    n.hash = recordHash(n.raw);
    // Kept whatever its figures say, but marked when they disagree.
    n.consistent = results::isConsistent(n.record);
    n.file = file_;
    n.source = source_;
    n.uploaded = uploaded_;
    n.members = pageMembers(n.record, uploaded_);
  }
  void problem(const results::Problem& p) override { problems.push_back(p); }

  std::vector<NewRecord> records;
  std::vector<results::Problem> problems;

 private:
  const std::string &file_, &source_, &uploaded_;
};

}  // namespace

Ingested ingest(const std::string& file, std::string_view body, const std::string& source,
                const std::string& uploaded) {
  // A large upload is parsed and hashed in parts on worker threads (one
  // of a single part in this thread), the records in the body's order.
  Ingested out;
  results::TextSource text(body);
  results::parseResultsInParallel(
      file, text, [&] { return std::make_unique<UploadSink>(file, source, uploaded); },
      [&](results::PartSink& part) {
        auto& sink = static_cast<UploadSink&>(part);
        if (out.records.empty()) {
          out.records.swap(sink.records);
        } else {
          out.records.insert(out.records.end(), std::make_move_iterator(sink.records.begin()),
                             std::make_move_iterator(sink.records.end()));
        }
        out.problems.insert(out.problems.end(), sink.problems.begin(), sink.problems.end());
      });
  return out;
}

}  // namespace archive
