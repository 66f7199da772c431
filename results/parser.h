// SPDX-License-Identifier: MIT
#pragma once
// Reads the records of a results file: any mix of whetcal, whetform and
// dhry records, with CR LF or LF line ends, as the programs wrote them or
// as somebody edited them afterwards (changed answers, deleted records,
// blank lines, a missing last line end). What cannot be read as a record
// is reported as a Problem with its line and skipped; nothing is dropped
// silently.
//
// The parser streams: it holds the bytes from the start of the record it
// is reading, so a file of any size is read in the memory of its longest
// record, and it hands each record to a RecordSink as soon as its last
// line is read. Lines are found with memchr and read in place, without a
// copy or an allocation per line.

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "results/record.h"

namespace results {

// No line of a record is near this long (the longest the programs write
// is 137 characters); longer lines are reported, not stored.
constexpr std::size_t kMaxLineLength = 1024;

// Blank lines inside one record beyond this many bytes make it unreadable
// (no program writes more than one blank line in a row); this bounds the
// memory a record can take.
constexpr std::size_t kMaxBlankRun = 65536;

// The bytes of a file, read in blocks.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to `room` bytes into `into`; 0 at the end of the input.
  virtual std::size_t read(char* into, std::size_t room) = 0;
  // The whole input, when it is in memory already (read without copying).
  virtual const std::string_view* whole() const { return nullptr; }
};

// A file held in memory. With a block size, it is handed out in blocks of
// that many bytes, as a stream would be (for tests of block boundaries).
class TextSource : public ByteSource {
 public:
  explicit TextSource(std::string_view text, std::size_t block = 0) : text_(text), block_(block) {}
  std::size_t read(char* into, std::size_t room) override;
  const std::string_view* whole() const override { return block_ ? nullptr : &text_; }

 private:
  std::string_view text_;
  std::size_t block_;
  std::size_t position_ = 0;
};

// An open file or pipe.
class StreamSource : public ByteSource {
 public:
  explicit StreamSource(std::FILE* stream) : stream_(stream) {}
  std::size_t read(char* into, std::size_t room) override;
  // True when reading stopped on an error rather than at the end.
  bool failed() const { return failed_; }
  int errorNumber() const { return errorNumber_; }

 private:
  std::FILE* stream_;
  bool failed_ = false;
  int errorNumber_ = 0;
};

// Where the parser puts what it reads. The record passed to record() is
// the parser's own and is reused for the next one: copy what is kept.
class RecordSink {
 public:
  virtual ~RecordSink() = default;
  virtual void record(const Record& record) = 0;
  virtual void problem(const Problem& problem) = 0;
};

struct ParseOutcome {
  std::vector<Record> records;
  std::vector<Problem> problems;
};

// Reads every record of one file into the sink. fileName is what records
// and problems name as their file; the source's first line is line
// firstLine of it. With a stopLine, reading ends at the first record that
// starts on that line or later, which is left unread (a part of a file
// read on its own: results/parallel_parser.h).
void parseResults(const std::string& fileName, ByteSource& source, RecordSink& sink,
                  long firstLine = 1, long stopLine = 0);

// The same, appending the records and problems to outcome.
void parseResults(const std::string& fileName, ByteSource& source, ParseOutcome& outcome,
                  long firstLine = 1);

// A whole file held in memory (an upload, a test fixture).
ParseOutcome parseText(const std::string& fileName, std::string_view text);

// Whether the start of a file holds the title line of a record of one of
// the three programs: a results file under any name.
bool holdsRecordStart(std::string_view head);

// "FILE:LINE: message", the form in which problems are reported.
std::string describe(const Problem& problem);

}  // namespace results
