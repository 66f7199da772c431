// SPDX-License-Identifier: MIT
#include "results/parallel_parser.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "results/layouts.h"
#include "results/ordered_work.h"
#include "results/tokens.h"

namespace results {

namespace {

using namespace parsing;

// Where a part can end: the start of a ruler line, and the end of the
// title line after it, which the part's worker reads too.
struct Cut {
  std::size_t at = 0;
  std::size_t titleEnd = 0;
};

// The last place to cut bytes[0, size), which start at a line's start:
// a ruler after the first line whose next non-blank line is a title, both
// whole in the bytes. Lines are judged as the line cursor judges them
// (an overlong line is neither blank, ruler nor title).
std::optional<Cut> lastCut(const char* bytes, std::size_t size) {
  std::size_t end = size;
  while (end > 0 && bytes[end - 1] != '\n') --end;  // the last line may be cut off
  bool titleFollows = false;
  std::size_t titleEnd = 0;
  while (end > 0) {
    std::size_t begin = end - 1;
    while (begin > 0 && bytes[begin - 1] != '\n') --begin;
    std::size_t length = end - 1 - begin;
    bool tooLong = length > kMaxLineLength;
    while (length > 0 && bytes[begin + length - 1] == '\r') --length;
    std::string_view text(bytes + begin, length);
    if (!tooLong && isBlank(text)) {
      end = begin;
      continue;
    }
    if (!tooLong && begin > 0 && titleFollows && isRuler(text)) return Cut{begin, titleEnd};
    titleFollows = !tooLong && titleLayout(text) != nullptr;
    titleEnd = end;
    end = begin;
  }
  return std::nullopt;
}

// Line feeds in bytes[0, size), eight bytes at a time: the calling thread
// counts every byte of the input, so this must run near memory speed.
long countLines(const char* bytes, std::size_t size) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  constexpr std::uint64_t kFeeds = 0x0A0A0A0A0A0A0A0Aull;
  long lines = 0;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    std::uint64_t x = word ^ kFeeds;  // a zero byte where a line feed was
    // Exactly the zero bytes get their top bit set (no carry between
    // bytes); the multiplication adds the eight bits in its top byte,
    // which is cheaper than a population count without its instruction.
    std::uint64_t zero = ~(((x & kLow7) + kLow7) | x | kLow7);
    lines += long(((zero >> 7) * 0x0101010101010101ull) >> 56);
  }
  for (; i < size; ++i) lines += bytes[i] == '\n';
  return lines;
}

// A part's bytes: room that is not cleared before it is read into (a
// cleared buffer per input made many small files cost more than reading
// them).
class Bytes {
 public:
  char* data() const { return data_.get(); }
  std::size_t capacity() const { return capacity_; }
  // Room for at least `room` bytes, keeping the first `keep`.
  void reserve(std::size_t room, std::size_t keep) {
    if (room <= capacity_) return;
    std::unique_ptr<char[]> larger(new char[room]);
    if (keep) std::memcpy(larger.get(), data_.get(), keep);
    data_ = std::move(larger);
    capacity_ = room;
  }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t capacity_ = 0;
};

struct Part : OrderedJob {
  Bytes bytes;
  std::size_t size = 0;    // bytes held
  std::size_t parsed = 0;  // bytes the worker reads: up to the title after the cut
  long firstLine = 1;
  long stopLine = 0;
  std::unique_ptr<PartSink> sink;
};

// Bytes already read, then the rest of the source.
class ChainedSource : public ByteSource {
 public:
  ChainedSource(std::string_view first, ByteSource& rest) : first_(first), rest_(rest) {}
  std::size_t read(char* into, std::size_t room) override {
    if (first_.empty()) return rest_.read(into, room);
    std::size_t count = std::min(room, first_.size());
    std::memcpy(into, first_.data(), count);
    first_.remove_prefix(count);
    return count;
  }

 private:
  std::string_view first_;
  ByteSource& rest_;
};

// Hands the sink back every so many records and problems, so that a
// stretch read in the calling thread needs no more memory than a part.
class DeliveringSink : public RecordSink {
 public:
  DeliveringSink(PartSink& sink, const std::function<void(PartSink&)>& deliver)
      : sink_(sink), deliver_(deliver) {
    sink_.beginPart();
  }
  void record(const Record& r) override {
    sink_.record(r);
    counted();
  }
  void problem(const Problem& p) override {
    sink_.problem(p);
    counted();
  }
  void finish() { deliver_(sink_); }

 private:
  static constexpr std::size_t kBatch = 256;
  void counted() {
    if (++count_ < kBatch) return;
    deliver_(sink_);
    sink_.beginPart();
    count_ = 0;
  }
  PartSink& sink_;
  const std::function<void(PartSink&)>& deliver_;
  std::size_t count_ = 0;
};

}  // namespace

unsigned parallelWorkers(const ParallelOptions& options) {
  if (options.workers) return options.workers;
  unsigned processors = std::thread::hardware_concurrency();
  return processors <= 1 ? 0 : std::min(processors - 1, 8u);
}

void parseResultsInParallel(const std::string& fileName, ByteSource& source,
                            const std::function<std::unique_ptr<PartSink>()>& newSink,
                            const std::function<void(PartSink&)>& deliver,
                            const ParallelOptions& options) {
  unsigned workerCount = std::max(1u, parallelWorkers(options));
  std::vector<char> carry;  // the bytes after the last cut, which start the next part
  long nextLine = 1;
  bool atEnd = false;

  // Fills a part: false when no place to cut came within maxPartBytes.
  auto fill = [&](Part& part) {
    std::size_t target = std::max(options.partBytes, carry.size() + 1);
    part.bytes.reserve(target, 0);
    if (!carry.empty()) std::memcpy(part.bytes.data(), carry.data(), carry.size());
    part.size = carry.size();
    part.firstLine = nextLine;
    for (;;) {
      while (part.size < target && !atEnd) {
        std::size_t count = source.read(part.bytes.data() + part.size, target - part.size);
        if (count == 0) atEnd = true;
        part.size += count;
      }
      if (atEnd) {
        part.parsed = part.size;
        part.stopLine = 0;
        carry.clear();
        return true;
      }
      if (std::optional<Cut> cut = lastCut(part.bytes.data(), part.size)) {
        part.parsed = cut->titleEnd;
        part.stopLine = nextLine + countLines(part.bytes.data(), cut->at);
        nextLine = part.stopLine;
        carry.assign(part.bytes.data() + cut->at, part.bytes.data() + part.size);
        return true;
      }
      if (part.size >= options.maxPartBytes) return false;
      target *= 2;
      part.bytes.reserve(target, part.size);
    }
  };

  std::unique_ptr<Part> uncut;  // a part that found no place to cut
  std::function<bool(Part&)> next = [&](Part& part) {
    if (atEnd || uncut) return false;
    if (!part.sink) part.sink = newSink();
    if (!fill(part)) {
      uncut = std::make_unique<Part>();
      std::swap(*uncut, part);
      return false;
    }
    return part.size > 0;  // nothing may be left to read
  };
  std::function<void(Part&)> parse = [&fileName](Part& part) {
    part.sink->beginPart();
    TextSource text(std::string_view(part.bytes.data(), part.parsed));
    parseResults(fileName, text, *part.sink, part.firstLine, part.stopLine);
  };
  std::function<void(Part&)> back = [&](Part& part) { deliver(*part.sink); };
  runInOrder(workerCount, next, parse, back);
  if (!uncut) return;
  // The rest in this thread, from the uncut part's first line on.
  ChainedSource rest(std::string_view(uncut->bytes.data(), uncut->size), source);
  DeliveringSink sink(*uncut->sink, deliver);
  parseResults(fileName, rest, sink, uncut->firstLine);
  sink.finish();
}

}  // namespace results
