#pragma once
// Reads the records of a results file: any mix of whetcal, whetform and
// dhry records, with CR LF or LF line ends, as the programs wrote them or
// as somebody edited them afterwards (changed answers, deleted records,
// blank lines, a missing last line end). What cannot be read as a record
// is reported as a Problem with its line and skipped; nothing is dropped
// silently.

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

// Lines of a file, without their line ends.
class LineSource {
 public:
  virtual ~LineSource() = default;
  // The next line (at most kMaxLineLength bytes of it, with tooLong set if
  // there were more); false at the end of the input.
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
  char buffer_[65536];
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool atEnd_ = false;
  bool failed_ = false;
  int errorNumber_ = 0;
};

struct ParseOutcome {
  std::vector<Record> records;
  std::vector<Problem> problems;
};

// Appends the records of one file, and its problems, to outcome.
void parseResults(const std::string& fileName, LineSource& source, ParseOutcome& outcome);

ParseOutcome parseText(const std::string& fileName, std::string_view text);

}  // namespace benchresults
