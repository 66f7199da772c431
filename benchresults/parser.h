#pragma once
// Reads the records of a results file: any mix of whetcal, whetform and
// dhry records, with CR LF or LF line ends, as the programs wrote them or
// as somebody edited them afterwards (changed answers, deleted records,
// blank lines, a missing last line end). What cannot be read as a record
// is reported as a Problem with its line and skipped; nothing is dropped
// silently.
//
// The parser streams: it holds one record and two lines of look-ahead, so
// a file of any size is read in the memory of its longest record, and it
// hands each record to a RecordSink as soon as its last line is read.

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "benchresults/record.h"

namespace benchresults {

// No line of a record is near this long (the longest the programs write
// is 137 characters); longer lines are reported, not stored.
constexpr std::size_t kMaxLineLength = 1024;

// Blank lines inside one record beyond this many bytes make it unreadable
// (no program writes more than one blank line in a row); this bounds the
// memory a record can take.
constexpr std::size_t kMaxBlankRun = 65536;

// Lines of a file.
class LineSource {
 public:
  virtual ~LineSource() = default;
  // The next line with its line feed if it has one: at most
  // kMaxLineLength + 2 bytes of it, with tooLong set if there were more.
  // False at the end of the input.
  virtual bool next(std::string& line, bool& tooLong) = 0;
};

class TextLineSource : public LineSource {
 public:
  explicit TextLineSource(std::string_view text) : text_(text) {}
  bool next(std::string& line, bool& tooLong) override;

 private:
  std::string_view text_;
  std::size_t position_ = 0;
};

// Reads a stream in blocks, so that a huge or endless input needs no more
// memory than one line of kMaxLineLength.
class StreamLineSource : public LineSource {
 public:
  explicit StreamLineSource(std::FILE* stream) : stream_(stream) {}
  bool next(std::string& line, bool& tooLong) override;
  // True when reading stopped on an error rather than at the end.
  bool failed() const { return failed_; }
  int errorNumber() const { return errorNumber_; }

 private:
  bool fill();
  std::FILE* stream_;
  char buffer_[1 << 17];
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool atEnd_ = false;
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
// firstLine of it.
void parseResults(const std::string& fileName, LineSource& source, RecordSink& sink,
                  long firstLine = 1);

// The same, appending the records and problems to outcome.
void parseResults(const std::string& fileName, LineSource& source, ParseOutcome& outcome);

// A whole file held in memory (an upload, a test fixture).
ParseOutcome parseText(const std::string& fileName, std::string_view text);

// "FILE:LINE: message", the form in which problems are reported.
std::string describe(const Problem& problem);

}  // namespace benchresults
