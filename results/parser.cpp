// SPDX-License-Identifier: MIT
#include "results/parser.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "results/layouts.h"
#include "results/line_reader.h"
#include "results/tokens.h"

namespace results {

// Turns a source's bytes into records and problems for a sink. A cursor supplies lines, and at
// each one the parser asks whether a record starts there: if so, it walks the layout's steps in
// order to fill one reused record; if not, it gathers the stray lines into one problem. A record
// reaches the sink after its last step succeeds, while a failed one becomes a single problem and
// reading resumes at the next record start. The entry points at the end wrap this loop, and the
// sources at the start feed it.
std::size_t TextSource::read(char* into, std::size_t room) {
  std::size_t count = std::min(room, text_.size() - position_);
  if (block_) count = std::min(count, block_);
  std::memcpy(into, text_.data() + position_, count);
  position_ += count;
  return count;
}

std::size_t StreamSource::read(char* into, std::size_t room) {
  if (failed_) return 0;
  std::size_t count = std::fread(into, 1, room, stream_);
  // A read cut short by an error still hands over the bytes it got; the error is noted once a read
  // yields none.
  if (count == 0 && std::ferror(stream_)) {
    failed_ = true;
    errorNumber_ = errno;
  }
  return count;
}

namespace {

using namespace parsing;

class FileParser {
 public:
  FileParser(const std::string& file, ByteSource& source, RecordSink& sink, long firstLine,
             long stopLine)
      : file_(file), cursor_(source, firstLine), sink_(sink), stopLine_(stopLine) {}

  void run() {
    while (const Line* line = cursor_.peek()) {
      if (startsRecord()) {
        // Tested only where a record starts, so a record begun before stopLine is read to its end
        // even past that line. Zero means no limit.
        if (stopLine_ && line->number >= stopLine_) return;
        readRecord();
        cursor_.endRecord();
        continue;
      }
      long first = line->number, last = first;
      std::string excerpt = quoted(cursor_.text(*line));
      cursor_.advance();
      while (cursor_.peek() && !startsRecord()) {
        last = cursor_.peek()->number;
        cursor_.advance();
      }
      if (first == last)
        report(first, "this line is not part of a results record: " + excerpt);
      else
        report(first, "lines " + std::to_string(first) + " to " + std::to_string(last) +
                          " are not part of a results record: " + excerpt + " ...");
    }
  }

 private:
  // A record starts at its ruler, or at its title when an edit has
  // removed the ruler.
  bool startsRecord() {
    const Line* line = cursor_.peek();
    if (!line) return false;
    if (line->title) return true;
    if (!line->ruler) return false;
    // A ruler alone proves nothing; without a title after it, it counts as a stray line.
    const Line* next = cursor_.peek(1);
    return next && next->title;
  }

  // Call only when startsRecord() holds: the peeks below rely on a line being there and on a title
  // following the optional ruler.
  void readRecord() {
    Record& record = record_;
    resetRecord(record);
    record.file = file_;
    record.line = cursor_.peek()->number;
    std::uint64_t begin = cursor_.peek()->span.begin;
    cursor_.beginRecord(begin);
    if (cursor_.peek()->ruler) cursor_.advance();
    const Layout& layout = *cursor_.peek()->title;
    record.program = layout.program;
    cursor_.advance();
    const std::vector<Step>& all = steps(layout);
    for (const Step& step : all) {
      const Line* line = cursor_.peek();
      if (!line) {
        report(record.line, skipped(layout, record) + "the input ends before its " + step.what);
        return;
      }
      // Checked before the step reads the line, and left without advancing, so that run() finds
      // the next record's first line still unread.
      if (startsRecord()) {
        report(line->number, skipped(layout, record) + "the next record starts where its " +
                                 step.what + " belongs (the record is incomplete)");
        return;
      }
      std::string error;
      std::string_view text = cursor_.text(*line);
      // The order matters: the step parses the text only when no earlier test has failed, and an
      // empty error means success.
      if (line->span.tooLong)
        error = "the line is longer than " + std::to_string(kMaxLineLength) + " characters";
      else if (line->blankOverflow)
        error = "more than " + std::to_string(kMaxBlankRun) + " bytes of blank lines before its " +
                step.what;
      else if (&step == &all.back() && endsInRuler(text))
        // The next record follows at once on its title line.
        error = "its " + step.what +
                " runs into the next record's first line (the line end between them is missing)";
      else
        error = step.read(text, record);
      // Without a line end, a final number such as 123 could be the start of 1234, so the layout
      // must confirm that the line is complete.
      if (error.empty() && &step == &all.back() && !line->span.lineEnd &&
          !lastLineComplete(layout, text))
        error = "the input ends in its " + step.what + ", whose last number is cut short";
      if (!error.empty()) {
        report(line->number, skipped(layout, record) + error);
        // The failing line is known not to start a record. The rest of the record is passed over
        // too, or its lines would be reported again as stray ones.
        cursor_.advance();
        while (cursor_.peek() && !startsRecord()) cursor_.advance();
        return;
      }
      if (&step == &all.back()) {
        record.lastLine = line->number;
        // Taken before the cursor advances: the bytes from the ruler, or from the title if there
        // is none, through the last line.
        setText(record.raw, cursor_.bytes(begin, line->span.end));
      }
      cursor_.advance();
    }
    sink_.record(record);
  }

  static std::string skipped(const Layout& layout, const Record& record) {
    return std::string("skipped the ") + programName(layout.program) + " record of line " +
           std::to_string(record.line) + ": ";
  }

  void report(long line, std::string message) {
    problem_.file = file_;
    problem_.line = line;
    problem_.message = std::move(message);
    sink_.problem(problem_);
  }

  const std::string& file_;
  Cursor cursor_;
  RecordSink& sink_;
  long stopLine_;
  Record record_;
  Problem problem_;
};

// Copies each item, because the parser overwrites its record and problem with the next ones.
class CollectingSink : public RecordSink {
 public:
  explicit CollectingSink(ParseOutcome& outcome) : outcome_(outcome) {}
  void record(const Record& record) override { outcome_.records.push_back(record); }
  void problem(const Problem& problem) override { outcome_.problems.push_back(problem); }

 private:
  ParseOutcome& outcome_;
};

}  // namespace

const char* programName(Program program) {
  switch (program) {
    case Program::Whetcal: return "whetcal";
    case Program::Whetform: return "whetform";
    default: return "dhry";
  }
}

bool Number::finite() const { return present && std::isfinite(value); }

void parseResults(const std::string& fileName, ByteSource& source, RecordSink& sink,
                  long firstLine, long stopLine) {
  FileParser(fileName, source, sink, firstLine, stopLine).run();
}

void parseResults(const std::string& fileName, ByteSource& source, ParseOutcome& outcome,
                  long firstLine) {
  CollectingSink sink(outcome);
  parseResults(fileName, source, sink, firstLine);
}

ParseOutcome parseText(const std::string& fileName, std::string_view text) {
  ParseOutcome outcome;
  TextSource source(text);
  parseResults(fileName, source, outcome);
  return outcome;
}

std::string describe(const Problem& problem) {
  return problem.file + ":" + std::to_string(problem.line) + ": " + problem.message;
}

bool holdsRecordStart(std::string_view head) {
  for (std::size_t begin = 0; begin < head.size();) {
    std::size_t end = head.find('\n', begin);
    if (end == std::string_view::npos) end = head.size();
    std::string_view line = head.substr(begin, end - begin);
    // The mark would otherwise hide a title on the very first line.
    if (begin == 0 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);  // a BOM
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (titleLayout(line)) return true;
    // Steps over the line feed. With no feed left, begin passes the size and the loop ends: for
    // "ab\ncd" it goes 0, 3, 6.
    begin = end + 1;
  }
  return false;
}

}  // namespace results
