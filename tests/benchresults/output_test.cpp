// SPDX-License-Identifier: MIT
// The output formats on records parsed from the layout fixtures: CSV and
// the terminal table compared whole, JSON read back, the chart checked for
// its figures, its escaping and that it renders.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "results/compare.h"
#include "results/formatter.h"
#include "results/json_writer.h"
#include "results/parser.h"
#include "tests/benchresults/csv_row.h"
#include "tests/benchresults/fixtures.h"
#include "tests/support/run_program.h"
#include "tests/support/text_compare.h"

using results::Record;
using Json = nlohmann::json;

namespace {

// The file name is a label that ends up in the records; the text comes from memory. A fixture has
// to parse without a problem. Several callers take element 0 at once, so their text must hold at
// least one record.
std::vector<Record> parse(const std::string& file, const std::string& text) {
  results::ParseOutcome outcome = results::parseText(file, text);
  EXPECT_TRUE(outcome.problems.empty());
  return outcome.records;
}

std::vector<Record> threePrograms() {
  std::vector<Record> records = parse("Whets.txt", fixtures::kWhetcal + fixtures::kWhetform);
  std::vector<Record> dhry = parse("Dhry.txt", fixtures::kDhry);
  records.insert(records.end(), dhry.begin(), dhry.end());
  return records;
}

// 63 columns: 18 for the file, the details and the two totals, 5 for each of 8 modules, then 5
// that a Dhrystone record fills. The heading row ends in CR LF like the others.
const char* const kCsvHeading =
    "file,line,program,month,year,pc_model,cpu,clock_mhz,cache,hw_options,os_dos,compiler,options,"
    "run_by,from,email,mwips,seconds,"
    "n1_label,n1_result,n1_mflops,n1_mops,n1_seconds,n2_label,n2_result,n2_mflops,n2_mops,n2_seconds,"
    "n3_label,n3_result,n3_mflops,n3_mops,n3_seconds,n4_label,n4_result,n4_mflops,n4_mops,n4_seconds,"
    "n5_label,n5_result,n5_mflops,n5_mops,n5_seconds,n6_label,n6_result,n6_mflops,n6_mops,n6_seconds,"
    "n7_label,n7_result,n7_mflops,n7_mops,n7_seconds,n8_label,n8_result,n8_mflops,n8_mops,n8_seconds,"
    "check,check_value,microseconds,dhrystones_per_second,vax_mips\r\n";

// A changed column order or quoting shows here, since the text is compared whole. Columns foreign
// to a program stay as empty cells: a Whetstone row ends in five of them, and in the dhry row 43
// commas lead from email, column 16, to check, column 59. Labels with a comma, such as N5 sin,cos
// etc., and options with leading blanks are quoted.
TEST(BenchresultsCsv, GivesEveryFieldOfEveryRecordWithOneHeadingRow) {
  std::string expected =
      std::string(kCsvHeading) +
      "Whets.txt,1,whetcal,3,2026,\"Dell, \"\"Optiplex\"\" 100%\",Pentium Pro,200,256 KB,,"
      "MS-DOS 6.22,Watcom C/C++ 10.5 16 bit,-otexan -zp4 -om -fp5 -5r,A. N. Other,Leeds,x@y.z,"
      "78.873,3.550,"
      "N1 floating point,-1.12475025653839111,10.752,,0.050,"
      "N2 floating point,-1.12274754047393799,7.526,,0.500,"
      "N3 if then else,1.00000000000000000,,5.796,0.500,"
      "N4 fixed point,12.00000000000000000,,17.640,0.500,"
      "\"N5 sin,cos etc.\",0.49904659390449524,,4.659,0.500,"
      "N6 floating point,0.99999988079071045,30.206,,0.500,"
      "N7 assignments,3.00000000000000000,,10.349,0.500,"
      "\"N8 exp,sqrt etc.\",0.75110864639282227,,2.083,0.500,"
      ",,,,\r\n"
      "Whets.txt,33,whetform,3,2026,\"Zeos, \"\"Pantera\"\" 90%\",Pentium P5,90,256K,,MS-DOS 6.22,"
      "MS Fortran 5.1,DOS.exe F77 I/L80287 time and loop opt,Jo Bloggs & Co,\"Leeds, UK\","
      "jo@example.com,45.678,17.550,"
      "N1 floating point,-1.12475000000000000,9.876,,0.050,"
      "N2 floating point,-1.12274800000000000,7.654,,2.500,"
      "N3 if then else,1.00000000000000000,,5.432,2.500,"
      "N4 fixed point,12.00000000000000000,,17.640,2.500,"
      "\"N5 sin,cos etc.\",0.49907400000000000,,0.987,2.500,"
      "N6 floating point,0.99999990000000000,30.206,,2.500,"
      "N7 assignments,3.00000000000000000,,10.349,2.500,"
      "\"N8 exp,sqrt etc.\",0.75095530000000000,,0.456,2.500,"
      ",,,,\r\n"
      "Dhry.txt,1,dhry,3,1997,\"Gateway 2000, \"\"P5-90\"\"\",Pentium,90,256 KB,PCI; 100% ISA,"
      "DOS 6.22,Watcom C/C++ 10.5 16 bit,\"   -otexan -zp8 -5r\",A. N. Other,Leeds,x@y.z" +
      std::string(43, ',') + "O.K.,160010,36.06,27730,15.78\r\n";
  EXPECT_SAME_TEXT(expected, results::makeCsvFormatter()->render(threePrograms()));
}

using testcsv::readCsvRow;

TEST(BenchresultsCsv, QuotesAnswersSoThatTheyReadBackUnchanged) {
  struct Case {
    const char* answer;
    const char* field;
  };
  // A comma, a quote or a blank at the front brings quotes, an inner quote is doubled, and an
  // empty answer stays an empty cell. Percent signs, semicolons, bars and apostrophes do not bring
  // quotes.
  const Case cases[] = {
      {"Compaq", "Compaq"},
      {"Dell, Inc.", "\"Dell, Inc.\""},
      {"the \"fast\" one", "\"the \"\"fast\"\" one\""},
      {"100% %s %n", "100% %s %n"},
      {" ", "\" \""},
      {"  leading", "\"  leading\""},
      {"a;b|c'd", "a;b|c'd"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    Record r = parse("Whets.txt", fixtures::kWhetcal)[0];
    r.pcModel = c.answer;
    std::string csv = results::makeCsvFormatter()->render({r});
    std::string row = csv.substr(csv.find("\r\n") + 2);
    // ASSERT, because the next line cuts two bytes off on the strength of it. readCsvRow takes a
    // row without its line end and would add CR and LF to the last cell.
    ASSERT_EQ(row.substr(row.size() - 2), "\r\n");
    row.erase(row.size() - 2);
    // The cell is delimited by the CPU that follows it, since the answer may itself hold commas.
    EXPECT_EQ(row.substr(0, row.find(",Pentium Pro")), std::string("Whets.txt,1,whetcal,3,2026,") + c.field);
    std::vector<std::string> cells = readCsvRow(row);
    ASSERT_EQ(cells.size(), 63u);
    EXPECT_EQ(cells[5], c.answer);
  }
}

// Answers that a spreadsheet would run as formulas get a leading ', in the
// answer columns only; --raw (OutputOptions::raw) keeps the bytes as filed.
TEST(BenchresultsCsv, GuardsAnswersAgainstFormulas) {
  struct Case {
    std::string answer;
    std::string guarded;
    std::string raw;
  };
  // The apostrophe goes in front of =, +, -, @, tab and CR when they come first; a=b is left
  // alone. It also changes the quoting: a tab at the front is quoted when raw and no longer once
  // the apostrophe precedes it, while a CR is quoted in both. The length 4 keeps the NUL inside
  // the string, which a plain literal would cut there.
  const Case cases[] = {
      {"=HYPERLINK(\"http://evil\",\"x\")", "\"'=HYPERLINK(\"\"http://evil\"\",\"\"x\"\")\"",
       "\"=HYPERLINK(\"\"http://evil\"\",\"\"x\"\")\""},
      {"+1", "'+1", "+1"},
      {"-5", "'-5", "-5"},
      {"@SUM(A1)", "'@SUM(A1)", "@SUM(A1)"},
      {"\tx", "'\tx", "\"\tx\""},
      {"\rx", "\"'\rx\"", "\"\rx\""},
      {"a=b", "a=b", "a=b"},
      {std::string("N\0UL", 4), "NUL", "NUL"},  // never a NUL in the CSV
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    Record r = parse("Whets.txt", fixtures::kWhetcal)[0];
    r.cpu = c.answer;
    for (bool raw : {false, true}) {
      results::OutputOptions options;
      options.raw = raw;
      std::string csv = results::makeCsvFormatter(options)->render({r});
      std::string row = csv.substr(csv.find("\r\n") + 2);
      // The cell starts after the quoted PC model, whose end 100%", is 6 characters long, and runs
      // to the clock answer 200. Splitting at commas would cut the HYPERLINK case in two.
      std::string cells = row.substr(row.find("100%\",") + 6);
      EXPECT_EQ(cells.substr(0, cells.find(",200,")), raw ? c.raw : c.guarded);
      // The program's own texts are filed as they are.
      EXPECT_NE(row.find(",Watcom C/C++ 10.5 16 bit,-otexan -zp4 -om -fp5 -5r,"), std::string::npos);
    }
  }
}

// Hostile answers: on a terminal no output sends a control character, an
// invalid byte or a bidirectional override; into a file CSV and JSON keep
// the data (JSON escaped, CSV as filed).
TEST(BenchresultsOutputs, SendNoControlCharacterToATerminal) {
  Record r = parse("Whets.txt", fixtures::kWhetcal)[0];
  r.pcModel = "\x1b]0;owned\x07 PC";
  // The literals are split because a hex escape takes in as many hex digits as follow: \xAE
  // directly before CPU would read the C as a digit, and \x9B before 2J the 2.
  r.cpu = "\xE2\x80\xAE" "CPU\xC2\x9B" "2J";  // U+202E, then a C1 CSI
  r.from = "bad \x81 byte\x7f";
  using Make = std::function<std::unique_ptr<results::Formatter>(const results::OutputOptions&)>;
  // compare is wrapped in a lambda because it takes an options struct of its own, with the output
  // options as one member; the others take OutputOptions directly.
  const std::pair<const char*, Make> formats[] = {
      {"list", results::makeListFormatter},
      {"csv", results::makeCsvFormatter},
      {"json", results::makeJsonFormatter},
      {"compare", [](const results::OutputOptions& o) {
         return results::makeCompareFormatter({results::CompareFormat::Csv, "", o});
       }},
  };
  for (const auto& [name, make] : formats) {
    SCOPED_TRACE(name);
    results::OutputOptions terminal;
    terminal.terminal = true;
    std::string shown = make(terminal)->render({r});
    for (std::size_t i = 0; i < shown.size(); ++i) {
      // Through unsigned char, as a signed char would make a byte such as 0x81 negative and count
      // it as below 0x20. CR and LF pass because they end rows.
      unsigned char c = static_cast<unsigned char>(shown[i]);
      ASSERT_FALSE(c < 0x20 && c != '\n' && c != '\r') << "control byte " << int(c) << " at " << i;
      ASSERT_NE(c, 0x7F);
      ASSERT_NE(shown.substr(i, 3), "\xE2\x80\xAE");
      ASSERT_NE(shown.substr(i, 2), "\xC2\x9B");
      ASSERT_NE(c, 0x81);
    }
  }
  std::string csv = results::makeCsvFormatter()->render({r});
  EXPECT_NE(csv.find("\x1b]0;owned\x07 PC,\xE2\x80\xAE" "CPU\xC2\x9B" "2J,"), std::string::npos);
  std::string json = results::makeJsonFormatter()->render({r});
  Json record = Json::parse(json).at("records")[0];
  EXPECT_EQ(record.at("pc_model"), r.pcModel);
  EXPECT_EQ(record.at("cpu"), r.cpu);
  results::OutputOptions terminal;
  terminal.terminal = true;
  Json onTerminal = Json::parse(results::makeJsonFormatter(terminal)->render({r})).at("records")[0];
  EXPECT_EQ(onTerminal.at("cpu"), r.cpu);  // the same value, escaped
}

// A locale with a decimal comma, built for this test from the system's
// locale sources; empty when that is not possible here.
std::string commaLocale() {
  // The static runs the build once per process and keeps its outcome, an empty name included.
  // LOCPATH is set before the name is returned because setlocale looks there for the locale; it
  // stays set for the rest of the process.
  static std::string name = [] {
    std::string dir = testsupport::makeTempDir("benchresults-locale-");
    std::string command = "localedef -i de_DE -f UTF-8 " + dir + "/de_DE.UTF-8 >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return std::string();
    setenv("LOCPATH", dir.c_str(), 1);
    return std::string("de_DE.UTF-8");
  }();
  return name;
}

// Renders the same records under the starting locale and under one with a decimal comma, and
// expects equal bytes. The order matters: render, switch, render again, put the locale back, and
// then judge the probe.
TEST(BenchresultsOutputs, WriteADecimalPointWhateverTheLocale) {
  std::vector<Record> records = threePrograms();
  using Make = std::function<std::unique_ptr<results::Formatter>()>;
  const Make formats[] = {
      [] { return results::makeCsvFormatter(); },
      [] { return results::makeJsonFormatter(); },
      [] { return results::makeListFormatter(); },
      [] { return results::makeChartFormatter({}); },
      [] { return results::makeCompareFormatter({results::CompareFormat::Csv, "", {}}); },
  };
  std::vector<std::string> inC;
  for (const Make& make : formats) inC.push_back(make()->render(records));

  std::string locale = commaLocale();
#ifdef __SANITIZE_ADDRESS__
  // The C library keeps the LOCPATH list it builds for setlocale for good.
  __lsan_disable();
#endif
  // setlocale is for C functions such as printf, the global std::locale for streams made
  // afterwards. The std::locale constructor throws on an unknown name, so it runs after setlocale
  // has accepted it.
  bool set = !locale.empty() && std::setlocale(LC_ALL, locale.c_str());
  if (set) std::locale::global(std::locale(locale.c_str()));
#ifdef __SANITIZE_ADDRESS__
  __lsan_enable();
#endif
  if (!set) GTEST_SKIP() << "no locale with a decimal comma can be made here";
  char probe[16];
  // Taken while the comma locale is in force and checked after it is gone. Without it the
  // comparison would pass just as well under a locale that writes 1.5.
  std::snprintf(probe, sizeof probe, "%.1f", 1.5);
  for (std::size_t k = 0; k < inC.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(formats[k]()->render(records), inC[k]);
  }
  // The locale belongs to the whole process, so tests that run after this one would inherit the
  // comma.
  std::locale::global(std::locale::classic());
  std::setlocale(LC_ALL, "C");
  EXPECT_STREQ(probe, "1,5");  // the locale did have a decimal comma
  EXPECT_NE(inC[0].find(",78.873,3.550,"), std::string::npos);
}

// A number field: the value, and the digits as filed beside it.
void expectNumber(const Json& object, const std::string& key, const results::Number& n) {
  // Three cases: an absent number gives null for both members; one that is not finite gives a null
  // value, as JSON has no such number, and keeps its text; a finite one gives both.
  SCOPED_TRACE(key);
  const Json& j = object.at(key);
  const Json& text = object.at(key + "_text");
  if (!n.present) {
    EXPECT_TRUE(j.is_null());
    EXPECT_TRUE(text.is_null());
    return;
  }
  EXPECT_EQ(text, n.text);
  if (!n.finite()) {
    EXPECT_TRUE(j.is_null());
    return;
  }
  ASSERT_TRUE(j.is_number());
  EXPECT_EQ(j.get<double>(), n.value);
}

TEST(BenchresultsJson, ReadsBackFieldForField) {
  std::string whetform = fixtures::kWhetform;
  // Eight characters become eight, so the columns stay in place. The first match is the N3 row.
  // This edit has to come first: the ten-character search below would match the N3 row too, and
  // reaches the spreadsheet row because N3 no longer holds the number.
  whetform.replace(whetform.find("   5.432"), 8, "********");  // a rate not known
  whetform.replace(whetform.find("     5.432"), 10, "**********");
  std::vector<Record> records = parse("Whets.txt", fixtures::kWhetcal + whetform);
  std::vector<Record> dhry = parse("Dhry.txt", fixtures::kDhry);
  records.insert(records.end(), dhry.begin(), dhry.end());
  records[0].runBy = "Ren\xC3\xA9 \x01 \"tab\t\"";  // UTF-8, a control character, quotes
  // Set by hand after parsing: an infinite value with a text beside it, the case in which the JSON
  // value is null and the text stays.
  records[1].mwips.text = "inf";
  records[1].mwips.value = HUGE_VAL;
  records[2].clockMhz = "90 (turbo)";

  Json document = Json::parse(results::makeJsonFormatter()->render(records));
  EXPECT_EQ(document.at("schema"), results::kJsonSchema);
  const Json& list = document.at("records");
  ASSERT_EQ(list.size(), records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(i);
    const Record& r = records[i];
    const Json& j = list[i];
    EXPECT_EQ(j.at("file"), r.file);
    EXPECT_EQ(j.at("line"), r.line);
    EXPECT_EQ(j.at("program"), results::programName(r.program));
    EXPECT_EQ(j.at("month"), r.month);
    EXPECT_EQ(j.at("year"), r.year);
    EXPECT_EQ(j.at("pc_model"), r.pcModel);
    EXPECT_EQ(j.at("cpu"), r.cpu);
    EXPECT_EQ(j.at("clock_mhz_text"), r.clockMhz);
    EXPECT_EQ(j.at("cache"), r.cache);
    EXPECT_EQ(j.at("hw_options"), r.hwOptions);
    EXPECT_EQ(j.at("os_dos"), r.osDos);
    EXPECT_EQ(j.at("compiler"), r.compiler);
    EXPECT_EQ(j.at("options"), r.options);
    EXPECT_EQ(j.at("run_by"), r.runBy);
    EXPECT_EQ(j.at("from"), r.from);
    EXPECT_EQ(j.at("email"), r.email);
    if (r.isWhetstone()) {
      // 17 members common to both kinds, mwips and seconds with a text each, and modules: 17 + 4 +
      // 1 = 22. A Dhrystone record has check, check_value and three numbers with their texts
      // instead: 17 + 2 + 6 = 25.
      EXPECT_EQ(j.size(), 22u);
      expectNumber(j, "mwips", r.mwips);
      expectNumber(j, "seconds", r.seconds);
      ASSERT_EQ(j.at("modules").size(), 8u);
      for (int k = 0; k < 8; ++k) {
        const Json& m = j.at("modules")[k];
        EXPECT_EQ(m.at("label"), r.modules[k].label);
        expectNumber(m, "result", r.modules[k].result);
        expectNumber(m, r.modules[k].ratedInMflops ? "mflops" : "mops", r.modules[k].rate);
        EXPECT_TRUE(m.at(r.modules[k].ratedInMflops ? "mops" : "mflops").is_null());
        expectNumber(m, "seconds", r.modules[k].seconds);
      }
    } else {
      EXPECT_EQ(j.size(), 25u);
      EXPECT_EQ(j.at("check"), "O.K.");
      EXPECT_EQ(j.at("check_value"), r.checkValue);
      expectNumber(j, "microseconds", r.microseconds);
      expectNumber(j, "dhrystones_per_second", r.dhrystonesPerSecond);
      expectNumber(j, "vax_mips", r.vaxMips);
    }
  }
  // The clock answer is a number when it is one.
  EXPECT_EQ(list[0].at("clock_mhz"), 200);
  EXPECT_EQ(list[1].at("clock_mhz"), 90);
  // "90 (turbo)" is not a plain number, so the value is null although the text starts with one.
  EXPECT_TRUE(list[2].at("clock_mhz").is_null());
  EXPECT_TRUE(list[1].at("modules")[2].at("mops").is_null());
  EXPECT_TRUE(list[1].at("mwips").is_null());
  EXPECT_EQ(list[1].at("mwips_text"), "inf");
}

// The export is written as it goes; each line is the record's own JSON
// as the tree of values dumps it, also when values change between null
// and text.
TEST(BenchresultsJson, ExportsEachRecordAsItsOwnJson) {
  std::string unknown = fixtures::kWhetform;
  unknown.replace(unknown.find("   5.432"), 8, "********");
  unknown.replace(unknown.find("     5.432"), 10, "**********");
  std::vector<Record> records =
      parse("Whets.txt", fixtures::kWhetcal + unknown + fixtures::kWhetcalNoQuestions + fixtures::kWhetform);
  std::vector<Record> dhry = parse("Dhry.txt", fixtures::kDhry + fixtures::kDhry);
  // Makes the order whetcal, whetform with an unknown rate, dhry, dhry, whetcal without answers,
  // whetform. Values thus change between null and text from record to record, and records[3], the
  // second dhry, gets a clock answer that is not a number while the one before it has 90.
  records.insert(records.begin() + 2, dhry.begin(), dhry.end());
  records[3].clockMhz = "fast";
  std::string text = results::makeJsonFormatter()->render(records);
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(text.substr(at, end - at));
  // One line opens the document and one closes it, which is why record k stands on lines[k + 1].
  ASSERT_EQ(lines.size(), records.size() + 2);
  for (std::size_t k = 0; k < records.size(); ++k) {
    SCOPED_TRACE(k);
    std::string own = results::recordJson(records[k]).dump();
    EXPECT_EQ(lines[k + 1], own + (k + 1 < records.size() ? "," : ""));
  }
}

// The streaming writer gives the bytes of nlohmann-json's dump, on one
// line and indented, for the values where the two could differ: escapes,
// bytes that are not UTF-8, and doubles of every size.
TEST(BenchresultsJson, TheStreamWritesTheBytesOfTheTree) {
  // The fourth text has an explicit length because it holds a NUL: 13 bytes, the twelve written
  // and the literal's closing NUL. The texts after it mix valid UTF-8 with a stray byte, a
  // sequence cut short, a surrogate, an overlong form and a code point beyond the last one.
  const std::string strings[] = {"",
                                 "plain",
                                 "quote \" and \\ backslash",
                                 std::string("\b\f\n\r\t\x01\x1f\x7f\0end", 13),
                                 "M\x81nchen",
                                 "\xC3\xA9t\xC3\xA9 \xE2\x80\xAE",
                                 "cut \xE2\x82",
                                 "\xED\xA0\x80 surrogate, \xC0\xAF overlong, \xF4\x90\x80\x80"};
  const double doubles[] = {0.0,       -0.0,         1.0,     100.0,  0.1,
                            78.873,    -99.999,      1e-5,    1e-4,   123456789012345678.0,
                            1e15,      1e16,         1e21,    5e-324, 1.7976931348623157e308,
                            2.0 / 3.0, std::nan(""), HUGE_VAL};
  using Ordered = nlohmann::ordered_json;
  // ordered_json keeps the keys in the order they are added, where the plain type sorts them. The
  // writer calls below therefore have to follow the same order.
  Ordered tree = Ordered::object();
  Ordered list = Ordered::array();
  for (const std::string& t : strings) list.push_back(t);
  for (double d : doubles) list.push_back(d);
  tree["values"] = list;
  // 9007199254740993 is 2 to the 53rd plus 1, which a double cannot hold, so a detour through
  // double would show. The smallest long long is written as a subtraction because its digits alone
  // do not fit the type.
  tree["integers"] = {0, -1, 9007199254740993LL, -9223372036854775807LL - 1};
  tree["empty"] = Ordered::array();
  tree["none"] = nullptr;
  tree["yes"] = true;
  for (int indent : {0, 2}) {
    std::string out;
    results::JsonWriter w(out, indent);
    w.startObject();
    w.key("values");
    w.startArray();
    for (const std::string& t : strings) w.string(t);
    for (double d : doubles) w.number(d);
    w.endArray();
    w.key("integers");
    w.startArray();
    for (long long n : {0LL, -1LL, 9007199254740993LL, -9223372036854775807LL - 1}) w.number(n);
    w.endArray();
    w.key("empty");
    w.startArray();
    w.endArray();
    w.key("none");
    w.null();
    w.key("yes");
    w.boolean(true);
    w.endObject();
    // dump() takes -1 for one line, since 0 would still break lines, so the writer's 0 is
    // translated. With its default handler dump() throws on bytes that are not UTF-8; replace puts
    // U+FFFD there, as the writer is expected to do.
    EXPECT_EQ(out, tree.dump(indent ? indent : -1, ' ', false, Ordered::error_handler_t::replace));
  }
}

TEST(BenchresultsJson, StaysValidWithAnswersInADosCodePage) {
  Record r = parse("Whets.txt", fixtures::kWhetcal)[0];
  r.from = "M\x81nchen";  // u-umlaut in code page 437
  std::string text = results::makeJsonFormatter()->render({r});
  Json document = Json::parse(text);
  EXPECT_EQ(document.at("records")[0].at("from"), "M\xEF\xBF\xBDnchen");
}

TEST(BenchresultsList, AlignsOneRowPerRecord) {
  std::vector<Record> records = threePrograms();
  std::vector<Record> more = parse("Whets.txt", fixtures::kWhetcalNoQuestions);
  // The escape byte is expected as a question mark and the text cut to 28 characters, the last
  // three of them dots.
  more[0].cpu = "Intel\x1b[31m Pentium with a very long description";
  records.insert(records.end(), more.begin(), more.end());
  std::string expected =
      "File:line     Program   Month    PC model               CPU                           "
      "Clock MHz  Rating\n"
      "Whets.txt:1   whetcal   3/2026   Dell, \"Optiplex\" 100%  Pentium Pro                   "
      "200        78.873  MWIPS\n"
      "Whets.txt:33  whetform  3/2026   Zeos, \"Pantera\" 90%    Pentium P5                    "
      "90         45.678  MWIPS     inconsistent\n"
      "Dhry.txt:1    dhry      3/1997   Gateway 2000, \"P5-90\"  Pentium                       "
      "90          15.78  VAX MIPS\n"
      "Whets.txt:1   whetcal   12/1999                         Intel?[31m Pentium with a...  "
      "           78.873  MWIPS\n";
  EXPECT_SAME_TEXT(expected, results::makeListFormatter()->render(records));
}

// A long file name is cut at its start: its end and the line number stay.
TEST(BenchresultsList, KeepsTheEndOfALongFileName) {
  // The name and its :1 take 51 characters and come out as 40: three dots and the last 37.
  std::vector<Record> records = parse("results/server-room-a/rack-4/machine-17/Whets.txt", fixtures::kWhetcal);
  std::string list = results::makeListFormatter()->render(records);
  std::string row = list.substr(list.find('\n') + 1);
  EXPECT_EQ(row.substr(0, row.find(' ')), "...-room-a/rack-4/machine-17/Whets.txt:1");
}

// Matches `pattern` at `p` of `text`: "*" stands for any characters, "{}"
// for any characters that are captured; neither crosses a line end.
bool matchHere(const std::string& text, std::size_t p, const std::string& pattern, std::size_t q,
               std::string& captured, std::size_t& end) {
  if (q == pattern.size()) {
    end = p;
    return true;
  }
  bool capture = pattern.compare(q, 2, "{}") == 0;
  if (capture || pattern[q] == '*') {
    std::size_t next = q + (capture ? 2 : 1);
    // Tries the shortest stretch first, from none at all, so a capture ends at the first place
    // where the rest of the pattern fits. The stretch can end at a newline but not take it in.
    for (std::size_t k = p; k <= text.size() && (k == p || text[k - 1] != '\n'); ++k) {
      if (matchHere(text, k, pattern, next, captured, end)) {
        // Set on the way back from the recursion, so with more than one {} in a pattern the first
        // would be the one left.
        if (capture) captured = text.substr(p, k - p);
        return true;
      }
    }
    return false;
  }
  return p < text.size() && text[p] == pattern[q] &&
         matchHere(text, p + 1, pattern, q + 1, captured, end);
}

// What "{}" stands for in every match of the pattern, in order.
std::vector<std::string> matches(const std::string& text, const std::string& pattern) {
  std::vector<std::string> found;
  // Goes on from the end of a match, so matches do not overlap, and one character further where
  // there is none. The pattern needs at least one literal character: a match of length zero would
  // leave p where it is.
  for (std::size_t p = 0; p < text.size();) {
    std::string captured;
    std::size_t end = 0;
    if (matchHere(text, p, pattern, 0, captured, end)) {
      found.push_back(captured);
      p = end;
    } else {
      ++p;
    }
  }
  return found;
}

TEST(BenchresultsChart, DrawsBarsToScaleAndTheModuleProfileAgainstTheFastest) {
  // A bar's width is the rating over the end of its scale, times 262, to one decimal: 78.873 / 80
  // * 262 = 258.3, 45.678 / 50 * 262 = 239.4, 15.78 / 20 * 262 = 206.7. The 16 cells of 100 are
  // the eight modules of the two Whetstone records; dhry has no modules.
  std::string svg = results::makeChartFormatter({})->render(threePrograms());
  EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
  // A section per program, each on its own scale in 262 pixels: whetcal's
  // MWIPS 78.873 on 0 to 80, whetform's 45.678 on 0 to 50, VAX MIPS 15.78
  // on 0 to 20.
  EXPECT_EQ(matches(svg, "<rect x=\"430\" y=\"*\" width=\"{}\" height=\"13\""),
            (std::vector<std::string>{"258.3", "239.4", "206.7"}));
  EXPECT_EQ(matches(svg, "font-size=\"10\" fill=\"#555\" text-anchor=\"middle\">{}</text>"),
            (std::vector<std::string>{"0", "20", "40", "60", "80",        // whetcal
                                      "0", "10", "20", "30", "40", "50",  // whetform
                                      "0", "5", "10", "15", "20"}));      // dhry
  EXPECT_NE(svg.find(">whetcal, Whetstone single precision: MWIPS<"), std::string::npos);
  EXPECT_NE(svg.find(">whetform, Whetstone single precision: MWIPS<"), std::string::npos);
  EXPECT_NE(svg.find(">dhry, Dhrystone 1.1: VAX MIPS<"), std::string::npos);
  // Cells: each record is the fastest of its program in every module.
  EXPECT_EQ(matches(svg, "text-anchor=\"middle\"*>{}</text></g>"), std::vector<std::string>(16, "100"));
  EXPECT_EQ(matches(svg, "font-size=\"12\" clip-path=\"url(#labels*)\">{}</text>"),
            (std::vector<std::string>{"Dell, &quot;Optiplex&quot; 100% \xC2\xB7 Pentium Pro \xC2\xB7 200 MHz",
                                      "Zeos, &quot;Pantera&quot; 90% \xC2\xB7 Pentium P5 \xC2\xB7 90 MHz",
                                      "Gateway 2000, &quot;P5-90&quot; \xC2\xB7 Pentium \xC2\xB7 90 MHz"}));
  // Each program's section clips its labels with a clip of its own: one id
  // for two sections clipped the second one's labels away.
  EXPECT_EQ(matches(svg, "<clipPath id=\"{}\">"),
            (std::vector<std::string>{"labels-whetcal", "labels-whetform", "labels-dhry"}));
}

TEST(BenchresultsChart, OrdersRowsFastestFirstOrAsReadEachProgramInItsSection) {
  std::vector<Record> records =
      parse("Whets.txt", fixtures::kWhetform + fixtures::kWhetcalNoQuestions + fixtures::kWhetcal);
  records[1].mwips.value = 50;
  records[1].mwips.text = "50.000";
  std::string pattern2 = "font-size=\"11\">{}</text>";
  // whetform is read first and still comes last: the sections keep the order of the programs, and
  // sorting acts inside a section.
  EXPECT_EQ(matches(results::makeChartFormatter({})->render(records), pattern2),
            (std::vector<std::string>{"78.873", "50.000", "45.678"}));
  results::ChartOptions asRead;
  asRead.sort = results::SortKey::File;
  EXPECT_EQ(matches(results::makeChartFormatter(asRead)->render(records), pattern2),
            (std::vector<std::string>{"50.000", "78.873", "45.678"}));
}

// The tooltip of a row: one line per detail, each made safe on its own.
TEST(BenchresultsChart, KeepsTheLineBreaksOfItsTooltips) {
  Record r = parse("Whets.txt", fixtures::kWhetcal)[0];
  r.cpu = "P\x1b[2J";
  // The escape byte becomes U+FFFD while the newlines between the details stay; cleaning the
  // joined text in one go would replace those too.
  std::string svg = results::makeChartFormatter({})->render({r});
  EXPECT_NE(svg.find("<title>Whets.txt:1 whetcal 3/2026\nPC model: Dell, &quot;Optiplex&quot; 100%\n"
                     "CPU: P\xEF\xBF\xBD[2J\nClock MHz: 200\n78.873 MWIPS</title>"),
            std::string::npos);
}

// With more records than --top, the fastest are drawn, in the chosen
// order, and what is left out is said.
TEST(BenchresultsChart, DrawsTheFastestRowsAndSaysHowManyAreLeftOut) {
  std::vector<Record> records = parse("Whets.txt", fixtures::kWhetform + fixtures::kWhetcal +
                                                       fixtures::kWhetcalNoQuestions);
  records[2].mwips.value = 50;
  records[2].mwips.text = "50.000";
  std::vector<Record> dhry = parse("Dhry.txt", fixtures::kDhry);
  records.insert(records.end(), dhry.begin(), dhry.end());
  results::ChartOptions options;
  // top counts per program, so of the four records one is left out: the 50 of whetcal.
  options.top = 1;
  options.sort = results::SortKey::File;
  // Kept in a variable because notes() is asked of the formatter that has rendered; the note tells
  // of that rendering.
  auto chart = results::makeChartFormatter(options);
  std::string svg = chart->render(records);
  EXPECT_EQ(matches(svg, "font-size=\"11\">{}</text>"),
            (std::vector<std::string>{"78.873", "45.678", "15.78"}));
  EXPECT_NE(svg.find(">the 1 fastest of each program shown, 1 left out; 4 records from Whets.txt, Dhry.txt</text>"),
            std::string::npos);
  EXPECT_EQ(chart->notes(), (std::vector<std::string>{
                                "the chart shows the 1 fastest records of each program; 1 record is left "
                                "out (--top sets how many are shown)"}));
}

TEST(BenchresultsChart, EscapesAnswersAndKeepsTheDocumentValid) {
  Record r = parse("Whets.txt", fixtures::kWhetcal)[0];
  r.pcModel = "<b>Tom & \"Jerry's\"</b>";
  r.cpu = "bad\x1b\x81\x7f bytes";
  results::ChartOptions options;
  options.title = "Lab <3";
  std::string svg = results::makeChartFormatter(options)->render({r});
  EXPECT_NE(svg.find("&lt;b&gt;Tom &amp; &quot;Jerry&apos;s&quot;&lt;/b&gt;"), std::string::npos);
  EXPECT_EQ(svg.find("<b>"), std::string::npos);
  EXPECT_NE(svg.find("bad\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD bytes"), std::string::npos);
  EXPECT_NE(svg.find("<title>Lab &lt;3</title>"), std::string::npos);
  for (char c : svg) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);
}

TEST(BenchresultsChart, WrapsTheSvgInAPageAndSaysWhenThereIsNothingToShow) {
  results::ChartOptions html;
  html.html = true;
  std::string page = results::makeChartFormatter(html)->render({});
  EXPECT_EQ(page.rfind("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">", 0), 0u);
  // An XML declaration belongs at the start of an XML document and has no place inside an HTML
  // page, so the SVG comes without it here.
  EXPECT_EQ(page.find("<?xml"), std::string::npos);
  EXPECT_NE(page.find("<svg xmlns="), std::string::npos);
  EXPECT_NE(page.find("No records were read."), std::string::npos);
  EXPECT_EQ(page.substr(page.size() - 16), "</body>\n</html>\n");
}

// The chart of 1, 10 and 200 records is a valid SVG that librsvg renders.
TEST(BenchresultsChart, RendersWithOneToTwoHundredRecords) {
  if (std::system("command -v rsvg-convert >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "rsvg-convert (librsvg2-bin) is not installed";
  std::string dir = testsupport::makeTempDir("benchresults-chart-");
  for (int count : {1, 10, 200}) {
    SCOPED_TRACE(count);
    std::string text;
    for (int k = 0; k < count; ++k) {
      // whetcal, whetform and dhry in turn, for k % 3 = 0, 1, 2. A count of 1 gives whetcal alone,
      // 10 gives 4, 3 and 3, and 200 gives 67, 67 and 66.
      std::string record = k % 3 == 2 ? fixtures::kDhry : k % 3 ? fixtures::kWhetform : fixtures::kWhetcal;
      // The first "Pentium" is in the CPU answer of all three fixtures, so the number goes there
      // and makes the labels differ.
      std::size_t at = record.find("Pentium");
      record.insert(at, "No. " + std::to_string(k) + " ");
      text += record;
    }
    std::vector<Record> records = parse("Mixed.txt", text);
    ASSERT_EQ(records.size(), std::size_t(count));
    std::string svg = results::makeChartFormatter({})->render(records);
    std::string path = dir + "/chart" + std::to_string(count);
    std::FILE* file = std::fopen((path + ".svg").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(svg.data(), 1, svg.size(), file);
    // Closed before the converter runs, since written bytes may still sit in the stream's buffer.
    std::fclose(file);
    std::string command = "rsvg-convert -o " + path + ".png " + path + ".svg";
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_GT(testsupport::readFile(path + ".png").size(), 1000u);
  }
  testsupport::removeTree(dir);
}

}  // namespace
