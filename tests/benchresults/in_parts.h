// SPDX-License-Identifier: MIT
#pragma once
// A text read in parts on worker threads, every record and problem kept
// in the order handed back: for checking against the whole read.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "results/parallel_parser.h"
#include "results/parser.h"

namespace testparts {

// Every record and problem of a part, kept until it is handed back.
class KeepingPart : public results::PartSink {
 public:
  void beginPart() override { kept = {}; }
  void record(const results::Record& r) override { kept.records.push_back(r); }
  void problem(const results::Problem& p) override { kept.problems.push_back(p); }
  results::ParseOutcome kept;
};

// block: the source hands out this many bytes at a time (0: all at once).
inline results::ParseOutcome parseInParts(const std::string& file, std::string_view text,
                                          const results::ParallelOptions& options,
                                          std::size_t block) {
  results::TextSource source(text, block);
  results::ParseOutcome all;
  results::parseResultsInParallel(
      file, source, [] { return std::make_unique<KeepingPart>(); },
      [&](results::PartSink& part) {
        auto& kept = static_cast<KeepingPart&>(part).kept;
        all.records.insert(all.records.end(), kept.records.begin(), kept.records.end());
        all.problems.insert(all.problems.end(), kept.problems.begin(), kept.problems.end());
      },
      options);
  return all;
}

}  // namespace testparts
