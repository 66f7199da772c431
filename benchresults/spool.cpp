/*
 * Sorts records by their place in a temporary file rather than in memory. add() appends a record's
 * raw bytes there and keeps a small entry with its key, offset and length; replay() sorts the
 * entries, seeks to each record and parses it again. add() relies on the file position being at
 * the end, so it must not follow replay(), which moves it.
 */
#include "benchresults/spool.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <stdexcept>

#include "benchresults/parser.h"

namespace benchresults {

namespace {

std::runtime_error spoolError(const char* what) {
  return std::runtime_error(std::string(what) + " the temporary file for sorting: " +
                            std::strerror(errno));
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

SortingSpool::SortingSpool(SortKey key, bool reverse) : key_(key), reverse_(reverse) {}

SortingSpool::~SortingSpool() {
  if (spool_) std::fclose(spool_);
}

void SortingSpool::add(const Record& record) {
  if (!spool_) {
    spool_ = std::tmpfile();
    if (!spool_) throw spoolError("cannot create");
  }
  // Only the last name is compared, so consecutive records of one file share an entry.
  if (files_.empty() || files_.back() != record.file) files_.push_back(record.file);
  SortPosition position = sortPosition(key_, record, entries_.size());
  if (std::fwrite(record.raw.data(), 1, record.raw.size(), spool_) != record.raw.size())
    throw spoolError("cannot write");
  entries_.push_back({position.primary, written_, record.line, std::uint32_t(record.raw.size()),
                      std::uint32_t(files_.size() - 1), std::uint8_t(position.kind)});
  written_ += record.raw.size();
}

void SortingSpool::replay(const std::function<void(const Record&)>& show) {
  auto position = [](const Entry& e) {
    SortPosition p;
    p.kind = e.kind;
    p.primary = e.primary;
    // Offsets grow as records are written, so they give the reading order without storing a
    // sequence number.
    p.sequence = e.offset;
    return p;
  };
  std::sort(entries_.begin(), entries_.end(), [&](const Entry& a, const Entry& b) {
    return sortsBefore(position(a), position(b), reverse_);
  });
  // Flushing before the first read brings out a late write error as one.
  if (spool_ && std::fflush(spool_) != 0) throw spoolError("cannot write");
  ForwardingSink sink(show);
  std::string bytes;
  for (const Entry& e : entries_) {
    if (e.offset > std::uint64_t(LONG_MAX)) {
      // spoolError() takes its reason from errno, which no call has set here.
      errno = EFBIG;
      throw spoolError("cannot seek in");
    }
    bytes.resize(e.length);
    if (std::fseek(spool_, long(e.offset), SEEK_SET) != 0 ||
        std::fread(bytes.data(), 1, e.length, spool_) != e.length)
      throw spoolError("cannot read");
    TextSource source(bytes);
    parseResults(files_[e.file], source, sink, e.line);
  }
}

}  // namespace benchresults
