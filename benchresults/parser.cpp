#include "benchresults/parser.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <system_error>

#include "benchresults/text.h"

namespace benchresults {

bool TextLineSource::next(std::string& line, bool& tooLong) {
  if (position_ >= text_.size()) return false;
  std::size_t end = text_.find('\n', position_);
  if (end == std::string_view::npos) end = text_.size();
  std::size_t length = end - position_;
  tooLong = length > kMaxLineLength;
  line.assign(text_.substr(position_, tooLong ? kMaxLineLength : length));
  position_ = end + 1;
  return true;
}

bool StreamLineSource::fill() {
  if (atEnd_) return false;
  std::size_t count = std::fread(buffer_, 1, sizeof buffer_, stream_);
  if (count == 0) {
    if (std::ferror(stream_)) {
      failed_ = true;
      errorNumber_ = errno;
    }
    atEnd_ = true;
    return false;
  }
  begin_ = 0;
  end_ = count;
  return true;
}

bool StreamLineSource::next(std::string& line, bool& tooLong) {
  line.clear();
  tooLong = false;
  bool gotAny = false;
  for (;;) {
    if (begin_ == end_ && !fill()) return gotAny;
    gotAny = true;
    const char* start = buffer_ + begin_;
    const char* stop = static_cast<const char*>(std::memchr(start, '\n', end_ - begin_));
    std::size_t length = (stop ? stop : buffer_ + end_) - start;
    std::size_t room = kMaxLineLength - line.size();
    if (length > room) tooLong = true;
    line.append(start, length < room ? length : room);
    begin_ += length;
    if (stop) {
      ++begin_;  // the line feed
      return true;
    }
  }
}

namespace {

// The first line of every Whets.txt record, whetcal's and whetform's alike,
// and the first line of a Dhry.txt record.
const std::string kWhetstoneRuler =
    "----------------- ----------------------------- --------- --------- --------- --------- "
    "--------- --------- --------- --------- ---------";
const std::string kDhryRuler = "-------------------- -----------------------------------";

const char* const kSheetLead[] = {"Results", "to", "load", "to", "spreadsheet"};
const char* const kSheetHeadings[] = {"MWIPS",   "Mflops1", "Mflops2",  "Mflops3", "Cosmops",
                                      "Expmops", "Fixpmops", "Ifmops", "Eqmops"};
// Module (0 = N1) of each rate column of the spreadsheet line, after MWIPS.
const int kSheetModule[] = {0, 1, 5, 4, 7, 3, 2, 6};

bool isBlankByte(char c) {
  // Ctrl-Z counts as blank: DOS editors end a text file with it.
  return c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == '\x1a';
}

std::string_view trimRight(std::string_view s) {
  while (!s.empty() && isBlankByte(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view trimLeft(std::string_view s) {
  while (!s.empty() && isBlankByte(s.front())) s.remove_prefix(1);
  return s;
}

bool isBlank(std::string_view s) { return trimRight(s).empty(); }

bool startsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

struct Token {
  std::string_view text;
  std::size_t end;  // column after its last character
};

std::vector<Token> tokens(std::string_view s) {
  std::vector<Token> found;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && isBlankByte(s[i])) ++i;
    std::size_t start = i;
    while (i < s.size() && !isBlankByte(s[i])) ++i;
    if (i > start) found.push_back({s.substr(start, i - start), i});
  }
  return found;
}

std::string quoted(std::string_view text) {
  std::string shown = displayText(text, "?");
  return "\"" + truncateText(shown, 40, "...") + "\"";
}

// A number as the programs print it: %f or F(w.d) digits, asterisks for a
// value too wide for its field, or inf/nan as the C library prints them.
bool parseNumber(std::string_view token, Number& number) {
  if (token.empty()) return false;
  if (token.find_first_not_of('*') == std::string_view::npos) {
    number = Number{};
    return true;
  }
  std::string_view unsigned_ = token.front() == '-' ? token.substr(1) : token;
  std::string lower;
  for (char c : unsigned_) lower += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  if (lower == "inf" || lower == "infinity" || lower == "nan") {
    double magnitude = lower == "nan" ? std::numeric_limits<double>::quiet_NaN()
                                      : std::numeric_limits<double>::infinity();
    number.present = true;
    number.value = token.front() == '-' ? -magnitude : magnitude;
    number.text = std::string(token);
    return true;
  }
  bool digit = false, point = false;
  for (char c : unsigned_) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  if (!digit) return false;
  double value = 0;
  auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  if (error != std::errc() || end != token.data() + token.size()) return false;
  number.present = true;
  number.value = value;
  // whetform writes no zero before a bare decimal point (.549, -.500).
  number.text = std::string(token);
  if (unsigned_.front() == '.') number.text.insert(token.size() - unsigned_.size(), "0");
  return true;
}

bool parseInteger(std::string_view text, long long& value) {
  if (text.empty() || text.front() == '+') return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// The record layouts of the three programs: the title line that follows
// the ruler, the labels of the month line and of the eleven detail lines
// (the nine answers with the compiler and options texts among them), the
// width the labels are padded to, and whether the answers are filed
// padded with blanks to a fixed width (whetform's 38-character fields).
struct Layout {
  Program program;
  const char* title;
  std::size_t labelWidth;
  const char* labels[11];
  bool paddedAnswers;
};

const Layout kWhetcal{Program::Whetcal,
                      "Whetstone Single  Precision Benchmark in C/C++",
                      18,
                      {"PC model", "CPU", "Clock MHz", "Cache", "H/W Options", "OS/DOS", "Compiler",
                       "OptLevel", "Run by", "From", "E-mail address"},
                      false};
const Layout kWhetform{Program::Whetform,
                       "Single Precision  Fortran Whetstone Benchmark",
                       18,
                       {"PC Supplier/model", "CPU chip type", "Clock MHz", "Cache size",
                        "Chipset/options", "OS/DOS", "Compiler", "Options", "Run by", "From",
                        "Mail address"},
                       true};
const Layout kDhry{Program::Dhry,
                   "Dhrystone Benchmark  Version 1.1 (Language: C or C++)",
                   21,
                   {"PC model", "CPU", "Clock MHz", "Cache", "H/W Options", "OS/DOS", "Compiler",
                    "OptLevel", "Run by", "From", "E-Mail address"},
                   false};

std::string* detailField(Record& r, int index) {
  std::string* fields[] = {&r.pcModel,  &r.cpu,     &r.clockMhz, &r.cache,  &r.hwOptions, &r.osDos,
                           &r.compiler, &r.options, &r.runBy,    &r.from,   &r.email};
  return fields[index];
}

const Layout* titleLayout(std::string_view line) {
  std::string_view title = trimRight(line);
  for (const Layout* layout : {&kWhetcal, &kWhetform, &kDhry})
    if (title == layout->title) return layout;
  return nullptr;
}

bool isRuler(std::string_view line) {
  std::string_view ruler = trimRight(line);
  return ruler == kWhetstoneRuler || ruler == kDhryRuler;
}

// A labelled line: the label, blanks up to the label width, the value.
// If an edit changed the blanks after the label, the value starts at the
// first character after them.
bool readLabelled(std::string_view line, std::string_view label, std::size_t width,
                  std::string_view& value) {
  if (!startsWith(line, label)) return false;
  std::string_view rest = line.substr(label.size());
  if (!rest.empty() && !isBlankByte(rest.front())) return false;
  if (line.size() >= width && isBlank(line.substr(label.size(), width - label.size())))
    value = line.substr(width);
  else
    value = trimLeft(rest);
  return true;
}

struct Line {
  std::string text;
  long number = 0;
  bool tooLong = false;
};

// The non-blank lines of a file, with a look-ahead of two.
class Cursor {
 public:
  explicit Cursor(LineSource& source) : source_(source) {}

  const Line* peek(std::size_t ahead = 0) {
    while (ahead >= pending_.size() && readNonBlank()) {
    }
    return ahead < pending_.size() ? &pending_[ahead] : nullptr;
  }
  void advance() {
    if (peek()) pending_.pop_front();
  }

 private:
  bool readNonBlank() {
    std::string text;
    bool tooLong = false;
    while (source_.next(text, tooLong)) {
      ++count_;
      if (count_ == 1 && startsWith(text, "\xEF\xBB\xBF")) text.erase(0, 3);  // editors' BOM
      while (!text.empty() && text.back() == '\r') text.pop_back();
      if (!tooLong && isBlank(text)) continue;
      pending_.push_back({std::move(text), count_, tooLong});
      return true;
    }
    return false;
  }

  LineSource& source_;
  std::deque<Line> pending_;
  long count_ = 0;
};

// One line of a record layout: what it is called in messages, and how it
// is read (an empty string on success, else what is wrong with it).
struct Step {
  std::string what;
  std::function<std::string(std::string_view, Record&)> read;
};

std::string expected(const std::string& what, std::string_view line) {
  return "expected the " + what + ", found " + quoted(line);
}

Step monthStep(const Layout& layout) {
  std::string what = "\"Month run\" line";
  return {what, [what, &layout](std::string_view line, Record& r) -> std::string {
            std::string_view value;
            if (!readLabelled(line, "Month run", layout.labelWidth, value))
              return expected(what, line);
            value = trimLeft(trimRight(value));
            std::size_t slash = value.find('/');
            long long month = 0, year = 0;
            if (slash == std::string_view::npos ||
                !parseInteger(trimRight(value.substr(0, slash)), month) ||
                !parseInteger(trimLeft(value.substr(slash + 1)), year) || month < 1 ||
                month > 12 || year < 1 || year > 9999)
              return "the month of the run is not a month/year: " + quoted(value);
            r.month = int(month);
            r.year = int(year);
            return "";
          }};
}

Step detailStep(const Layout& layout, int index) {
  std::string label = layout.labels[index];
  std::string what = "\"" + label + "\" line";
  return {what, [what, label, index, &layout](std::string_view line, Record& r) -> std::string {
            std::string_view value;
            if (!readLabelled(line, label, layout.labelWidth, value)) return expected(what, line);
            // whetform pads every answer to its field with blanks; the others
            // file the answer exactly as it was typed.
            *detailField(r, index) = std::string(layout.paddedAnswers ? trimRight(value) : value);
            return "";
          }};
}

Step tableHeadingStep() {
  std::string what = "\"Loop content\" heading";
  return {what, [what](std::string_view line, Record&) -> std::string {
            return startsWith(line, "Loop content") ? "" : expected(what, line);
          }};
}

std::string notANumber(const std::string& what, std::string_view token) {
  return "the " + what + " holds " + quoted(token) + " where a number belongs";
}

Step moduleStep(int index) {
  std::string name = "N" + std::to_string(index + 1);
  std::string what = name + " module line";
  return {what, [what, name, index](std::string_view line, Record& r) -> std::string {
            line = trimRight(line);
            if (!startsWith(line, name + " ")) return expected(what, line);
            std::vector<Token> found = tokens(line);
            if (found.size() < 4) return "the " + what + " does not hold a result, a rate and a time";
            const Token& result = found[found.size() - 3];
            const Token& rate = found[found.size() - 2];
            const Token& seconds = found[found.size() - 1];
            ModuleEntry& m = r.modules[index];
            for (auto [token, number] : {std::pair{&result, &m.result}, std::pair{&rate, &m.rate},
                                         std::pair{&seconds, &m.seconds}})
              if (!parseNumber(token->text, *number)) return notANumber(what, token->text);
            m.label = std::string(trimRight(line.substr(0, result.end - result.text.size())));
            // Both programs leave 11 blanks between an MFLOPS rate and the
            // time and one blank between a MOPS rate and the time (in 9-column
            // fields), so the distance between the two field ends tells the
            // kind even when a wide value has moved the columns.
            m.ratedInMflops = seconds.end - rate.end > 15;
            return "";
          }};
}

// A line of a fixed label followed by exactly `count` numbers.
Step numbersStep(std::string what, std::string prefix, std::vector<Number Record::*> fields) {
  return {what, [what, prefix, fields](std::string_view line, Record& r) -> std::string {
            line = trimRight(line);
            if (!startsWith(line, prefix)) return expected(what, line);
            std::vector<Token> found = tokens(line.substr(prefix.size()));
            if (found.size() != fields.size())
              return "the " + what + " does not hold " +
                     (fields.size() == 1 ? std::string("one number")
                                         : std::to_string(fields.size()) + " numbers");
            for (std::size_t k = 0; k < fields.size(); ++k)
              if (!parseNumber(found[k].text, r.*fields[k])) return notANumber(what, found[k].text);
            return "";
          }};
}

bool hasSheetLead(const std::vector<Token>& found) {
  if (found.size() < 5) return false;
  for (int k = 0; k < 5; ++k)
    if (found[k].text != kSheetLead[k]) return false;
  return true;
}

Step sheetHeadingStep() {
  std::string what = "spreadsheet heading line";
  return {what, [what](std::string_view line, Record&) -> std::string {
            std::vector<Token> found = tokens(line);
            bool same = hasSheetLead(found) && found.size() == 14;
            for (std::size_t k = 5; same && k < 14; ++k) same = found[k].text == kSheetHeadings[k - 5];
            return same ? "" : expected(what, line);
          }};
}

Step sheetValuesStep() {
  std::string what = "spreadsheet values line";
  return {what, [what](std::string_view line, Record& r) -> std::string {
            line = trimRight(line);
            std::vector<Token> found = tokens(line);
            if (!hasSheetLead(found)) return expected(what, line);
            Number values[9];
            bool read = found.size() == 14;
            for (int k = 0; read && k < 9; ++k) read = parseNumber(found[k + 5].text, values[k]);
            // whetform's ten-column fields touch when a value fills its field;
            // they start at column 48.
            if (!read && line.size() > 47 + 80) {
              read = true;
              for (int k = 0; read && k < 9; ++k) {
                std::string_view field = trimLeft(trimRight(line.substr(47 + 10 * k, 10)));
                read = parseNumber(field, values[k]);
              }
            }
            if (!read) return "the " + what + " does not hold the nine values";
            // A rate too wide for the module table's 9 columns is filed in
            // full here, in a field one column wider.
            if (!r.mwips.present) r.mwips = values[0];
            for (int k = 0; k < 8; ++k) {
              Number& rate = r.modules[kSheetModule[k]].rate;
              if (!rate.present) rate = values[k + 1];
            }
            return "";
          }};
}

Step checkStep() {
  std::string what = "\"Array2Glob8/7:\" line";
  return {what, [what](std::string_view line, Record& r) -> std::string {
            line = trimRight(line);
            if (!startsWith(line, "Array2Glob8/7:")) return expected(what, line);
            std::vector<Token> found = tokens(line.substr(14));
            if (found.size() != 2 || (found[0].text != "O.K." && found[0].text != "WRONG") ||
                !parseInteger(found[1].text, r.checkValue))
              return "the " + what + " does not hold O.K. or WRONG and the check value";
            r.checkOk = found[0].text == "O.K.";
            return "";
          }};
}

std::vector<Step> stepsFor(const Layout& layout) {
  std::vector<Step> steps;
  steps.push_back(monthStep(layout));
  for (int k = 0; k < 11; ++k) steps.push_back(detailStep(layout, k));
  if (layout.program == Program::Dhry) {
    steps.push_back(checkStep());
    steps.push_back(numbersStep("\"Microseconds 1 loop:\" line", "Microseconds 1 loop:",
                                {&Record::microseconds}));
    steps.push_back(numbersStep("\"Dhrystones / second:\" line", "Dhrystones / second:",
                                {&Record::dhrystonesPerSecond}));
    steps.push_back(
        numbersStep("\"VAX MIPS rating:\" line", "VAX MIPS rating:", {&Record::vaxMips}));
  } else {
    steps.push_back(tableHeadingStep());
    for (int k = 0; k < 8; ++k) steps.push_back(moduleStep(k));
    steps.push_back(numbersStep("\"MWIPS\" line", "MWIPS ", {&Record::mwips, &Record::seconds}));
    steps.push_back(sheetHeadingStep());
    steps.push_back(sheetValuesStep());
  }
  return steps;
}

const std::vector<Step>& steps(const Layout& layout) {
  static const std::vector<Step> whetcal = stepsFor(kWhetcal);
  static const std::vector<Step> whetform = stepsFor(kWhetform);
  static const std::vector<Step> dhry = stepsFor(kDhry);
  switch (layout.program) {
    case Program::Whetcal: return whetcal;
    case Program::Whetform: return whetform;
    default: return dhry;
  }
}

class FileParser {
 public:
  FileParser(const std::string& file, LineSource& source, ParseOutcome& outcome)
      : file_(file), cursor_(source), outcome_(outcome) {}

  void run() {
    while (const Line* line = cursor_.peek()) {
      if (startsRecord()) {
        readRecord();
        continue;
      }
      long first = line->number, last = first;
      std::string excerpt = quoted(line->text);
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
    if (!line || line->tooLong) return false;
    if (titleLayout(line->text)) return true;
    if (!isRuler(line->text)) return false;
    const Line* next = cursor_.peek(1);
    return next && !next->tooLong && titleLayout(next->text);
  }

  void readRecord() {
    Record record;
    record.file = file_;
    record.line = cursor_.peek()->number;
    if (isRuler(cursor_.peek()->text)) cursor_.advance();
    const Layout& layout = *titleLayout(cursor_.peek()->text);
    record.program = layout.program;
    cursor_.advance();
    std::string skipped = std::string("skipped the ") + programName(layout.program) +
                          " record of line " + std::to_string(record.line) + ": ";
    for (const Step& step : steps(layout)) {
      const Line* line = cursor_.peek();
      if (!line) {
        report(record.line, skipped + "the input ends before its " + step.what);
        return;
      }
      if (startsRecord()) {
        report(line->number, skipped + "the next record starts where its " + step.what +
                                 " belongs (the record is incomplete)");
        return;
      }
      std::string error = line->tooLong ? "the line is longer than " +
                                              std::to_string(kMaxLineLength) + " characters"
                                        : step.read(line->text, record);
      if (!error.empty()) {
        report(line->number, skipped + error);
        cursor_.advance();
        while (cursor_.peek() && !startsRecord()) cursor_.advance();
        return;
      }
      record.lastLine = line->number;
      cursor_.advance();
    }
    outcome_.records.push_back(std::move(record));
  }

  void report(long line, std::string message) {
    outcome_.problems.push_back({file_, line, std::move(message)});
  }

  const std::string& file_;
  Cursor cursor_;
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

void parseResults(const std::string& fileName, LineSource& source, ParseOutcome& outcome) {
  FileParser(fileName, source, outcome).run();
}

ParseOutcome parseText(const std::string& fileName, std::string_view text) {
  ParseOutcome outcome;
  TextLineSource source(text);
  parseResults(fileName, source, outcome);
  return outcome;
}

}  // namespace benchresults
