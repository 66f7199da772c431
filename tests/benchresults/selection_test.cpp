// Record selection (program, matches, duplicates, order) and the machine
// comparison, on records parsed from the layout fixtures.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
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
      // MWIPS before VAX MIPS; a record without a rating last of its kind.
      {"fastest first", rating, {65, 1, 33, 119, 97}},
      {"slowest first", ratingReversed, {33, 1, 65, 119, 97}},
      {"newest first, ties as read", date, {65, 1, 33, 119, 97}},
      {"as read, turned round", fileReversed, {119, 97, 65, 33, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lines(selectRecords(mixed(), c.selection)), c.lines);
  }
}

// The command line sorts through a spool of temporary files, merging runs
// of sorted places when there are many records: the same order as sorting
// in memory, for every key, whether the records fit one run or not.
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

// A machine is its four hardware answers, compared without regard to
// blanks or ASCII case; OS and options answers make its configuration.
TEST(BenchresultsMachine, IsItsHardwareAnswersWithOsAndOptionsAsConfiguration) {
  Record a;
  a.pcModel = "  Server  room A ";
  a.cpu = "AMD\tEPYC";
  a.clockMhz = "2596";
  a.cache = "L3 32 MB";
  a.hwOptions = "g++ 12.2 x86-64 -O2 -ffp-contract=off";
  a.osDos = "Debian 12, Linux 6.1";
  Record b = a;
  b.pcModel = "server room a";
  b.cpu = "amd epyc";
  b.osDos = "Debian 12, Linux 6.2";
  EXPECT_EQ(machineKey(a), machineKey(b));
  EXPECT_EQ(MachineIdentity::of(a).id(), MachineIdentity::of(b).id());
  EXPECT_NE(configurationKey(a), configurationKey(b));
  EXPECT_EQ(MachineIdentity::of(a).name(),
            "Server room A \xC2\xB7 AMD EPYC \xC2\xB7 2596 MHz \xC2\xB7 L3 32 MB");
  EXPECT_EQ(MachineConfiguration::of(a).name(),
            "Debian 12, Linux 6.1 \xC2\xB7 g++ 12.2 x86-64 -O2 -ffp-contract=off");
  EXPECT_EQ(MachineIdentity::of(Record{}).name(), "(no answers)");

  // Each hardware answer counts, and the parts never run into each other.
  for (auto change : {&Record::pcModel, &Record::cpu, &Record::clockMhz, &Record::cache}) {
    Record c = a;
    c.*change += "x";
    EXPECT_NE(machineKey(a), machineKey(c));
  }
  Record shifted = a;
  shifted.pcModel = "";
  shifted.cpu = a.pcModel + " " + a.cpu;
  EXPECT_NE(machineKey(a), machineKey(shifted));
  EXPECT_EQ(MachineIdentity::of(Record{}).id().size(), 16u);
}

// Three runs on one machine (answers that differ only in blanks) and one
// on another; ratios to the second machine.
TEST(BenchresultsCompare, GroupsByMachineWithTheSpreadOfEachMeasure) {
  std::string other = replaceOnce(whetcalRated("50.000"), "Pentium Pro", "486DX2");
  std::string sameWithBlanks = replaceOnce(whetcalRated("80.000"), "CPU               Pentium Pro",
                                        "CPU                Pentium Pro  ");
  std::vector<Record> records =
      parsed(whetcalRated("70.000") + other + sameWithBlanks + whetcalRated("90.000") + fixtures::kDhry);
  Comparison comparison;
  for (const Record& r : records) comparison.add(r);
  ASSERT_EQ(comparison.groups().size(), 3u);
  comparison.setBaseline(findBaseline(comparison.groups(), "486dx2"));

  const MachineGroup& first = comparison.groups()[0];
  EXPECT_EQ(first.number, 1u);
  EXPECT_EQ(first.machine.describe(),
            "Dell, \"Optiplex\" 100% \xC2\xB7 Pentium Pro \xC2\xB7 200 \xC2\xB7 256 KB \xC2\xB7 MS-DOS 6.22");
  ASSERT_EQ(first.programs.size(), 1u);
  EXPECT_EQ(first.programs[0].records, 3u);
  const Measure& mwips = first.programs[0].measures[0];
  EXPECT_STREQ(mwips.name, "mwips");
  EXPECT_EQ(mwips.values.count(), 3u);
  EXPECT_DOUBLE_EQ(mwips.values.mean(), 80.0);
  EXPECT_DOUBLE_EQ(*mwips.values.standardDeviation(), 10.0);
  EXPECT_EQ(mwips.values.min(), 70.0);
  EXPECT_EQ(mwips.values.max(), 90.0);
  EXPECT_DOUBLE_EQ(*mwips.ratio, 80.0 / 50.0);
  const Measure& n1 = first.programs[0].measures[1];
  EXPECT_STREQ(n1.name, "n1_mflops");
  EXPECT_DOUBLE_EQ(n1.values.mean(), 10.752);
  EXPECT_DOUBLE_EQ(*n1.values.standardDeviation() + 1, 1.0);
  EXPECT_DOUBLE_EQ(*n1.ratio, 1.0);

  const MachineGroup& baseline = comparison.groups()[1];
  EXPECT_FALSE(baseline.programs[0].measures[0].values.standardDeviation());  // one run
  EXPECT_DOUBLE_EQ(*baseline.programs[0].measures[0].ratio, 1.0);
  // The Dhrystone machine has no Dhrystone baseline.
  EXPECT_FALSE(comparison.groups()[2].programs[0].measures[0].ratio);
}

TEST(BenchresultsCompare, NamesTheBaselineByNumberOrText) {
  std::vector<Record> records = parsed(fixtures::kWhetcal + fixtures::kWhetform + fixtures::kDhry);
  Comparison comparison;
  for (const Record& r : records) comparison.add(r);
  const auto& groups = comparison.groups();
  EXPECT_EQ(findBaseline(groups, ""), 0u);
  EXPECT_EQ(findBaseline(groups, "2"), 1u);
  EXPECT_EQ(findBaseline(groups, "zeos"), 1u);
  EXPECT_EQ(findBaseline(groups, "gateway 2000"), 2u);
  for (const char* wrong : {"0", "4", "Pentium", "Cray"}) {
    SCOPED_TRACE(wrong);
    EXPECT_THROW(findBaseline(groups, wrong), FormatError);
  }
}

TEST(BenchresultsCompare, WritesTheGroupsAsATableCsvAndJson) {
  std::vector<Record> records = parsed(whetcalRated("70.000") + whetcalRated("90.000") + fixtures::kDhry);
  std::string table = makeCompareFormatter({CompareFormat::Table, "", {}})->render(records);
  EXPECT_NE(table.find("#1  Dell, \"Optiplex\" 100% \xC2\xB7 Pentium Pro"), std::string::npos) << table;
  EXPECT_NE(table.find("  whetcal, 2 records     count        mean          sd         min         max   ratio\n"
                       "  MWIPS                      2      80.000      14.142      70.000      90.000   1.000\n"),
            std::string::npos)
      << table;
  EXPECT_NE(table.find("  VAX MIPS                   1      15.780           -      15.780      15.780       -\n"),
            std::string::npos)
      << table;

  std::string csv = makeCompareFormatter({CompareFormat::Csv, "", {}})->render(records);
  EXPECT_EQ(csv.substr(0, csv.find("\r\n")),
            "group,pc_model,cpu,clock_mhz,cache,hw_options,os_dos,program,records,measure,unit,count,"
            "mean,sd,min,max,ratio");
  EXPECT_NE(csv.find("\r\n1,\"Dell, \"\"Optiplex\"\" 100%\",Pentium Pro,200,256 KB,,MS-DOS 6.22,"
                     "whetcal,2,mwips,MWIPS,2,80.000,14.142,70.000,90.000,1.000\r\n"),
            std::string::npos)
      << csv;

  auto json = nlohmann::json::parse(makeCompareFormatter({CompareFormat::Json, "2", {}})->render(records));
  EXPECT_EQ(json.at("schema"), kJsonSchema);
  EXPECT_EQ(json.at("baseline"), 2);
  const auto& measure = json.at("groups")[0].at("programs")[0].at("measures")[0];
  EXPECT_EQ(measure.at("measure"), "mwips");
  EXPECT_EQ(measure.at("count"), 2);
  EXPECT_DOUBLE_EQ(measure.at("sd").get<double>(), std::sqrt(200.0));
  EXPECT_TRUE(measure.at("ratio").is_null());  // no whetcal runs in group 2
}

}  // namespace
