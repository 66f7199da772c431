// SPDX-License-Identifier: MIT
#include "benchresults/reading.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "results/text.h"

namespace benchresults {

using namespace results;

namespace {

// Notes about duplicate records: this many one by one, then a count.
constexpr int kDuplicateNotes = 10;

}  // namespace

void Pipeline::record(const Record& r) {
  ++records_;
  if (selection_.removeDuplicates && !seen_.firstTime(r.raw)) {
    if (++duplicates_ <= kDuplicateNotes)
      complain(r.file + ":" + std::to_string(r.line) + ": " + duplicateNote());
    return;
  }
  if (!selected(selection_, r)) return;
  ++selected_;
  if (spool_) {
    spool_->add(r);
  } else {
    formatter_.add(r, output_.buffer());
    output_.flushIfFull();
  }
}

void Pipeline::problem(const Problem& p) {
  ++problems_;
  complain(describe(p));
}

bool readInputs(const std::vector<Input>& inputs, Pipeline& pipeline) {
  bool allRead = true;
  std::vector<std::pair<platform::FileIdentity, std::string>> read;
  for (const Input& input : inputs) {
    if (input.identity) {
      auto same = std::find_if(read.begin(), read.end(),
                               [&](const auto& r) { return r.first == *input.identity; });
      if (same != read.end()) {
        complain(input.shown +
                 (input.shown == same->second ? " is named twice"
                                              : " is the same file as " + same->second) +
                 "; read once");
        continue;
      }
      read.push_back({*input.identity, input.shown});
    }
    bool standardInput = input.path == "-";
    std::FILE* stream = standardInput ? stdin : std::fopen(input.path.c_str(), "rb");
    if (!stream) {
      complain("cannot read " + input.path + ": " + std::strerror(errno));
      allRead = false;
      continue;
    }
    std::size_t recordsBefore = pipeline.records(), problemsBefore = pipeline.problems();
    StreamSource source(stream);
    parseResults(input.shown, source, pipeline);
    if (source.failed()) {
      complain("error reading " + input.shown + ": " + std::strerror(source.errorNumber()));
      allRead = false;
    }
    if (!standardInput) std::fclose(stream);
    if (!source.failed() && pipeline.records() == recordsBefore &&
        pipeline.problems() == problemsBefore)
      complain(input.shown + ": no records");
  }
  return allRead;
}

void reportTotals(const Pipeline& pipeline, const Formatter& formatter) {
  if (pipeline.duplicates() > 0)
    complain(std::to_string(pipeline.duplicates()) +
             (pipeline.duplicates() == 1 ? " record was a copy" : " records were copies") +
             " of a record read before and " + (pipeline.duplicates() == 1 ? "is" : "are") +
             " listed once");
  for (const std::string& note : formatter.notes()) complain(note);
  if (pipeline.problems() > 0)
    complain(std::to_string(pipeline.problems()) +
             (pipeline.problems() == 1 ? " part" : " parts") +
             " of the input could not be read as records and " +
             (pipeline.problems() == 1 ? "is" : "are") + " left out");
}

}  // namespace benchresults
