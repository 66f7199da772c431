// SPDX-License-Identifier: MIT
// The parser against records written out from the programs' layouts: as
// filed (CR LF or LF), edited by hand, mixed in one file, and broken.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "results/parser.h"
#include "tests/benchresults/expect_record.h"
#include "tests/benchresults/fixtures.h"
#include "tests/support/text_compare.h"

using results::parseText;
using results::ParseOutcome;
using results::Program;
using fixtures::replaceOnce;
using testsupport::crlf;

namespace {

std::string problems(const ParseOutcome& outcome) {
  std::string all;
  for (const auto& p : outcome.problems) all += p.file + ":" + std::to_string(p.line) + ": " + p.message + "\n";
  return all;
}

TEST(BenchresultsParser, ReadsEachProgramsRecordFieldForFieldWithEitherLineEnd) {
  struct Case {
    const char* name;
    const std::string& text;
    std::function<void(const results::Record&)> check;
  };
  const Case cases[] = {{"whetcal", fixtures::kWhetcal, expect::whetcal},
                        {"whetform", fixtures::kWhetform, expect::whetform},
                        {"dhry", fixtures::kDhry, expect::dhry}};
  for (const Case& c : cases) {
    for (bool crLf : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (crLf ? " CR LF" : " LF"));
      ParseOutcome outcome = parseText("Results.txt", crLf ? crlf(c.text) : c.text);
      EXPECT_EQ(problems(outcome), "");
      ASSERT_EQ(outcome.records.size(), 1u);
      EXPECT_EQ(outcome.records[0].file, "Results.txt");
      EXPECT_EQ(outcome.records[0].line, 1);
      c.check(outcome.records[0]);
    }
  }
}

TEST(BenchresultsParser, KeepsTheAnswersOfARunWithoutQuestionsAsFiled) {
  ParseOutcome outcome = parseText("Whets.txt", crlf(fixtures::kWhetcalNoQuestions));
  ASSERT_EQ(outcome.records.size(), 1u);
  const auto& r = outcome.records[0];
  EXPECT_EQ(r.month, 12);
  EXPECT_EQ(r.year, 1999);
  expect::details(r, {"", "", "", "", "", "", "Watcom C/C++ 10.5 16 bit", "-otexan -zp4 -om -fp5 -5r",
                      "", "", " "});
}

// One file as somebody may have left it: saved by an editor with a BOM,
// a record whose ruler was deleted, blank lines between and inside
// records, answers retyped with other spacing, trailing blanks trimmed,
// records of all three programs, no line end after the last line.
TEST(BenchresultsParser, ReadsAHandEditedFileWithAllThreePrograms) {
  std::string edited = replaceOnce(fixtures::kWhetcal, "PC model          Dell, \"Optiplex\" 100%",
                                   "PC model  Compaq Presario, 50% off");
  edited = replaceOnce(edited, "Cache             256 KB\n", "Cache             512 KB\n\n\n");
  std::string whetformTrimmed = replaceOnce(fixtures::kWhetform,
                                            "Cache size        256K                                  ",
                                            "Cache size        256K");
  whetformTrimmed = replaceOnce(whetformTrimmed,
                                "Chipset/options                                         ",
                                "Chipset/options");
  std::string withoutRuler = fixtures::kDhry.substr(fixtures::kDhry.find('\n') + 1);
  std::string last = fixtures::kWhetcalNoQuestions;
  last.erase(last.size() - 2);  // the closing empty line and the last line end
  std::string file = "\xEF\xBB\xBF" + crlf(edited) + "\r\n\r\n" + crlf(whetformTrimmed) +
                     crlf(withoutRuler) + "\n" + crlf(last);

  ParseOutcome outcome = parseText("Whets.txt", file);
  EXPECT_EQ(problems(outcome), "");
  ASSERT_EQ(outcome.records.size(), 4u);
  const auto& r = outcome.records;
  EXPECT_EQ(r[0].program, Program::Whetcal);
  EXPECT_EQ(r[0].line, 1);
  EXPECT_EQ(r[0].pcModel, "Compaq Presario, 50% off");
  EXPECT_EQ(r[0].cache, "512 KB");
  EXPECT_EQ(r[0].cpu, "Pentium Pro");
  expect::modules(r[0], expect::kWhetcalModules);
  EXPECT_EQ(r[1].line, 37);
  expect::whetform(r[1]);
  EXPECT_EQ(r[2].line, 69);
  expect::dhry(r[2]);
  EXPECT_EQ(r[3].line, 91);
  EXPECT_EQ(r[3].email, " ");
  EXPECT_EQ(r[3].mwips.text, "78.873");
}

// whetform writes a rate of 100000 or more as asterisks in its module
// table and in full in the spreadsheet line, where a value that fills
// its ten columns touches its neighbour.
TEST(BenchresultsParser, TakesARateTooWideForTheModuleTableFromTheSpreadsheetLine) {
  std::string text = replaceOnce(fixtures::kWhetform,
                                 "N3 if then else         1.00000000000000000                   5.432",
                                 "N3 if then else         1.00000000000000000               *********");
  text = replaceOnce(text, "    17.640     5.432    10.349\n", "    17.640123456.789    10.349\n");
  ParseOutcome outcome = parseText("Whets.txt", text);
  EXPECT_EQ(problems(outcome), "");
  ASSERT_EQ(outcome.records.size(), 1u);
  const auto& n3 = outcome.records[0].modules[2];
  EXPECT_FALSE(n3.ratedInMflops);
  expect::number(n3.rate, {"123456.789", 123456.789}, "N3 rate");
  expect::number(outcome.records[0].modules[3].rate, {"17.640", 17.64}, "N4 rate");

  // Asterisks in both places: the rate is not known.
  text = replaceOnce(text, "123456.789", "**********");
  outcome = parseText("Whets.txt", text);
  EXPECT_EQ(problems(outcome), "");
  ASSERT_EQ(outcome.records.size(), 1u);
  expect::number(outcome.records[0].modules[2].rate, {nullptr, 0}, "N3 rate");
}

TEST(BenchresultsParser, ReadsAWrongDhrystoneCheck) {
  std::string text =
      replaceOnce(fixtures::kDhry, "Array2Glob8/7: O.K.      160010", "Array2Glob8/7: WRONG         -5");
  ParseOutcome outcome = parseText("Dhry.txt", text);
  ASSERT_EQ(outcome.records.size(), 1u);
  EXPECT_FALSE(outcome.records[0].checkOk);
  EXPECT_EQ(outcome.records[0].checkValue, -5);
}

// What cannot be read is reported with its line and skipped; the records
// around it are still read.
TEST(BenchresultsParser, ReportsAndSkipsWhatIsNotARecord) {
  const std::string& w = fixtures::kWhetcal;
  const std::string cutAfterN4 = w.substr(0, w.find("N5 sin"));
  struct Case {
    const char* name;
    std::string text;
    std::size_t records;
    std::string problems;
  };
  const Case cases[] = {
      {"empty file", "", 0, ""},
      {"blank lines only", "\r\n  \r\n\t\n\x1a", 0, ""},
      {"record cut short by the end of the file", w + cutAfterN4, 1,
       "f:33: skipped the whetcal record of line 33: the input ends before its N5 module line\n"},
      {"record cut short by the next record", cutAfterN4 + fixtures::kDhry, 1,
       "f:23: skipped the whetcal record of line 1: the next record starts where its N5 module "
       "line belongs (the record is incomplete)\n"},
      {"changed number", replaceOnce(w, "10.752 ", "10,752 ") + fixtures::kDhry, 1,
       "f:19: skipped the whetcal record of line 1: the N1 module line holds \"10,752\" where a "
       "number belongs\n"},
      {"deleted detail line", replaceOnce(w, "CPU               Pentium Pro\n", ""), 0,
       "f:6: skipped the whetcal record of line 1: expected the \"CPU\" line, found \"Clock MHz  "
       "       200\"\n"},
      {"month out of range", replaceOnce(fixtures::kDhry, "3/1997", "13/1997"), 0,
       "f:4: skipped the dhry record of line 1: the month of the run is not a month/year: "
       "\"13/1997\"\n"},
      {"notes between records", w + "Run with the cache off\nfan broken\n\n" + w, 2,
       "f:33: lines 33 to 34 are not part of a results record: \"Run with the cache off\" ...\n"},
      {"a ruler left behind by a deletion", w + w.substr(0, w.find('\n') + 1), 1,
       "f:33: this line is not part of a results record: \"----------------- "
       "-------------------...\"\n"},
      {"dhry check without its value", replaceOnce(fixtures::kDhry, "O.K.      160010", "O.K."), 0,
       "f:17: skipped the dhry record of line 1: the \"Array2Glob8/7:\" line does not hold O.K. "
       "or WRONG and the check value\n"},
      {"MWIPS line missing a value",
       replaceOnce(fixtures::kWhetform, "45.678              17.550", "45.678"), 0,
       "f:28: skipped the whetform record of line 1: the \"MWIPS\" line does not hold 2 numbers\n"},
      {"control characters in a junk line", std::string("\x1b[2J\x07\0x\n", 7), 0,
       "f:1: this line is not part of a results record: \"?[2J??x\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ParseOutcome outcome = parseText("f", c.text);
    EXPECT_EQ(outcome.records.size(), c.records);
    EXPECT_EQ(problems(outcome), c.problems);
  }
}

TEST(BenchresultsParser, ReportsLinesLongerThanAnyRecordLine) {
  std::string longAnswer(5000, 'x');
  std::string text = fixtures::kDhry + std::string(3000, '-') + "\n" +
                     replaceOnce(fixtures::kWhetcal, "Pentium Pro", longAnswer) + fixtures::kWhetform;
  ParseOutcome outcome = parseText("f", text);
  ASSERT_EQ(outcome.records.size(), 2u);
  EXPECT_EQ(outcome.records[0].program, Program::Dhry);
  EXPECT_EQ(outcome.records[1].program, Program::Whetform);
  EXPECT_EQ(problems(outcome),
            "f:23: this line is not part of a results record: \"-------------------------------------...\"\n"
            "f:29: skipped the whetcal record of line 24: the line is longer than 1024 characters\n");
}

// Binary junk before and after a record: the record is found, the junk
// reported as a few problems, not one per line.
TEST(BenchresultsParser, SurvivesBinaryJunk) {
  std::string junk;
  unsigned state = 12345;
  for (int k = 0; k < 200000; ++k) {
    state = state * 1103515245u + 12345u;
    junk += char(state >> 23);
  }
  ParseOutcome outcome = parseText("f", junk + "\n" + crlf(fixtures::kDhry) + junk);
  ASSERT_EQ(outcome.records.size(), 1u);
  expect::dhry(outcome.records[0]);
  EXPECT_EQ(outcome.problems.size(), 2u);
}

// Every truncation of a record: it counts only when its last number is
// whole (a Dhry.txt record cut 9 bytes short ends "142", not "14228.80").
TEST(BenchresultsParser, CountsARecordCutShortOnlyWhenItsLastNumberIsWhole) {
  struct Case {
    const char* name;
    const std::string& text;
    const char* last;  // the record's last number
  };
  const Case cases[] = {{"whetcal", fixtures::kWhetcal, "10.349"},
                        {"whetform", fixtures::kWhetform, "10.349"},
                        {"dhry", fixtures::kDhry, "15.78"}};
  for (const Case& c : cases) {
    for (bool crLf : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (crLf ? " CR LF" : " LF"));
      std::string full = crLf ? crlf(c.text) : c.text;
      std::size_t whole = full.rfind(c.last) + std::strlen(c.last);
      for (std::size_t cut = 0; cut < full.size(); ++cut) {
        ParseOutcome outcome = parseText("f", full.substr(0, cut));
        bool counted = outcome.records.size() == 1;
        ASSERT_EQ(counted, cut >= whole) << "cut to " << cut << " bytes: " << problems(outcome);
        if (counted)
          EXPECT_EQ(outcome.records[0].raw, full.substr(0, std::min(cut, full.find('\n', whole) + 1)));
        else if (cut > 0)
          ASSERT_EQ(outcome.problems.size(), 1u) << "cut to " << cut << " bytes";
      }
    }
  }
  ParseOutcome cut = parseText("Dhry.txt", crlf(fixtures::kDhry).substr(0, crlf(fixtures::kDhry).size() - 7));
  EXPECT_EQ(problems(cut),
            "Dhry.txt:21: skipped the dhry record of line 1: the input ends in its \"VAX MIPS rating:\" "
            "line, whose last number is cut short\n");
}

// A file cut at any byte and another record appended to it: the appended
// record is always read; the cut one counts only when its last line end
// is whole, and is reported otherwise, also when its last line runs into
// the appended record's first line ("...10.349-----").
TEST(BenchresultsParser, ARecordCutAnywhereAndAppendedToIsReportedAndTheNextStillRead) {
  struct Case {
    const char* name;
    const std::string& text;
    const char* last;  // the record's last number
    void (*expectRecord)(const results::Record&);
  };
  const Case cases[] = {{"whetcal", fixtures::kWhetcal, "10.349", expect::whetcal},
                        {"whetform", fixtures::kWhetform, "10.349", expect::whetform},
                        {"dhry", fixtures::kDhry, "15.78", expect::dhry}};
  for (const Case& c : cases) {
    for (bool crLf : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (crLf ? " CR LF" : " LF"));
      const std::string full = crLf ? crlf(c.text) : c.text;
      const std::size_t whole = full.rfind(c.last) + std::strlen(c.last);
      const std::size_t lineEnd = full.find('\n', whole) + 1;
      // The appended record as read: from its title, if its ruler went into
      // the line before, to its last line end.
      const std::size_t title = full.find('\n') + 1;
      const std::string fromTitle = full.substr(title, lineEnd - title);
      for (std::size_t cut = 0; cut <= full.size(); ++cut) {
        const ParseOutcome outcome = parseText("f", full.substr(0, cut) + full);
        // After the last line end, only a part of the blank line's line end
        // ("\r") can be left for the ruler to run into.
        const bool first = cut >= lineEnd;
        const bool aProblem = first ? full[cut - 1] != '\n' : cut > 0;
        ASSERT_EQ(outcome.records.size(), first ? 2u : 1u) << "cut at " << cut << ": " << problems(outcome);
        ASSERT_EQ(outcome.problems.size(), aProblem ? 1u : 0u)
            << "cut at " << cut << ": " << problems(outcome);
        const std::string& raw = outcome.records.back().raw;
        ASSERT_GE(raw.size(), fromTitle.size()) << "cut at " << cut;
        ASSERT_EQ(raw.substr(raw.size() - fromTitle.size()), fromTitle) << "cut at " << cut;
        if (cut >= whole && !first)
          ASSERT_NE(outcome.problems[0].message.find("runs into the next record's first line"),
                    std::string::npos)
              << "cut at " << cut << ": " << problems(outcome);
      }
      const ParseOutcome glued = parseText("f", full.substr(0, whole) + full);
      c.expectRecord(glued.records.back());
      EXPECT_EQ(glued.problems[0].line, 1 + std::count(full.begin(), full.begin() + whole, '\n'));
    }
  }
  const std::string& w = fixtures::kWhetcal;
  EXPECT_EQ(problems(parseText("Whets.txt", w.substr(0, w.rfind("10.349") + 6) + w)),
            "Whets.txt:31: skipped the whetcal record of line 1: its spreadsheet values line runs "
            "into the next record's first line (the line end between them is missing)\n");
}

// A file read from a stream in blocks gives the same records and problems
// as the same bytes in memory, wherever the block boundaries fall: inside
// a record, in an overlong line, in a run of blank lines.
TEST(BenchresultsParser, ReadsTheSameInBlocksAsInMemory) {
  std::string text = replaceOnce(fixtures::kWhetcal, "Month run", std::string(70000, '\n') + "Month run") +
                     fixtures::kDhry + "\r\n" +
                     std::string(300000, 'b') + "\n" + crlf(fixtures::kWhetform) +
                     fixtures::kWhetcal + "\n\n" + replaceOnce(fixtures::kDhry, "15.78\n\n", "15.78");
  ParseOutcome whole = parseText("f", text);
  EXPECT_EQ(whole.records.size(), 4u);
  EXPECT_EQ(problems(whole),
            "f:70004: skipped the whetcal record of line 1: more than 65536 bytes of blank lines "
            "before its \"Month run\" line\n"
            "f:70056: this line is not part of a results record: \"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb...\"\n");
  for (std::size_t block : {1u, 7u, 4096u, 1u << 20}) {
    SCOPED_TRACE(block);
    results::TextSource source(text, block);
    ParseOutcome streamed;
    results::parseResults("f", source, streamed);
    EXPECT_EQ(problems(streamed), problems(whole));
    ASSERT_EQ(streamed.records.size(), whole.records.size());
    for (std::size_t k = 0; k < whole.records.size(); ++k) {
      EXPECT_EQ(streamed.records[k].raw, whole.records[k].raw);
      EXPECT_EQ(streamed.records[k].line, whole.records[k].line);
      EXPECT_EQ(streamed.records[k].lastLine, whole.records[k].lastLine);
    }
  }
  // A record's bytes end with the line end of its last line.
  EXPECT_EQ(whole.records[0].raw, fixtures::kDhry.substr(0, fixtures::kDhry.size() - 1));
  EXPECT_EQ(whole.records[1].raw, crlf(fixtures::kWhetform).substr(0, crlf(fixtures::kWhetform).size() - 2));
}

}  // namespace
