#include "results/parser.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <deque>
#include <functional>
#include <limits>
#include <system_error>

#include "results/text.h"
#include "whetstone/definition.h"

namespace results {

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
  if (count == 0 && std::ferror(stream_)) {
    failed_ = true;
    errorNumber_ = errno;
  }
  return count;
}

namespace {

// The first line of every Whets.txt record, whetcal's and whetform's alike,
// and the first line of a Dhry.txt record.
const std::string kWhetstoneRuler =
    "----------------- ----------------------------- --------- --------- --------- --------- "
    "--------- --------- --------- --------- ---------";
const std::string kDhryRuler = "-------------------- -----------------------------------";

const char* const kSheetLead[] = {"Results", "to", "load", "to", "spreadsheet"};

// Ctrl-Z counts as blank: DOS editors end a text file with it.
constexpr std::array<bool, 256> kBlankBytes = [] {
  std::array<bool, 256> blank{};
  for (unsigned char c : {' ', '\t', '\f', '\v', '\x1a'}) blank[c] = true;
  return blank;
}();

bool isBlankByte(char c) { return kBlankBytes[static_cast<unsigned char>(c)]; }

std::string_view trimRight(std::string_view s) {
  while (!s.empty() && isBlankByte(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view trimLeft(std::string_view s) {
  while (!s.empty() && isBlankByte(s.front())) s.remove_prefix(1);
  return s;
}

bool isBlank(std::string_view s) { return trimLeft(s).empty(); }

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
// Most filed numbers have few digits ("10.752"): with at most 15 of them
// and at most 22 decimals, both the digits as an integer and the power of
// ten are exact doubles, so their quotient is the correctly rounded value
// (what from_chars gives, found faster). False for anything else.
bool exactDecimal(std::string_view token, double& value) {
  static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                            1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const char* p = token.data();
  const char* end = p + token.size();
  bool negative = *p == '-';
  p += negative;
  const char* point = nullptr;
  std::uint64_t digits = 0;  // wraps past 20 digits, but is then not used
  int count = 0;
  for (; p < end; ++p) {
    unsigned digit = unsigned(*p - '0');
    if (digit < 10) {
      digits = digits * 10 + digit;
      ++count;
    } else if (*p == '.' && !point) {
      point = p;
    } else {
      return false;
    }
  }
  std::ptrdiff_t decimals = point ? end - point - 1 : 0;
  if (count == 0 || count > 15 || decimals > 22) return false;
  value = double(digits) / kPowersOfTen[decimals];
  if (negative) value = -value;
  return true;
}

bool parseNumber(std::string_view token, Number& number) {
  if (token.empty()) return false;
  if (token.front() == '*') {
    if (token.find_first_not_of('*') != std::string_view::npos) return false;
    number.present = false;
    number.value = 0;
    number.text.clear();
    return true;
  }
  // Digits with at most one decimal point, as %f writes them (no exponent,
  // no plus sign), or inf and nan in any case.
  double value = 0;
  if (!exactDecimal(token, value)) {
    auto [end, error] =
        std::from_chars(token.data(), token.data() + token.size(), value, std::chars_format::fixed);
    if (error != std::errc() || end != token.data() + token.size()) return false;
  }
  number.present = true;
  number.value = value;
  // whetform writes no zero before a bare decimal point (.549, -.500).
  bool negative = token.front() == '-';
  if (token.size() > std::size_t(negative) && token[negative] == '.') {
    number.text.assign(negative ? "-0" : "0");
    number.text.append(token.substr(negative));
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

// Every line of every file is asked whether it is a title or a ruler:
// the first byte rules most lines out.
const Layout* titleLayout(std::string_view line) {
  if (line.empty() || (line[0] != 'W' && line[0] != 'S' && line[0] != 'D')) return nullptr;
  std::string_view title = trimRight(line);
  for (const Layout* layout : {&kWhetcal, &kWhetform, &kDhry})
    if (title == layout->title) return layout;
  return nullptr;
}

bool isRuler(std::string_view line) {
  if (line.size() < kDhryRuler.size() || line[0] != '-') return false;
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
  explicit LineReader(ByteSource& source) : source_(source) {
    if (const std::string_view* text = source.whole()) {
      data_ = text->data();
      size_ = text->size();
      atEnd_ = true;
      inMemory_ = true;
    } else {
      storage_.resize(kBlock);
      data_ = storage_.data();
    }
  }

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
  bool forget(std::uint64_t from) {
    if (inMemory_) return false;
    std::size_t at = std::size_t(from - base_), to = std::size_t(position_ - base_);
    std::memmove(storage_.data() + at, storage_.data() + to, size_ - to);
    size_ -= to - at;
    position_ = from;
    return true;
  }

 private:
  static constexpr std::size_t kBlock = 1 << 18;

  void refill() {
    std::size_t keep = std::size_t(keep_ - base_);
    if (keep > 0) {
      std::memmove(storage_.data(), storage_.data() + keep, size_ - keep);
      size_ -= keep;
      base_ = keep_;
    }
    if (storage_.size() - size_ < kBlock / 2) storage_.resize(storage_.size() * 2);
    data_ = storage_.data();
    std::size_t count = source_.read(storage_.data() + size_, storage_.size() - size_);
    if (count == 0) atEnd_ = true;
    size_ += count;
  }

  // A line longer than any record line: its first kMaxLineLength bytes
  // are kept, the rest is read and dropped up to its line feed, so that an
  // endless line needs no memory.
  void skipOverlongLine(LineSpan& line) {
    std::size_t at = std::size_t(position_ - base_);
    size_ = at + kMaxLineLength;
    line.begin = position_;
    line.tooLong = true;
    line.lineEnd = false;
    std::size_t length = kMaxLineLength;
    while (length > 0 && data_[at + length - 1] == '\r') --length;
    line.length = length;
    for (;;) {
      if (storage_.size() - size_ < kBlock / 2) storage_.resize(storage_.size() * 2);
      data_ = storage_.data();
      char* fresh = storage_.data() + size_;
      std::size_t count = source_.read(fresh, storage_.size() - size_);
      if (count == 0) {
        atEnd_ = true;
        break;
      }
      const char* feed = static_cast<const char*>(std::memchr(fresh, '\n', count));
      if (feed) {
        std::size_t rest = count - std::size_t(feed + 1 - fresh);
        std::memmove(fresh, feed + 1, rest);
        size_ += rest;
        line.lineEnd = true;
        break;
      }
    }
    line.end = position_ + kMaxLineLength;
    position_ = line.end;
  }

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

  bool readNonBlank() {
    Line& slot = slots_[(head_ + count_) % kSlots];
    slot.blankBegin = reader_.position();
    slot.blankOverflow = false;
    reader_.keepFrom(inRecord_ ? recordBegin_ : count_ ? slots_[head_].blankBegin : slot.blankBegin);
    while (reader_.next(slot.span)) {
      ++lines_;
      if (first_) {
        first_ = false;
        if (slot.span.length >= 3 && text(slot).substr(0, 3) == "\xEF\xBB\xBF") {  // editors' BOM
          slot.span.begin += 3;
          slot.span.length -= 3;
        }
      }
      std::string_view shown = text(slot);
      if (!slot.span.tooLong && isBlank(shown)) {
        if (slot.span.end - slot.blankBegin > kMaxBlankRun) {
          reader_.forget(slot.blankBegin);
          slot.blankOverflow = true;
        }
        continue;
      }
      slot.number = lines_;
      slot.ruler = !slot.span.tooLong && isRuler(shown);
      slot.title = slot.span.tooLong ? nullptr : titleLayout(shown);
      ++count_;
      return true;
    }
    return false;
  }

  LineReader reader_;
  Line slots_[kSlots];
  std::size_t head_ = 0;
  std::size_t count_ = 0;
  long lines_;
  bool first_ = true;
  bool inRecord_ = false;
  std::uint64_t recordBegin_ = 0;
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
  FileParser(const std::string& file, ByteSource& source, RecordSink& sink, long firstLine)
      : file_(file), cursor_(source, firstLine), sink_(sink) {}

  void run() {
    while (const Line* line = cursor_.peek()) {
      if (startsRecord()) {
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
    const Line* next = cursor_.peek(1);
    return next && next->title;
  }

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
      if (startsRecord()) {
        report(line->number, skipped(layout, record) + "the next record starts where its " +
                                 step.what + " belongs (the record is incomplete)");
        return;
      }
      std::string error;
      std::string_view text = cursor_.text(*line);
      if (line->span.tooLong)
        error = "the line is longer than " + std::to_string(kMaxLineLength) + " characters";
      else if (line->blankOverflow)
        error = "more than " + std::to_string(kMaxBlankRun) + " bytes of blank lines before its " +
                step.what;
      else
        error = step.read(text, record);
      if (error.empty() && &step == &all.back() && !line->span.lineEnd &&
          !lastLineComplete(layout, text))
        error = "the input ends in its " + step.what + ", whose last number is cut short";
      if (!error.empty()) {
        report(line->number, skipped(layout, record) + error);
        cursor_.advance();
        while (cursor_.peek() && !startsRecord()) cursor_.advance();
        return;
      }
      if (&step == &all.back()) {
        record.lastLine = line->number;
        record.raw.assign(cursor_.bytes(begin, line->span.end));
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

void parseResults(const std::string& fileName, ByteSource& source, RecordSink& sink,
                  long firstLine) {
  FileParser(fileName, source, sink, firstLine).run();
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

}  // namespace results
