// SPDX-License-Identifier: MIT
#pragma once
// Sorting records of any number in bounded memory: each record's bytes go
// to a temporary file, its place in the order (32 bytes) to a run of at
// most kRunEntries places, sorted and written to a second temporary file
// when full; replay() merges the runs and reads the records back in order,
// parsing them again.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "results/parallel_parser.h"
#include "results/record.h"
#include "results/select.h"

namespace results {

class SortingSpool {
 public:
  // 8 MiB of places in memory; more records are sorted in runs.
  static constexpr std::size_t kRunEntries = std::size_t(1) << 18;

  SortingSpool(SortKey key, bool reverse, std::size_t runEntries = kRunEntries);
  ~SortingSpool();
  SortingSpool(const SortingSpool&) = delete;
  SortingSpool& operator=(const SortingSpool&) = delete;

  // Throws std::runtime_error when a temporary file cannot be written.
  void add(const Record& record);
  // Calls show with each record in order. Throws std::runtime_error when
  // a temporary file cannot be read back.
  void replay(const std::function<void(const Record&)>& show);
  // The same with the records parsed again on worker threads: batches of
  // them go to sinks made by newSink, handed back to deliver in order in
  // the calling thread (as parseResultsInParallel does).
  void replay(const std::function<std::unique_ptr<PartSink>()>& newSink,
              const std::function<void(PartSink&)>& deliver, const ParallelOptions& options);

 private:
  struct Entry {
    double primary;
    std::uint64_t offset;  // in the record file; also the order read
    long line;
    std::uint32_t length;
    std::uint32_t file : 24;  // index into files_
    std::uint32_t kind : 8;
  };
  struct Run {
    std::uint64_t first;  // entry index in the run file
    std::uint64_t count;
  };
  class Order;  // the entries, sorted or merged from the runs
  bool before(const Entry& a, const Entry& b) const;
  void writeRun();
  void read(const Entry& entry, std::string& into);

  SortKey key_;
  bool reverse_;
  std::size_t runEntries_;
  std::FILE* records_ = nullptr;
  std::FILE* runs_ = nullptr;
  std::uint64_t written_ = 0;
  std::uint64_t sequence_ = 0;
  std::vector<Entry> entries_;
  std::vector<Run> runList_;
  std::vector<std::string> files_;
  std::string bytes_;
};

}  // namespace results
