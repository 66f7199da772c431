// SPDX-License-Identifier: MIT
#pragma once
// The lines of a results file read in place: the reader splits the input
// into lines inside one buffer, and the cursor hands the parser the
// non-blank ones, each marked as a ruler, a title or neither.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "results/layouts.h"
#include "results/parser.h"

namespace results::parsing {

// Where a line lies in the reader's bytes. Offsets count the bytes the
// reader has kept (an overlong line keeps only its first kMaxLineLength
// bytes), from the start of the input.
struct LineSpan {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;   // after its line feed
  std::size_t length = 0;  // of its text, without CR and LF
  bool tooLong = false;
  bool lineEnd = false;  // ended by a line feed
};

// Splits the input into lines in place. It holds the bytes from keepFrom()
// on in one buffer that it refills and moves down as reading goes on, so a
// line is a view into it until the next call of next().
class LineReader {
 public:
  explicit LineReader(ByteSource& source);

  bool next(LineSpan& line) {
    for (;;) {
      std::size_t at = std::size_t(position_ - base_);
      const char* start = data_ + at;
      const char* feed = static_cast<const char*>(std::memchr(start, '\n', size_ - at));
      if (feed || (atEnd_ && at < size_)) {
        std::size_t length = (feed ? feed : data_ + size_) - start;
        line.begin = position_;
        line.end = position_ + length + (feed ? 1 : 0);
        line.lineEnd = feed != nullptr;
        line.tooLong = length > kMaxLineLength;
        if (line.tooLong) length = kMaxLineLength;
        while (length > 0 && start[length - 1] == '\r') --length;
        line.length = length;
        position_ = line.end;
        return true;
      }
      if (atEnd_) return false;
      if (size_ - at > kMaxLineLength) {
        skipOverlongLine(line);
        return true;
      }
      refill();
    }
  }

  std::string_view view(std::uint64_t begin, std::size_t length) const {
    return std::string_view(data_ + (begin - base_), length);
  }
  std::uint64_t position() const { return position_; }
  // Bytes before offset are no longer needed.
  void keepFrom(std::uint64_t offset) { keep_ = offset; }
  // Forgets the bytes from `from` to the current position (a run of blank
  // lines too long to keep); false when the input is held in memory, where
  // keeping them costs nothing.
  bool forget(std::uint64_t from);

 private:
  static constexpr std::size_t kBlock = 1 << 18;

  void refill();

  // A line longer than any record line: its first kMaxLineLength bytes
  // are kept, the rest is read and dropped up to its line feed, so that an
  // endless line needs no memory.
  void skipOverlongLine(LineSpan& line);

  ByteSource& source_;
  std::vector<char> storage_;
  const char* data_ = nullptr;
  std::size_t size_ = 0;        // bytes held, from base_ on
  std::uint64_t base_ = 0;      // offset of data_[0]
  std::uint64_t position_ = 0;  // where the next line starts
  std::uint64_t keep_ = 0;
  bool atEnd_ = false;
  bool inMemory_ = false;
};

// One non-blank line, what kind of line it is, and where the blank lines
// before it begin.
struct Line {
  LineSpan span;
  std::uint64_t blankBegin = 0;
  long number = 0;
  bool blankOverflow = false;  // more than kMaxBlankRun bytes of blank lines before it
  bool ruler = false;
  const Layout* title = nullptr;  // the title line of a layout
};

// The non-blank lines of a file, with a look-ahead of two. While a record
// is being read, its bytes stay in the reader, so that the record can keep
// them (Record::raw).
class Cursor {
 public:
  Cursor(ByteSource& source, long firstLine) : reader_(source), lines_(firstLine - 1) {}

  const Line* peek(std::size_t ahead = 0) {
    while (ahead >= count_ && readNonBlank()) {
    }
    return ahead < count_ ? &slots_[(head_ + ahead) % kSlots] : nullptr;
  }
  void advance() {
    if (!peek()) return;
    head_ = (head_ + 1) % kSlots;
    --count_;
  }
  std::string_view text(const Line& line) const {
    return reader_.view(line.span.begin, line.span.length);
  }
  // The bytes of the record that starts at `begin` stay until endRecord().
  void beginRecord(std::uint64_t begin) {
    recordBegin_ = begin;
    inRecord_ = true;
  }
  void endRecord() { inRecord_ = false; }
  std::string_view bytes(std::uint64_t begin, std::uint64_t end) const {
    return reader_.view(begin, std::size_t(end - begin));
  }

 private:
  static constexpr std::size_t kSlots = 3;

  bool readNonBlank();

  LineReader reader_;
  Line slots_[kSlots];
  std::size_t head_ = 0;
  std::size_t count_ = 0;
  long lines_;
  bool first_ = true;
  bool inRecord_ = false;
  std::uint64_t recordBegin_ = 0;
};

}  // namespace results::parsing
