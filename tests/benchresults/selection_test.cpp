// SPDX-License-Identifier: MIT
// Record selection (program, matches, duplicates, order), on records
// parsed from the layout fixtures.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "results/results.h"
#include "results/spool.h"
#include "tests/benchresults/expect_record.h"
#include "tests/benchresults/fixtures.h"

using namespace results;

namespace {

using fixtures::replaceOnce;

// whetcal records of one rating each, answers otherwise as in the fixture.
std::string whetcalRated(const std::string& mwips, const std::string& month = "3/2026") {
  std::string text = replaceOnce(fixtures::kWhetcal, "                                              78.873",
                              std::string(52 - mwips.size(), ' ') + mwips);
  text = replaceOnce(text, "spreadsheet                 78.873",
                  "spreadsheet             " + std::string(10 - mwips.size(), ' ') + mwips);
  return replaceOnce(text, "3/2026", month);
}

std::vector<Record> parsed(const std::string& text) {
  ParseOutcome outcome = parseText("f", text);
  EXPECT_TRUE(outcome.problems.empty()) << describe(outcome.problems.front());
  return outcome.records;
}

std::vector<long> lines(const std::vector<Record>& records) {
  std::vector<long> found;
  for (const Record& r : records) found.push_back(r.line);
  return found;
}

// Lines 1, 33, 65, 97, 119: whetcal 78.873 (3/2026), whetform 45.678
// (3/2026), whetcal 120.500 (1/2027), dhry 15.78 (3/1997), whetcal with
// its MWIPS filed as asterisks (3/2026).
std::vector<Record> mixed() {
  std::string unrated = replaceOnce(whetcalRated("78.873"), "                                              78.873",
                                 "                                           *********");
  unrated = replaceOnce(unrated, "spreadsheet                 78.873", "spreadsheet              *********");
  return parsed(fixtures::kWhetcal + fixtures::kWhetform + whetcalRated("120.500", "1/2027") +
                fixtures::kDhry + unrated);
}

TEST(BenchresultsSelection, FiltersAndSorts) {
  auto match = [](const char* argument) {
    FieldMatch m;
    EXPECT_EQ(parseMatch(argument, m), "");
    return m;
  };
  struct Case {
    const char* name;
    Selection selection;
    std::vector<long> lines;
  };
  Selection whetcal, cpu, both, none, rating, ratingReversed, date, fileReversed;
  whetcal.program = Program::Whetcal;
  cpu.matches = {match("cpu=PENTIUM p")};  // Pentium Pro, Pentium P5; not "Pentium"
  both.matches = {match("cpu=pentium"), match("from=UK")};
  none.matches = {match("run_by=nobody")};
  rating.sort = SortKey::Rating;
  ratingReversed.sort = SortKey::Rating;
  ratingReversed.reverse = true;
  date.sort = SortKey::Date;
  fileReversed.reverse = true;
  const Case cases[] = {
      {"all, as read", Selection{}, {1, 33, 65, 97, 119}},
      {"one program", whetcal, {1, 65, 119}},
      {"a match ignores case", cpu, {1, 33, 65, 119}},
      {"all matches must hold", both, {33}},
      {"no match", none, {}},
      // Each program ranked apart (whetcal, whetform, dhry); a record
      // without a rating last of its program.
      {"fastest first", rating, {65, 1, 119, 33, 97}},
      {"slowest first", ratingReversed, {1, 65, 119, 33, 97}},
      {"newest first, ties as read", date, {65, 1, 33, 119, 97}},
      {"as read, turned round", fileReversed, {119, 97, 65, 33, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lines(selectRecords(mixed(), c.selection)), c.lines);
  }
}

// Each record's place, kept until its part is handed back.
class NamingPart : public results::PartSink {
 public:
  void beginPart() override { names.clear(); }
  void record(const Record& r) override { names.push_back(r.file + ":" + std::to_string(r.line)); }
  void problem(const results::Problem&) override { names.push_back("a problem"); }
  std::vector<std::string> names;
};

// The command line sorts through a spool of temporary files, merging runs
// of sorted places when there are many records: the same order as sorting
// in memory, for every key, whether the records fit one run or not, and
// whether they are parsed again in one thread or in several.
TEST(BenchresultsSelection, SortsInRunsAsInMemory) {
  std::vector<Record> records = mixed();
  std::vector<Record> more = mixed();
  for (Record& r : more) r.file = "g";
  records.insert(records.end(), more.begin(), more.end());
  for (SortKey key : {SortKey::File, SortKey::Rating, SortKey::Date}) {
    for (bool reverse : {false, true}) {
      for (std::size_t run : {std::size_t(2), std::size_t(3), SortingSpool::kRunEntries}) {
        SCOPED_TRACE(std::to_string(int(key)) + (reverse ? " reversed, run " : ", run ") + std::to_string(run));
        Selection selection;
        selection.sort = key;
        selection.reverse = reverse;
        selection.removeDuplicates = false;
        std::vector<Record> expected = selectRecords(records, selection);
        SortingSpool spool(key, reverse, run);
        for (const Record& r : records) spool.add(r);
        std::vector<std::string> order;
        spool.replay([&](const Record& r) { order.push_back(r.file + ":" + std::to_string(r.line)); });
        std::vector<std::string> wanted;
        for (const Record& r : expected) wanted.push_back(r.file + ":" + std::to_string(r.line));
        EXPECT_EQ(order, wanted);
        // Parsed again on worker threads, a record or two to a batch.
        SortingSpool inParallel(key, reverse, run);
        for (const Record& r : records) inParallel.add(r);
        order.clear();
        results::ParallelOptions options;
        options.workers = 3;
        options.partBytes = 2000;
        inParallel.replay([] { return std::make_unique<NamingPart>(); },
                          [&](results::PartSink& part) {
                            for (const std::string& name : static_cast<NamingPart&>(part).names)
                              order.push_back(name);
                          },
                          options);
        EXPECT_EQ(order, wanted);
      }
    }
  }
}

TEST(BenchresultsSelection, RejectsAMatchOnNoAnswerField) {
  for (const char* argument : {"cpu", "processor=x", "compiler=watcom", "=x"}) {
    SCOPED_TRACE(argument);
    FieldMatch m;
    EXPECT_NE(parseMatch(argument, m), "");
  }
}

// A record filed twice byte for byte is kept once; one that differs in a
// single byte, or only in its line ends, is another record.
TEST(BenchresultsSelection, KeepsOneOfRecordsThatAreTheSameBytes) {
  std::string crlf;
  for (char c : fixtures::kDhry) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  std::vector<Record> records =
      parsed(fixtures::kDhry + fixtures::kWhetcal + fixtures::kDhry + crlf +
             replaceOnce(fixtures::kDhry, "A. N. Other", "A. N. Othen") + fixtures::kWhetcal);
  std::vector<Problem> copies;
  std::vector<Record> kept = selectRecords(records, Selection{}, &copies);
  EXPECT_EQ(lines(kept), (std::vector<long>{1, 23, 77, 99}));
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_EQ(describe(copies[0]), "f:55: " + duplicateNote());
  EXPECT_EQ(copies[1].line, 121);
  Selection keepAll;
  keepAll.removeDuplicates = false;
  EXPECT_EQ(selectRecords(records, keepAll).size(), 6u);
}

// Past its memory the filter keeps its hashes in sorted runs of a
// temporary file and stays exact: a table of 1024 slots spills every 768
// records, so 20,000 records make 26 runs.
TEST(BenchresultsDuplicates, StayExactPastTheMemoryBudget) {
  DuplicateFilter seen(1024);
  auto text = [](int k) { return "record " + std::to_string(k) + "\r\n"; };
  for (int k = 0; k < 20000; ++k) ASSERT_TRUE(seen.firstTime(text(k))) << k;
  EXPECT_EQ(seen.runs(), 26u);
  for (int k : {0, 1, 255, 256, 767, 768, 10000, 19999}) EXPECT_FALSE(seen.firstTime(text(k))) << k;
  for (int k = 0; k < 20000; k += 7) EXPECT_FALSE(seen.firstTime(text(k))) << k;
  for (int k = 20000; k < 21000; ++k) EXPECT_TRUE(seen.firstTime(text(k))) << k;
  for (int k = 20000; k < 21000; ++k) EXPECT_FALSE(seen.firstTime(text(k))) << k;
}

}  // namespace
