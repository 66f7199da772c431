// SPDX-License-Identifier: MIT
#include "results/layouts.h"

#include <utility>

#include "results/tokens.h"
#include "whetstone/definition.h"

namespace results::parsing {

namespace {

// The first line of every Whets.txt record, whetcal's and whetform's alike,
// and the first line of a Dhry.txt record.
const std::string kWhetstoneRuler =
    "----------------- ----------------------------- --------- --------- --------- --------- "
    "--------- --------- --------- --------- ---------";
// The shorter of the two rulers, which is why isRuler() takes its length as the least a ruler line
// can have.
const std::string kDhryRuler = "-------------------- -----------------------------------";

// The first five words of both spreadsheet lines. The nine columns that follow therefore start at
// token 5.
const char* const kSheetLead[] = {"Results", "to", "load", "to", "spreadsheet"};

// The last line is at least 47 + 90 = 137 characters long, and its last value has 3 decimals. The
// labels stand in the order in which detailField() lists the fields.
const Layout kWhetcal{Program::Whetcal,
                      "Whetstone Single  Precision Benchmark in C/C++",
                      18,
                      {"PC model", "CPU", "Clock MHz", "Cache", "H/W Options", "OS/DOS", "Compiler",
                       "OptLevel", "Run by", "From", "E-mail address"},
                      false,
                      47 + 9 * 10,  // the lead, then nine " %9.3f"
                      3};
// Its labels differ from whetcal's in wording but not in order, so the same index reaches the same
// Record field. The padded answers lose their trailing blanks in detailStep().
const Layout kWhetform{Program::Whetform,
                       "Single Precision  Fortran Whetstone Benchmark",
                       18,
                       {"PC Supplier/model", "CPU chip type", "Clock MHz", "Cache size",
                        "Chipset/options", "OS/DOS", "Compiler", "Options", "Run by", "From",
                        "Mail address"},
                       true,
                       47 + 9 * 10,  // the lead, then nine F(10.3)
                       3};
// The last line is at least 22 + 12 = 34 characters long and its value has 2 decimals.
const Layout kDhry{Program::Dhry,
                   "Dhrystone Benchmark  Version 1.1 (Language: C or C++)",
                   21,
                   {"PC model", "CPU", "Clock MHz", "Cache", "H/W Options", "OS/DOS", "Compiler",
                    "OptLevel", "Run by", "From", "E-Mail address"},
                   false,
                   22 + 12,  // "VAX MIPS rating:      %12.2lf"
                   2};

// Maps a detail line's place in the record to the field that holds its answer. The order here and
// the order of labels in each layout must change together, or answers land in the wrong fields.
// The index must lie between 0 and 10.
std::string* detailField(Record& r, int index) {
  std::string* fields[] = {&r.pcModel,  &r.cpu,     &r.clockMhz, &r.cache, &r.hwOptions, &r.osDos,
                           &r.compiler, &r.options, &r.runBy,    &r.from,  &r.email};
  return fields[index];
}

}  // namespace

// Every line of every file is asked whether it is a title or a ruler:
// the first byte rules most lines out.
const Layout* titleLayout(std::string_view line) {
  // These are the first letters of the three titles. A new layout whose title starts with another
  // letter would never be found unless that letter is added here. The empty test comes first
  // because line[0] is read next.
  if (line.empty() || (line[0] != 'W' && line[0] != 'S' && line[0] != 'D')) return nullptr;
  // Blanks after the title are ignored, while blanks before it keep it from matching.
  std::string_view title = trimRight(line);
  for (const Layout* layout : {&kWhetcal, &kWhetform, &kDhry})
    if (title == layout->title) return layout;
  return nullptr;
}

// Any program other than Whetcal and Whetform gets the Dhrystone layout.
const Layout& layoutOf(Program program) {
  return program == Program::Whetcal ? kWhetcal : program == Program::Whetform ? kWhetform : kDhry;
}

bool isRuler(std::string_view line) {
  // The length test also keeps line[0] from being read on an empty line.
  if (line.size() < kDhryRuler.size() || line[0] != '-') return false;
  std::string_view ruler = trimRight(line);
  return ruler == kWhetstoneRuler || ruler == kDhryRuler;
}

// The line must be longer than the ruler it ends in, so a ruler standing alone gives false here
// and is left to isRuler().
bool endsInRuler(std::string_view line) {
  line = trimRight(line);
  for (const std::string* ruler : {&kWhetstoneRuler, &kDhryRuler})
    if (line.size() > ruler->size() && line.substr(line.size() - ruler->size()) == *ruler)
      return true;
  return false;
}

namespace {

// A labelled line: the label, blanks up to the label width, the value.
// If an edit changed the blanks after the label, the value starts at the
// first character after them.
bool readLabelled(std::string_view line, std::string_view label, std::size_t width,
                  std::string_view& value) {
  if (!startsWith(line, label)) return false;
  std::string_view rest = line.substr(label.size());
  // A label counts only as a whole word: "CPU" matches "CPU   486" but not "CPUID 486".
  if (!rest.empty() && !isBlankByte(rest.front())) return false;
  // When the columns up to the width are blank, the value is cut at the width and not at its first
  // character, so blanks typed at the start of an answer survive. With "Month run" and width 18,
  // columns 10 to 18 must be blank and the value starts at column 19. A line shorter than the
  // width takes the other branch, which gives an empty value if only the label is there.
  if (line.size() >= width && isBlank(line.substr(label.size(), width - label.size())))
    value = line.substr(width);
  else
    value = trimLeft(rest);
  return true;
}

std::string expected(const std::string& what, std::string_view line) {
  return "expected the " + what + ", found " + quoted(line);
}

// The reader holds the layout by reference, so the layout must outlive the step. The three
// constants above do.
Step monthStep(const Layout& layout) {
  std::string what = "\"Month run\" line";
  return {what, [what, &layout](std::string_view line, Record& r) -> std::string {
            std::string_view value;
            if (!readLabelled(line, "Month run", layout.labelWidth, value))
              return expected(what, line);
            // Blanks around the value and around the slash are accepted: " 3 / 1998" gives month 3
            // and year 1998. The year is taken as written, so "12/98" gives year 98. The missing
            // slash is tested first, before slash is used to cut the text.
            value = trimLeft(trimRight(value));
            std::size_t slash = value.find('/');
            long long month = 0, year = 0;
            if (slash == std::string_view::npos ||
                !parseInteger(trimRight(value.substr(0, slash)), month) ||
                !parseInteger(trimLeft(value.substr(slash + 1)), year) || month < 1 || month > 12 ||
                year < 1 || year > 9999)
              return "the month of the run is not a month/year: " + quoted(value);
            // Both fields are set only once both numbers have passed, so a bad line leaves the
            // record's month and year as they were.
            r.month = int(month);
            r.year = int(year);
            return "";
          }};
}

// Builds the reader for one answer line, where index selects both the label and, through
// detailField(), the target field. An empty answer is accepted.
Step detailStep(const Layout& layout, int index) {
  std::string label = layout.labels[index];
  std::string what = "\"" + label + "\" line";
  return {what, [what, label, index, &layout](std::string_view line, Record& r) -> std::string {
            std::string_view value;
            if (!readLabelled(line, label, layout.labelWidth, value)) return expected(what, line);
            // whetform pads every answer to its field with blanks; the others
            // file the answer exactly as it was typed.
            setText(*detailField(r, index), layout.paddedAnswers ? trimRight(value) : value);
            return "";
          }};
}

// Checks only how the line starts and stores nothing. It holds the heading's place in the
// sequence, so that the module lines are matched at the right step.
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
  // index counts from 0 and the file's modules from 1, so index 0 looks for "N1 ". The blank in
  // the name keeps "N1" from matching a line that starts with "N10".
  std::string name = "N" + std::to_string(index + 1) + " ";
  std::string what = "N" + std::to_string(index + 1) + " module line";
  return {what, [what, name, index](std::string_view line, Record& r) -> std::string {
            line = trimRight(line);
            if (!startsWith(line, name)) return expected(what, line);
            Token last[3];
            // The numbers are taken from the right-hand end because the label before them may
            // itself contain blanks and digits.
            if (!lastTokens(line, last, 3, 4))
              return "the " + what + " does not hold a result, a rate and a time";
            const Token& result = last[0];
            const Token& rate = last[1];
            // The ends of the rate and the time are compared further down. A 9-column time after
            // 11 blanks ends 20 characters past the rate, after one blank only 10, and the limit
            // of 15 lies between the two.
            const Token& seconds = last[2];
            ModuleEntry& m = r.modules[index];
            // The three are parsed in turn and the first bad one is reported. Those before it have
            // already been stored, so a record whose step failed is partly filled.
            for (auto [token, number] : {std::pair{&result, &m.result}, std::pair{&rate, &m.rate},
                                         std::pair{&seconds, &m.seconds}})
              if (!parseNumber(token->text, *number)) return notANumber(what, token->text);
            // The label is everything before the first character of the result, found by stepping
            // back from the token's end by its length. It includes the "N1" at its start.
            setText(m.label, trimRight(line.substr(0, result.end - result.text.size())));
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
  // The fields are member pointers, so one step can fill any set of numbers in whichever record it
  // is given. They are listed in the order the numbers have on the line.
  return {what, [what, prefix, fields](std::string_view line, Record& r) -> std::string {
            line = trimRight(line);
            if (!startsWith(line, prefix)) return expected(what, line);
            // The prefix is cut off before splitting, since a label may hold a number of its own:
            // the 1 in "Microseconds 1 loop:" would otherwise count as a value.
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
  // The count is checked before any token is looked at, so a short line is refused without reading
  // past its tokens.
  if (found.count < 5) return false;
  for (int k = 0; k < 5; ++k)
    if (found[k].text != kSheetLead[k]) return false;
  return true;
}

Step sheetHeadingStep() {
  std::string what = "spreadsheet heading line";
  return {what, [what](std::string_view line, Record&) -> std::string {
            Tokens found = tokens(line);
            // Five lead words and nine column headings make 14 tokens. They are compared word by
            // word, so the spacing between them does not matter.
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
            // The first value is the MWIPS figure and the other eight are module rates. The column
            // table numbers modules from 1, hence the - 1, and its order decides which module each
            // value belongs to.
            Number* values[9] = {&r.mwips};
            for (int k = 1; k < 9; ++k)
              values[k] = &r.modules[whetstone::kSheetColumns[k].module - 1].rate;
            // A rate too wide for the module table's 9 columns is filed in
            // full here, in a field one column wider; the others are the
            // same digits as in the table.
            bool fromSheet[9];
            // Noted before anything is read, because take() can fill the targets. If the first
            // pass fails halfway, the second must still replace what the first one stored, and a
            // fresh look at present could then say no.
            for (int k = 0; k < 9; ++k) fromSheet[k] = !values[k]->present;
            Number scratch;
            // Parses into scratch first, so a bad token leaves the record's value alone. A good
            // one goes into r.sheet, and into the table's number only where the table had none.
            auto take = [&](int k, std::string_view token) {
              if (!parseNumber(token, scratch)) return false;
              r.sheet[std::size_t(k)] = scratch;
              if (fromSheet[k]) *values[k] = scratch;
              return true;
            };
            bool read = found.count == 14;
            for (int k = 0; read && k < 9; ++k) read = take(k, found[k + 5].text);
            // whetform's ten-column fields touch when a value fills its field;
            // they start at column 48.
            if (!read && line.size() > 47 + 80) {
              // Field k covers the ten characters from index 47 + 10 * k, so the ninth starts at
              // 127. The line must be longer than that for its last field to hold anything. All
              // nine values are read again, from the first.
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
            // 14 is the length of "Array2Glob8/7:".
            Tokens found = tokens(line.substr(14));
            // The count is tested before the tokens are used, and the check value is parsed only
            // after the word has been accepted.
            if (found.count != 2 || (found[0].text != "O.K." && found[0].text != "WRONG") ||
                !parseInteger(found[1].text, r.checkValue))
              return "the " + what + " does not hold O.K. or WRONG and the check value";
            // WRONG is a valid answer and not a reading error: the line is accepted and the record
            // carries the failed check.
            r.checkOk = found[0].text == "O.K.";
            return "";
          }};
}

// The order of the steps is the order of the lines in the file. The last step must stay the line
// that lastLineLength and lastDecimals describe, since lastLineComplete() judges a cut record by
// it.
std::vector<Step> stepsFor(const Layout& layout) {
  std::vector<Step> steps;
  steps.push_back(monthStep(layout));
  for (int k = 0; k < 11; ++k) steps.push_back(detailStep(layout, k));
  if (layout.program == Program::Dhry) {
    steps.push_back(checkStep());
    steps.push_back(numbersStep("\"Microseconds 1 loop:\" line",
                                "Microseconds 1 loop:", {&Record::microseconds}));
    steps.push_back(numbersStep("\"Dhrystones / second:\" line",
                                "Dhrystones / second:", {&Record::dhrystonesPerSecond}));
    steps.push_back(
        numbersStep("\"VAX MIPS rating:\" line", "VAX MIPS rating:", {&Record::vaxMips}));
  } else {
    steps.push_back(tableHeadingStep());
    for (int k = 0; k < 8; ++k) steps.push_back(moduleStep(k));
    steps.push_back(numbersStep("\"MWIPS\" line", "MWIPS ", {&Record::mwips, &Record::seconds}));
    steps.push_back(sheetHeadingStep());
    // Must follow the module and MWIPS steps, because it fills in only the numbers that they left
    // absent.
    steps.push_back(sheetValuesStep());
  }
  return steps;
}

}  // namespace

// All three lists are built on the first call and then live as long as the program, so callers may
// keep the reference. The choice goes by layout.program and not by address.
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

bool lastLineComplete(const Layout& layout, std::string_view line) {
  line = trimRight(line);
  // A line cut inside a value of normal width is too short: a Dhrystone line that loses 5
  // characters has 29 of its 34.
  if (line.size() < layout.lastLineLength) return false;
  Token last[1];
  if (!lastTokens(line, last, 1, 1)) return false;
  std::string_view token = last[0].text;
  // Fortran fills a field with asterisks when the number does not fit. Such a field has no
  // decimals to check, so the length alone decides.
  if (token.find_first_not_of('*') == std::string_view::npos) return true;
  // Catches a cut in a value wider than its field, where the line is still long enough. A rating
  // of 12345678901.25 cut to "12345678901." leaves exactly 34 characters but no longer 2 decimals.
  return decimalsOf(token) == layout.lastDecimals;
}

namespace {

void resetNumber(Number& n) {
  n.present = false;
  n.value = 0;
  n.text.clear();
}

}  // namespace

// A record is reused, so a field left out here would carry its old value into the next one. The
// file, line and program fields are not touched and keep their values until the caller sets them.
// Clearing present matters most, as sheetValuesStep() decides by it what to fill in.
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
  for (Number& n : r.sheet) resetNumber(n);
  r.checkOk = false;
  r.checkValue = 0;
}

}  // namespace results::parsing
