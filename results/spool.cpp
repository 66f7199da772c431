// SPDX-License-Identifier: MIT
#include "results/spool.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <queue>
#include <stdexcept>

#include "results/ordered_work.h"
#include "results/parser.h"
#include "platform/temporary_file.h"

namespace results {

namespace {

// Sorts records without holding all their bytes in memory. add writes each record's bytes to one
// temporary file and keeps a small entry with its sort position, offset and length; when enough
// entries have gathered, writeRun sorts them into a second file. Order yields the entries in
// sequence, from memory or by merging the runs, and both forms of replay read the bytes back and
// parse them again, one record at a time or in batches. Adding must be finished before a replay,
// since add writes without seeking and a replay moves the file position.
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

// The offset stands in for the sequence: bytes are appended in the order records are added, so a
// later record has a larger offset and ties stay as read.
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
  // Only the last name is compared: neighbouring records of one file share an index, and a name
  // that returns after another is stored again.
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

void SortingSpool::read(const Entry& e, std::string& into) {
  std::size_t at = into.size();
  into.resize(at + e.length);
  seek(records_, e.offset);
  if (std::fread(&into[at], 1, e.length, records_) != e.length) throw spoolError("cannot read");
}

// The entries in order, one at a time: sorted in memory, or merged from
// the runs, each run read a block of entries at a time.
class SortingSpool::Order {
 public:
  explicit Order(SortingSpool& spool) : spool_(spool) {
    // The stream was last written to, so it must be flushed before it is read; a write that fails
    // late also shows up here.
    if (spool.records_ && std::fflush(spool.records_) != 0) throw spoolError("cannot write");
    if (spool.runList_.empty()) {
      std::sort(spool.entries_.begin(), spool.entries_.end(),
                [&](const Entry& a, const Entry& b) { return spool.before(a, b); });
      return;
    }
    if (!spool.entries_.empty()) spool.writeRun();
    // The swap releases the memory, which clear would keep.
    std::vector<Entry>().swap(spool.entries_);
    if (std::fflush(spool.runs_) != 0) throw spoolError("cannot write");
    for (const Run& run : spool.runList_) cursors_.push_back({run.first, run.first + run.count, {}, 0});
    for (std::size_t k = 0; k < cursors_.size(); ++k)
      if (refill(cursors_[k])) heads_.push(k);
  }

  bool next(Entry& entry) {
    if (cursors_.empty()) {
      if (sorted_ == spool_.entries_.size()) return false;
      entry = spool_.entries_[sorted_++];
      return true;
    }
    if (heads_.empty()) return false;
    std::size_t k = heads_.top();
    heads_.pop();
    Cursor& c = cursors_[k];
    entry = c.block[c.at];
    // k is off the heap while its cursor moves, because the heap orders runs by their cursors'
    // current entries. A run with nothing left is not pushed back.
    if (++c.at < c.block.size() || refill(c)) heads_.push(k);
    return true;
  }

 private:
  static constexpr std::size_t kBlock = 1024;
  struct Cursor {
    std::uint64_t next, end;  // entry indexes in the run file
    std::vector<Entry> block;
    std::size_t at = 0;
  };
  // Loads the next block, or returns false at the run's end: a run of 2500 entries comes as 1024,
  // 1024 and 452, then nothing.
  bool refill(Cursor& c) {
    std::size_t count = std::size_t(std::min<std::uint64_t>(kBlock, c.end - c.next));
    c.block.resize(count);
    c.at = 0;
    if (count == 0) return false;
    seek(spool_.runs_, c.next * sizeof(Entry));
    if (std::fread(c.block.data(), sizeof(Entry), count, spool_.runs_) != count)
      throw spoolError("cannot read");
    c.next += count;
    return true;
  }
  // A priority_queue puts its greatest element on top, so the arguments are swapped to bring up
  // the earliest entry. It points at its Order, which must therefore stay where it was built.
  struct Later {
    const Order* order;
    bool operator()(std::size_t a, std::size_t b) const {
      const auto& c = order->cursors_;
      return order->spool_.before(c[b].block[c[b].at], c[a].block[c[a].at]);
    }
  };

  SortingSpool& spool_;
  std::size_t sorted_ = 0;
  std::vector<Cursor> cursors_;
  std::priority_queue<std::size_t, std::vector<std::size_t>, Later> heads_{Later{this}};
};

void SortingSpool::replay(const std::function<void(const Record&)>& showRecord) {
  Order order(*this);
  ForwardingSink sink(showRecord);
  for (Entry e; order.next(e);) {
    bytes_.clear();
    read(e, bytes_);
    TextSource source(bytes_);
    parseResults(files_[e.file], source, sink, e.line);
  }
}

namespace {

// A batch of records read back, parsed again in a worker.
struct Batch : OrderedJob {
  std::string bytes;
  // end counts from the start of bytes: records of 300 and 200 bytes give 300 and 500, so the
  // second is the 200 bytes from 300.
  struct Place {
    std::size_t end;  // of its bytes
    long line;
    std::uint32_t file;
  };
  std::vector<Place> places;
  std::unique_ptr<PartSink> sink;
};

}  // namespace

void SortingSpool::replay(const std::function<std::unique_ptr<PartSink>()>& newSink,
                          const std::function<void(PartSink&)>& deliver,
                          const ParallelOptions& options) {
  Order order(*this);
  std::function<bool(Batch&)> fill = [&](Batch& batch) {
    if (!batch.sink) batch.sink = newSink();
    batch.bytes.clear();
    batch.places.clear();
    // The size is tested first because next uses up an entry; the other way round, the entry
    // fetched when the batch is full would be lost. The last record may carry a batch past
    // partBytes.
    for (Entry e; batch.bytes.size() < options.partBytes && order.next(e);) {
      read(e, batch.bytes);
      batch.places.push_back({batch.bytes.size(), e.line, e.file});
    }
    return !batch.places.empty();
  };
  // Works on its own batch and only reads files_, which a replay does not change; the shared order
  // and the temporary files are used in fill alone.
  std::function<void(Batch&)> parse = [this](Batch& batch) {
    batch.sink->beginPart();
    std::size_t begin = 0;
    for (const Batch::Place& place : batch.places) {
      TextSource source(std::string_view(batch.bytes).substr(begin, place.end - begin));
      parseResults(files_[place.file], source, *batch.sink, place.line);
      begin = place.end;
    }
  };
  std::function<void(Batch&)> back = [&](Batch& batch) { deliver(*batch.sink); };
  runInOrder(std::max(1u, parallelWorkers(options)), fill, parse, back);
}

}  // namespace results
