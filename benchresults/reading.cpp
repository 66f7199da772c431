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

// The workers asked for, or as many as pay (0: read in one thread). The
// processors are counted once: the system reads them from files.
ParallelOptions partsFor(std::optional<unsigned> threads) {
  ParallelOptions parallel;
  parallel.workers = threads ? *threads : parallelWorkers(parallel);
  return parallel;
}

}  // namespace

void Pipeline::record(const Record& r) {
  ++records_;
  if (selection_.removeDuplicates && !seen_.firstTime(r.raw)) return duplicate(r.file, r.line);
  if (!selected(selection_, r)) return;
  add(r);
}

void Pipeline::duplicate(const std::string& file, long line) {
  if (++duplicates_ <= kDuplicateNotes)
    complain(file + ":" + std::to_string(line) + ": " + duplicateNote());
}

void Pipeline::add(const Record& r) {
  ++selected_;
  if (spool_)
    spool_->add(r);
  else
    show(r);
}

void Pipeline::show(const Record& r) {
  formatter_.add(r, output_.buffer());
  output_.flushIfFull();
}

void Pipeline::problem(const Problem& p) {
  ++problems_;
  complain(describe(p));
}

// What a worker makes of one part: for each record its hash, whether it
// is selected, and its row (or, before the format allows rows made apart,
// a copy of the record); for each problem its message. The records' and
// problems' strings keep their room from part to part.
class Pipeline::PreparedPart : public PartSink {
 public:
  // Replaying: the records come back sorted, selected and counted
  // already, and are only formatted.
  PreparedPart(Pipeline& pipeline, bool replaying) : pipeline_(pipeline), replaying_(replaying) {}

  void beginPart() override {
    items_.clear();
    rows_.clear();
    copies_ = 0;
    messages_ = 0;
    std::lock_guard<std::mutex> lock(pipeline_.rowsMutex_);
    formatter_ = pipeline_.rows_ ? pipeline_.rows_->rowFormatter() : nullptr;
  }

  void record(const Record& r) override {
    Item item;
    item.line = r.line;
    if (pipeline_.selection_.removeDuplicates && !replaying_)
      item.hash = DuplicateFilter::hashOf(r.raw);
    item.selected = replaying_ || selected(pipeline_.selection_, r);
    if (item.selected) {
      if (formatter_) {
        item.begin = rows_.size();
        formatter_->add(r, rows_);
        item.end = rows_.size();
      } else {
        if (copies_ < records_.size())
          records_[copies_] = r;
        else
          records_.push_back(r);
        item.copy = copies_++;
      }
    }
    if (file_.empty()) file_ = r.file;
    items_.push_back(item);
  }

  void problem(const Problem& p) override {
    if (replaying_) return;  // each was reported when the record was first read
    Item item;
    item.message = messages_++;
    if (item.message < problems_.size())
      problems_[item.message] = describe(p);
    else
      problems_.push_back(describe(p));
    items_.push_back(item);
  }

 private:
  friend class Pipeline;
  static constexpr std::size_t kNone = std::size_t(-1);
  struct Item {
    DuplicateFilter::Hash hash;
    long line = 0;
    bool selected = false;
    std::size_t begin = 0, end = 0;  // its row in rows_
    std::size_t copy = kNone;        // or its copy in records_
    std::size_t message = kNone;     // a problem: its message in problems_
  };
  Pipeline& pipeline_;
  bool replaying_;
  std::unique_ptr<Formatter> formatter_;
  std::vector<Item> items_;
  std::string rows_;
  std::vector<Record> records_;
  std::size_t copies_ = 0;
  std::vector<std::string> problems_;
  std::size_t messages_ = 0;
  std::string file_;
};

std::unique_ptr<PartSink> Pipeline::newPart() {
  return std::make_unique<PreparedPart>(*this, false);
}

void Pipeline::deliver(PartSink& sink) {
  auto& part = static_cast<PreparedPart&>(sink);
  for (const PreparedPart::Item& item : part.items_) {
    if (item.message != PreparedPart::kNone) {
      ++problems_;
      complain(part.problems_[item.message]);
      continue;
    }
    if (!part.replaying_) {
      ++records_;
      if (selection_.removeDuplicates && !seen_.firstTime(item.hash)) {
        duplicate(part.file_, item.line);
        continue;
      }
      if (!item.selected) continue;
    }
    if (item.copy != PreparedPart::kNone) {
      const Record& r = part.records_[item.copy];
      if (part.replaying_)
        show(r);
      else
        add(r);
      continue;
    }
    if (!part.replaying_) ++selected_;
    output_.buffer().append(part.rows_, item.begin, item.end - item.begin);
    output_.flushIfFull();
  }
  // Once the format's rows no longer depend on the records to come, the
  // parts begun from now on make them (sorted records: when they are
  // replayed).
  if (!haveRows_ && (!spool_ || part.replaying_)) {
    if (std::unique_ptr<Formatter> rows = formatter_.rowFormatter()) {
      std::lock_guard<std::mutex> lock(rowsMutex_);
      rows_ = std::move(rows);
      haveRows_ = true;
    }
  }
}

void Pipeline::replay(std::optional<unsigned> threads) {
  ParallelOptions parallel = partsFor(threads);
  if (parallel.workers == 0)
    return spool_->replay([&](const Record& r) { show(r); });
  spool_->replay([&] { return std::make_unique<PreparedPart>(*this, true); },
                 [&](PartSink& part) { deliver(part); }, parallel);
}

bool readInputs(const std::vector<Input>& inputs, Pipeline& pipeline,
                std::optional<unsigned> threads) {
  ParallelOptions parallel = partsFor(threads);
  bool inParallel = parallel.workers > 0;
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
    if (inParallel)
      parseResultsInParallel(
          input.shown, source, [&] { return pipeline.newPart(); },
          [&](PartSink& part) { pipeline.deliver(part); }, parallel);
    else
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
