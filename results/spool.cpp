// SPDX-License-Identifier: MIT
#include "results/spool.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <queue>
#include <stdexcept>

#include "results/parser.h"
#include "platform/temporary_file.h"

namespace results {

namespace {

std::runtime_error spoolError(const char* what) {
  return std::runtime_error(std::string(what) + " a temporary file for sorting: " +
                            std::strerror(errno));
}

void seek(std::FILE* file, std::uint64_t offset) {
  if (!platform::seekTo(file, offset)) throw spoolError("cannot seek in");
}

std::FILE* temporary() {
  std::FILE* file = platform::temporaryFile();
  if (!file) throw spoolError("cannot create");
  return file;
}

class ForwardingSink : public RecordSink {
 public:
  explicit ForwardingSink(const std::function<void(const Record&)>& show) : show_(show) {}
  void record(const Record& record) override { show_(record); }
  void problem(const Problem&) override {}  // read whole once already

 private:
  const std::function<void(const Record&)>& show_;
};

}  // namespace

SortingSpool::SortingSpool(SortKey key, bool reverse, std::size_t runEntries)
    : key_(key), reverse_(reverse), runEntries_(runEntries) {}

SortingSpool::~SortingSpool() {
  if (records_) std::fclose(records_);
  if (runs_) std::fclose(runs_);
}

bool SortingSpool::before(const Entry& a, const Entry& b) const {
  auto position = [](const Entry& e) {
    SortPosition p;
    p.kind = e.kind;
    p.primary = e.primary;
    p.sequence = e.offset;
    return p;
  };
  return sortsBefore(position(a), position(b), reverse_);
}

void SortingSpool::add(const Record& record) {
  if (!records_) records_ = temporary();
  if (files_.empty() || files_.back() != record.file) {
    if (files_.size() == (1u << 24)) throw std::runtime_error("too many files to sort");
    files_.push_back(record.file);
  }
  SortPosition position = sortPosition(key_, record, sequence_++);
  if (std::fwrite(record.raw.data(), 1, record.raw.size(), records_) != record.raw.size())
    throw spoolError("cannot write");
  Entry entry{position.primary, written_, record.line, std::uint32_t(record.raw.size()), 0, 0};
  entry.file = std::uint32_t(files_.size() - 1);
  entry.kind = std::uint32_t(position.kind);
  entries_.push_back(entry);
  written_ += record.raw.size();
  if (entries_.size() >= runEntries_) writeRun();
}

void SortingSpool::writeRun() {
  std::sort(entries_.begin(), entries_.end(), [this](const Entry& a, const Entry& b) { return before(a, b); });
  if (!runs_) runs_ = temporary();
  std::uint64_t first = runList_.empty() ? 0 : runList_.back().first + runList_.back().count;
  if (std::fwrite(entries_.data(), sizeof(Entry), entries_.size(), runs_) != entries_.size())
    throw spoolError("cannot write");
  runList_.push_back({first, entries_.size()});
  entries_.clear();
}

void SortingSpool::show(const Entry& e, const std::function<void(const Record&)>& show) {
  bytes_.resize(e.length);
  seek(records_, e.offset);
  if (std::fread(bytes_.data(), 1, e.length, records_) != e.length) throw spoolError("cannot read");
  ForwardingSink sink(show);
  TextSource source(bytes_);
  parseResults(files_[e.file], source, sink, e.line);
}

void SortingSpool::replay(const std::function<void(const Record&)>& showRecord) {
  if (records_ && std::fflush(records_) != 0) throw spoolError("cannot write");
  if (runList_.empty()) {
    std::sort(entries_.begin(), entries_.end(), [this](const Entry& a, const Entry& b) { return before(a, b); });
    for (const Entry& e : entries_) show(e, showRecord);
    return;
  }
  if (!entries_.empty()) writeRun();
  std::vector<Entry>().swap(entries_);
  if (std::fflush(runs_) != 0) throw spoolError("cannot write");

  // Merge: each run is read a block of entries at a time.
  constexpr std::size_t kBlock = 1024;
  struct Cursor {
    std::uint64_t next, end;  // entry indexes in the run file
    std::vector<Entry> block;
    std::size_t at = 0;
  };
  std::vector<Cursor> cursors;
  for (const Run& run : runList_) cursors.push_back({run.first, run.first + run.count, {}, 0});
  auto refill = [&](Cursor& c) {
    std::size_t count = std::size_t(std::min<std::uint64_t>(kBlock, c.end - c.next));
    c.block.resize(count);
    c.at = 0;
    if (count == 0) return false;
    seek(runs_, c.next * sizeof(Entry));
    if (std::fread(c.block.data(), sizeof(Entry), count, runs_) != count) throw spoolError("cannot read");
    c.next += count;
    return true;
  };
  auto later = [&](std::size_t a, std::size_t b) {
    return before(cursors[b].block[cursors[b].at], cursors[a].block[cursors[a].at]);
  };
  std::priority_queue<std::size_t, std::vector<std::size_t>, decltype(later)> heads(later);
  for (std::size_t k = 0; k < cursors.size(); ++k)
    if (refill(cursors[k])) heads.push(k);
  while (!heads.empty()) {
    std::size_t k = heads.top();
    heads.pop();
    Cursor& c = cursors[k];
    show(c.block[c.at], showRecord);
    if (++c.at < c.block.size() || refill(c)) heads.push(k);
  }
}

}  // namespace results
