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
#include "whetstone/definition.h"

namespace benchresults {

bool TextLineSource::next(std::string& line, bool& tooLong) {
  if (position_ >= text_.size()) return false;
  std::size_t end = text_.find('\n', position_);
  bool lineFeed = end != std::string_view::npos;
  if (!lineFeed) end = text_.size();
  std::size_t length = end - position_;
  tooLong = length > kMaxLineLength;
  if (tooLong)
    line.assign(text_.substr(position_, kMaxLineLength));
  else
    line.assign(text_.substr(position_, length + (lineFeed ? 1 : 0)));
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
    if (!tooLong) {
      if (line.size() + length > kMaxLineLength) {
        tooLong = true;
        line.append(start, kMaxLineLength - line.size());
      } else {
        line.append(start, length + (stop ? 1 : 0));
      }
    }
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

// The first kMaxTokens blank-separated tokens of a line, and how many
// there are in all; a fixed array, since the parser reads every line of
// every record through it.
constexpr std::size_t kMaxTokens = 16;
struct Tokens {
  Token items[kMaxTokens];
  std::size_t count = 0;
  const Token& operator[](std::size_t k) const { return items[k]; }
};

Tokens tokens(std::string_view s) {
  Tokens found;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && isBlankByte(s[i])) ++i;
    std::size_t start = i;
    while (i < s.size() && !isBlankByte(s[i])) ++i;
    if (i > start) {
      if (found.count < kMaxTokens) found.items[found.count] = {s.substr(start, i - start), i};
      ++found.count;
    }
  }
  return found;
}

// The last `count` tokens of a line, in order; false if it has fewer
// than `atLeast` tokens.
bool lastTokens(std::string_view s, Token* last, std::size_t count, std::size_t atLeast) {
  std::size_t i = s.size(), seen = 0;
  while (i > 0) {
    while (i > 0 && isBlankByte(s[i - 1])) --i;
    std::size_t end = i;
    while (i > 0 && !isBlankByte(s[i - 1])) --i;
    if (end == i) break;
    if (seen < count) last[count - 1 - seen] = {s.substr(i, end - i), end};
    if (++seen >= atLeast && seen >= count) return true;
  }
  return false;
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
    number.present = false;
    number.value = 0;
    number.text.clear();
    return true;
  }
  bool negative = token.front() == '-';
  std::string_view unsigned_ = negative ? token.substr(1) : token;
  bool digit = false, point = false;
  for (char c : unsigned_) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      digit = false;
      point = true;
      break;
    }
  }
  if (!digit) {
    // inf and nan as the C library prints them, in any case.
    auto lowerIs = [&](std::string_view word) {
      if (unsigned_.size() != word.size()) return false;
      for (std::size_t k = 0; k < word.size(); ++k)
        if ((unsigned_[k] | 0x20) != word[k]) return false;
      return true;
    };
    bool nan = lowerIs("nan");
    if (!nan && !lowerIs("inf") && !lowerIs("infinity")) return false;
    double magnitude = nan ? std::numeric_limits<double>::quiet_NaN()
                           : std::numeric_limits<double>::infinity();
    number.present = true;
    number.value = negative ? -magnitude : magnitude;
    number.text.assign(token);
    return true;
  }
  double value = 0;
  auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  if (error != std::errc() || end != token.data() + token.size()) return false;
  number.present = true;
  number.value = value;
  // whetform writes no zero before a bare decimal point (.549, -.500).
  if (unsigned_.front() == '.') {
    number.text.assign(negative ? "-0" : "0");
    number.text.append(unsigned_);
  } else {
    number.text.assign(token);
  }
  return true;
}

// The number of decimals of a number as filed ("36.06": 2), -1 for none.
int decimalsOf(std::string_view token) {
  std::size_t point = token.find('.');
  return point == std::string_view::npos ? -1 : int(token.size() - point - 1);
}

bool parseInteger(std::string_view text, long long& value) {
  if (text.empty() || text.front() == '+') return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// The record layouts of the three programs: the title line that follows
// the ruler, the labels of the month line and of the eleven detail lines
// (the nine answers with the compiler and options texts among them), the
// width the labels are padded to, whether the answers are filed padded
// with blanks to a fixed width (whetform's 38-character fields), and the
// shortest length and the decimals of the record's last line as filed.
struct Layout {
  Program program;
  const char* title;
  std::size_t labelWidth;
  const char* labels[11];
  bool paddedAnswers;
  std::size_t lastLineLength;
  int lastDecimals;
};

const Layout kWhetcal{Program::Whetcal,
                      "Whetstone Single  Precision Benchmark in C/C++",
                      18,
                      {"PC model", "CPU", "Clock MHz", "Cache", "H/W Options", "OS/DOS", "Compiler",
                       "OptLevel", "Run by", "From", "E-mail address"},
                      false,
                      47 + 9 * 10,  // the lead, then nine " %9.3f"
                      3};
const Layout kWhetform{Program::Whetform,
                       "Single Precision  Fortran Whetstone Benchmark",
                       18,
                       {"PC Supplier/model", "CPU chip type", "Clock MHz", "Cache size",
                        "Chipset/options", "OS/DOS", "Compiler", "Options", "Run by", "From",
                        "Mail address"},
                       true,
                       47 + 9 * 10,  // the lead, then nine F(10.3)
                       3};
const Layout kDhry{Program::Dhry,
                   "Dhrystone Benchmark  Version 1.1 (Language: C or C++)",
                   21,
                   {"PC model", "CPU", "Clock MHz", "Cache", "H/W Options", "OS/DOS", "Compiler",
                    "OptLevel", "Run by", "From", "E-Mail address"},
                   false,
                   22 + 12,  // "VAX MIPS rating:      %12.2lf"
                   2};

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

// One non-blank line, with the blank lines before it: `raw` holds their
// bytes and the line's own, line end included.
struct Line {
  std::string raw;
  std::size_t prefix = 0;  // bytes of the blank lines before it
  std::size_t length = 0;  // of its text, without CR and LF
  long number = 0;
  bool tooLong = false;
  bool lineEnd = false;        // ended by a line feed
  bool blankOverflow = false;  // more than kMaxBlankRun bytes of blank lines before it
  std::string_view text() const { return std::string_view(raw).substr(prefix, length); }
  std::string_view own() const { return std::string_view(raw).substr(prefix); }
};

// The non-blank lines of a file, with a look-ahead of two. The lines live
// in three slots that are reused, so reading allocates nothing once the
// slots have grown to the longest line.
class Cursor {
 public:
  Cursor(LineSource& source, long firstLine) : source_(source), lines_(firstLine - 1) {}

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

 private:
  static constexpr std::size_t kSlots = 3;

  bool readNonBlank() {
    Line& slot = slots_[(head_ + count_) % kSlots];
    slot.raw.clear();
    slot.blankOverflow = false;
    bool tooLong = false;
    while (source_.next(scratch_, tooLong)) {
      ++lines_;
      if (first_ && startsWith(scratch_, "\xEF\xBB\xBF")) scratch_.erase(0, 3);  // editors' BOM
      first_ = false;
      std::size_t length = scratch_.size();
      bool lineEnd = !tooLong && length > 0 && scratch_[length - 1] == '\n';
      if (lineEnd) --length;
      while (length > 0 && scratch_[length - 1] == '\r') --length;
      if (!tooLong && isBlank(std::string_view(scratch_).substr(0, length))) {
        if (slot.raw.size() + scratch_.size() <= kMaxBlankRun)
          slot.raw += scratch_;
        else
          slot.blankOverflow = true;
        continue;
      }
      slot.prefix = slot.raw.size();
      slot.raw += scratch_;
      slot.length = length;
      slot.number = lines_;
      slot.tooLong = tooLong;
      slot.lineEnd = lineEnd;
      ++count_;
      return true;
    }
    return false;
  }

  LineSource& source_;
  Line slots_[kSlots];
  std::size_t head_ = 0;
  std::size_t count_ = 0;
  std::string scratch_;
  long lines_;
  bool first_ = true;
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
            detailField(r, index)->assign(layout.paddedAnswers ? trimRight(value) : value);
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
  std::string name = "N" + std::to_string(index + 1) + " ";
  std::string what = "N" + std::to_string(index + 1) + " module line";
  return {what, [what, name, index](std::string_view line, Record& r) -> std::string {
            line = trimRight(line);
            if (!startsWith(line, name)) return expected(what, line);
            Token last[3];
            if (!lastTokens(line, last, 3, 4))
              return "the " + what + " does not hold a result, a rate and a time";
            const Token& result = last[0];
            const Token& rate = last[1];
            const Token& seconds = last[2];
            ModuleEntry& m = r.modules[index];
            for (auto [token, number] : {std::pair{&result, &m.result}, std::pair{&rate, &m.rate},
                                         std::pair{&seconds, &m.seconds}})
              if (!parseNumber(token->text, *number)) return notANumber(what, token->text);
            m.label.assign(trimRight(line.substr(0, result.end - result.text.size())));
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
            Tokens found = tokens(line.substr(prefix.size()));
            if (found.count != fields.size())
              return "the " + what + " does not hold " +
                     (fields.size() == 1 ? std::string("one number")
                                         : std::to_string(fields.size()) + " numbers");
            for (std::size_t k = 0; k < fields.size(); ++k)
              if (!parseNumber(found[k].text, r.*fields[k])) return notANumber(what, found[k].text);
            return "";
          }};
}

bool hasSheetLead(const Tokens& found) {
  if (found.count < 5) return false;
  for (int k = 0; k < 5; ++k)
    if (found[k].text != kSheetLead[k]) return false;
  return true;
}

Step sheetHeadingStep() {
  std::string what = "spreadsheet heading line";
  return {what, [what](std::string_view line, Record&) -> std::string {
            Tokens found = tokens(line);
            bool same = hasSheetLead(found) && found.count == 14;
            for (std::size_t k = 5; same && k < 14; ++k)
              same = found[k].text == whetstone::kSheetColumns[k - 5].heading;
            return same ? "" : expected(what, line);
          }};
}

Step sheetValuesStep() {
  std::string what = "spreadsheet values line";
  return {what, [what](std::string_view line, Record& r) -> std::string {
            line = trimRight(line);
            Tokens found = tokens(line);
            if (!hasSheetLead(found)) return expected(what, line);
            Number* values[9] = {&r.mwips};
            for (int k = 1; k < 9; ++k)
              values[k] = &r.modules[whetstone::kSheetColumns[k].module - 1].rate;
            // A rate too wide for the module table's 9 columns is filed in
            // full here, in a field one column wider; the others are the
            // same digits as in the table.
            bool fromSheet[9];
            for (int k = 0; k < 9; ++k) fromSheet[k] = !values[k]->present;
            Number scratch;
            auto take = [&](int k, std::string_view token) {
              if (!parseNumber(token, scratch)) return false;
              if (fromSheet[k]) *values[k] = scratch;
              return true;
            };
            bool read = found.count == 14;
            for (int k = 0; read && k < 9; ++k) read = take(k, found[k + 5].text);
            // whetform's ten-column fields touch when a value fills its field;
            // they start at column 48.
            if (!read && line.size() > 47 + 80) {
              read = true;
              for (int k = 0; read && k < 9; ++k)
                read = take(k, trimLeft(trimRight(line.substr(47 + 10 * k, 10))));
            }
            if (!read) return "the " + what + " does not hold the nine values";
            return "";
          }};
}

Step checkStep() {
  std::string what = "\"Array2Glob8/7:\" line";
  return {what, [what](std::string_view line, Record& r) -> std::string {
            line = trimRight(line);
            if (!startsWith(line, "Array2Glob8/7:")) return expected(what, line);
            Tokens found = tokens(line.substr(14));
            if (found.count != 2 || (found[0].text != "O.K." && found[0].text != "WRONG") ||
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

// A record that ends the input without a final line end may have been cut
// in its last number ("14228.80" cut to "142"): it counts only when its
// last line has the whole fixed format the program writes.
bool lastLineComplete(const Layout& layout, std::string_view line) {
  line = trimRight(line);
  if (line.size() < layout.lastLineLength) return false;
  Token last[1];
  if (!lastTokens(line, last, 1, 1)) return false;
  std::string_view token = last[0].text;
  if (token.find_first_not_of('*') == std::string_view::npos) return true;
  return decimalsOf(token) == layout.lastDecimals;
}

void resetNumber(Number& n) {
  n.present = false;
  n.value = 0;
  n.text.clear();
}

// Empties a record and keeps the room its texts had.
void resetRecord(Record& r) {
  for (std::string* text : {&r.raw, &r.pcModel, &r.cpu, &r.clockMhz, &r.cache, &r.hwOptions,
                            &r.osDos, &r.compiler, &r.options, &r.runBy, &r.from, &r.email})
    text->clear();
  r.lastLine = 0;
  r.month = r.year = 0;
  for (ModuleEntry& m : r.modules) {
    m.label.clear();
    m.ratedInMflops = false;
    resetNumber(m.result);
    resetNumber(m.rate);
    resetNumber(m.seconds);
  }
  for (Number* n : {&r.mwips, &r.seconds, &r.microseconds, &r.dhrystonesPerSecond, &r.vaxMips})
    resetNumber(*n);
  r.checkOk = false;
  r.checkValue = 0;
}

class FileParser {
 public:
  FileParser(const std::string& file, LineSource& source, RecordSink& sink, long firstLine)
      : file_(file), cursor_(source, firstLine), sink_(sink) {}

  void run() {
    while (const Line* line = cursor_.peek()) {
      if (startsRecord()) {
        readRecord();
        continue;
      }
      long first = line->number, last = first;
      std::string excerpt = quoted(line->text());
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
    if (titleLayout(line->text())) return true;
    if (!isRuler(line->text())) return false;
    const Line* next = cursor_.peek(1);
    return next && !next->tooLong && titleLayout(next->text());
  }

  void readRecord() {
    Record& record = record_;
    resetRecord(record);
    record.file = file_;
    record.line = cursor_.peek()->number;
    record.raw.append(cursor_.peek()->own());
    if (isRuler(cursor_.peek()->text())) {
      cursor_.advance();
      record.raw.append(cursor_.peek()->raw);
    }
    const Layout& layout = *titleLayout(cursor_.peek()->text());
    record.program = layout.program;
    cursor_.advance();
    std::string skipped = std::string("skipped the ") + programName(layout.program) +
                          " record of line " + std::to_string(record.line) + ": ";
    const std::vector<Step>& all = steps(layout);
    for (const Step& step : all) {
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
      std::string error;
      if (line->tooLong)
        error = "the line is longer than " + std::to_string(kMaxLineLength) + " characters";
      else if (line->blankOverflow)
        error = "more than " + std::to_string(kMaxBlankRun) + " bytes of blank lines before its " +
                step.what;
      else
        error = step.read(line->text(), record);
      if (error.empty() && &step == &all.back() && !line->lineEnd &&
          !lastLineComplete(layout, line->text()))
        error = "the input ends in its " + step.what + ", whose last number is cut short";
      if (!error.empty()) {
        report(line->number, skipped + error);
        cursor_.advance();
        while (cursor_.peek() && !startsRecord()) cursor_.advance();
        return;
      }
      record.lastLine = line->number;
      record.raw.append(line->raw);
      cursor_.advance();
    }
    sink_.record(record);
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
  Record record_;
  Problem problem_;
};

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

void parseResults(const std::string& fileName, LineSource& source, RecordSink& sink,
                  long firstLine) {
  FileParser(fileName, source, sink, firstLine).run();
}

void parseResults(const std::string& fileName, LineSource& source, ParseOutcome& outcome) {
  CollectingSink sink(outcome);
  parseResults(fileName, source, sink);
}

ParseOutcome parseText(const std::string& fileName, std::string_view text) {
  ParseOutcome outcome;
  TextLineSource source(text);
  parseResults(fileName, source, outcome);
  return outcome;
}

std::string describe(const Problem& problem) {
  return problem.file + ":" + std::to_string(problem.line) + ": " + problem.message;
}

}  // namespace benchresults
