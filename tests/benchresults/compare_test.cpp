// SPDX-License-Identifier: MIT
// compare: machines and their configurations, the summary's statistics
// against hand-computed values and an independent computation, and the
// summary's forms.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "results/results.h"
#include "results/text.h"

using namespace results;

namespace {

// Builds a record whose hardware and options answers are fixed, so model alone decides which
// machine it belongs to and os which configuration. The rating goes into vaxMips for Dhry and into
// mwips for the other programs; its text form has three decimals, which is why the table test can
// look for "900.000 MWIPS".
Record run(Program program, const std::string& model, double rating,
           const std::string& os = "Debian 12, Linux 6.1", long line = 1) {
  Record r;
  r.file = "Whets.txt";
  r.line = line;
  r.program = program;
  r.pcModel = model;
  r.cpu = "AMD EPYC";
  r.clockMhz = "2596";
  r.cache = "L3 32 MB";
  r.hwOptions = "g++ 12.2 x86-64 -O2 -ffp-contract=off";
  r.osDos = os;
  Number n{true, rating, fixedText(rating, 3)};
  (program == Program::Dhry ? r.vaxMips : r.mwips) = n;
  return r;
}

std::vector<Record> runs(Program program, const std::string& model, const std::vector<double>& ratings) {
  std::vector<Record> found;
  for (double rating : ratings) found.push_back(run(program, model, rating, "Debian 12, Linux 6.1", long(found.size() * 23 + 1)));
  return found;
}

// Debian's Python, where python3-markdown installs its module.
#define kPython "/usr/bin/python3"

// Runs a shell command and returns its standard output. A pipe that can't be opened gives an empty
// string without failing here; a nonzero exit status fails the calling test but still returns what
// was read.
std::string captured(const std::string& command) {
  std::string out;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  // Reads until the end of the output before pclose, which waits for the command; closing earlier
  // could cut off a command still writing. Appending by count keeps zero bytes.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0) << command;
  return out;
}

// A machine is its four hardware answers, compared without regard to
// blanks or ASCII case; OS and options answers make its configuration.
TEST(BenchresultsMachine, IsItsHardwareAnswersWithOsAndOptionsAsConfiguration) {
  // Records a and b differ in blanks, a tab, letter case and the OS version. The first three must
  // vanish from the keys and the id, while the version must still separate the configurations. The
  // names are made for display: runs of blanks shrink to one, but the case of the answers stays.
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
    // A fresh copy for each answer, so every comparison has just one changed field.
    Record c = a;
    c.*change += "x";
    EXPECT_NE(machineKey(a), machineKey(c));
  }
  // Moves the model's text into the cpu answer. Joined with a blank, both records would read
  // "server room a amd epyc", so the key has to mark where one answer ends, even an empty one.
  Record shifted = a;
  shifted.pcModel = "";
  shifted.cpu = a.pcModel + " " + a.cpu;
  EXPECT_NE(machineKey(a), machineKey(shifted));
  // The id keeps its length of 16 characters even when no answer was given.
  EXPECT_EQ(MachineIdentity::of(Record{}).id().size(), 16u);
}

// Figures worked out by hand.
TEST(BenchresultsCompareStatistics, MatchHandComputedValues) {
  // The input need not be sorted. An even count averages the two middle values, here 2 and 3.
  EXPECT_EQ(median({3, 1, 2}), 2);
  EXPECT_EQ(median({4, 1, 3, 2}), 2.5);
  // Mean 5, squares 32 over 7 degrees of freedom.
  EXPECT_DOUBLE_EQ(*coefficientOfVariation({2, 4, 4, 4, 5, 5, 7, 9}), std::sqrt(32.0 / 7) / 5);
  // A single value leaves no degrees of freedom, so the result is empty rather than 0.
  EXPECT_FALSE(coefficientOfVariation({5}));

  // Median 10.05, MAD 0.1: 30 lies 0.6745 * 19.95 / 0.1 = 134.6 away,
  // 10.2 only 1.01.
  EXPECT_EQ(outliers({10, 10.2, 9.9, 10.1, 10, 30}), (std::vector<std::size_t>{5}));
  EXPECT_TRUE(outliers({5, 5, 5, 9}).empty());  // MAD 0: no scale to judge by

  // Here u belongs to sample a: it counts the pairs in which a's value is the larger, a tie
  // counting one half. p is two-sided, so swapping the samples turns U = 0 into 25 but keeps p.
  // exact tells whether p comes from counting arrangements or from the normal approximation.
  struct Case {
    std::vector<double> a, b;
    double u, p;
    bool exact;
  };
  // In the first tied case the value 1 adds 0, each 2 adds 0.5, the 3 adds 1.5 and the 4 adds 2,
  // which makes 4.5. The 10 in z is the distance 15 - 4.5 less a continuity correction of 0.5.
  // When all values are equal the variance is 0, and p must come out as 1 instead of a division by
  // zero.
  const Case cases[] = {
      // Every arrangement of 5 and 5 equally likely: U = 0 is 1 of C(10,5) = 252.
      {{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}, 0, 2.0 / 252, true},
      {{6, 7, 8, 9, 10}, {1, 2, 3, 4, 5}, 25, 2.0 / 252, true},
      {{1, 2, 3}, {4, 5, 6}, 0, 2.0 / 20, true},
      // n1 = 2, n2 = 1: U = 0, 1, 2 once each; both tails of U = 1 are 2/3.
      {{1, 3}, {2}, 1, 1.0, true},
      // Ties: ranks 1, 3, 3, 3, 5.5, 5.5, 7 ... 11; R = 19.5, U = 4.5,
      // mean 15, variance 30/12 (12 - 30/110) = 29.318, z = 10 / 5.4146.
      {{1, 2, 2, 3, 4}, {2, 3, 5, 6, 7, 8}, 4.5, std::erfc(10 / std::sqrt(29.318181818181818) / std::sqrt(2.0)), false},
      {{7, 7, 7}, {7, 7}, 3, 1.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.a) + " vs " + ::testing::PrintToString(c.b));
    UTest t = mannWhitney(c.a, c.b);
    // U is a multiple of one half, which a double holds exactly, so it is compared without a
    // tolerance; p is not.
    EXPECT_EQ(t.u, c.u);
    EXPECT_NEAR(t.p, c.p, 1e-12);
    EXPECT_EQ(t.exact, c.exact);
  }
  // The table's p is itself computed with erfc; this checks the same case against a written-out
  // decimal.
  EXPECT_NEAR(mannWhitney({1, 2, 2, 3, 4}, {2, 3, 5, 6, 7, 8}).p, 0.06477, 1e-5);

  // The generator's first outputs for seed 0, as its authors publish them.
  SplitMix64 random(0);
  EXPECT_EQ(random.next(), 0xE220A8397B1DCDAFull);
  // The second output also depends on the state having moved on after the first call.
  EXPECT_EQ(random.next(), 0x6E789E6AA1B965F4ull);
}

// Medians, spreads, outliers, bootstrap intervals and U tests against a
// Python script that computes them from their definitions.
TEST(BenchresultsCompareStatistics, MatchAnIndependentComputation) {
#ifdef _WIN32
  GTEST_SKIP() << "the reference script runs on the build machine";
#else
  // A trial run of the interpreter: without it the test is skipped, not failed.
  if (std::system(kPython " -c pass >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  // Makes repeatable, unsorted values without a random source. Because 101 is prime, up to 101
  // values of one series are distinct when step is not a multiple of it. With n = 5 and step 37
  // the multipliers are 0, 37, 74, 10 and 47, so base 3200 and scale 3.1 give 3200, 3314.7,
  // 3429.4, 3231 and 3345.7.
  auto series = [](std::size_t n, double base, int step, double scale) {
    std::vector<double> values;
    for (std::size_t i = 0; i < n; ++i) values.push_back(base + double((i * step) % 101) * scale);
    return values;
  };
  struct Pair {
    std::vector<double> a, b;
  };
  std::vector<double> withOutlier = series(9, 1000, 37, 0.5);
  // The nine values before it lie between 1000 and 1047, so 400 is far below them.
  withOutlier.push_back(400);
  // The pairs are chosen to take different paths: exact and normal p values, ties, very few runs,
  // an outlier, and a denominator that can be 0 when the ratio is resampled.
  const std::vector<Pair> pairs = {
      {series(5, 3200, 37, 3.1), series(7, 2000, 41, 2.3)},    // exact, far apart
      {series(20, 100, 37, 0.7), series(20, 103, 53, 0.4)},    // exact, close
      {series(21, 100, 37, 0.7), series(8, 101, 53, 0.4)},     // normal, no ties
      {{5, 5, 6, 7, 7, 8}, {6, 6, 7, 8, 9, 9}},               // normal, ties
      {series(2, 50, 1, 1), series(3, 40, 1, 1)},              // interval, no test
      {withOutlier, series(30, 900, 29, 1.5)},                 // an outlier
      {series(4, 10, 1, 1), {0, 0, 0, 1}},                     // resampled medians of 0
  };
  nlohmann::json input = nlohmann::json::array();
  for (const Pair& p : pairs) input.push_back({{"a", p.a}, {"b", p.b}});
  const std::string file = ::testing::TempDir() + "compare_reference_input.json";
  // The unnamed stream is closed at the end of this statement, so the file is complete before the
  // script opens it. The dump writes doubles with enough digits to be read back unchanged, which
  // the bit-for-bit comparisons below rely on.
  std::ofstream(file) << input.dump();
  nlohmann::json reference =
      nlohmann::json::parse(captured(std::string(kPython) + " " + COMPARE_REFERENCE_SCRIPT + " " + file));
  // Stops here on a mismatch, since the loop indexes both lists with the same k.
  ASSERT_EQ(reference.size(), pairs.size());
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    SCOPED_TRACE(k);
    const Pair& p = pairs[k];
    const nlohmann::json& r = reference[k];
    EXPECT_EQ(median(p.a), r.at("median_a").get<double>());
    EXPECT_EQ(median(p.b), r.at("median_b").get<double>());
    EXPECT_NEAR(*coefficientOfVariation(p.a), r.at("cv_a").get<double>(), 1e-14);
    EXPECT_EQ(outliers(p.a), r.at("outliers_a").get<std::vector<std::size_t>>());
    std::optional<Interval> interval = bootstrapRatioInterval(p.a, p.b);
    // Both sides must also agree on whether there is an interval at all; the script reports a
    // missing one as null.
    ASSERT_EQ(bool(interval), !r.at("interval").is_null());
    if (interval) {
      // The same operations on the same doubles: the same bits.
      EXPECT_EQ(interval->low, r.at("interval")[0].get<double>());
      EXPECT_EQ(interval->high, r.at("interval")[1].get<double>());
    }
    UTest t = mannWhitney(p.a, p.b);
    EXPECT_EQ(t.u, r.at("u").get<double>());
    // The tolerance is relative to p, so a very small p is held to as many digits as a large one.
    EXPECT_NEAR(t.p, r.at("p").get<double>(), 1e-12 * r.at("p").get<double>());
    EXPECT_EQ(t.exact, r.at("exact").get<bool>());
  }
#endif
}

// One machine's runs under two OS answers and with answers that differ
// only in blanks and case: one machine, two configurations.
TEST(BenchresultsCompare, GroupsOneMachineWithItsConfigurationsAndRanksEachProgramApart) {
  // Summaries point at the groups inside this object instead of copying them, as the address
  // comparisons below show, so it has to outlive them.
  Comparison comparison;
  for (const Record& r : {run(Program::Whetcal, "Server room A", 1000),
                          run(Program::Whetcal, "Server room A", 1030),
                          run(Program::Whetcal, "server  ROOM a ", 1010, "Debian 12, Linux 6.2"),
                          run(Program::Whetcal, "Test bench", 600), run(Program::Whetcal, "Test bench", 620),
                          run(Program::Dhry, "Test bench", 30000), run(Program::Whetform, "Test bench", 1200)})
    comparison.add(r);
  ASSERT_EQ(comparison.groups().size(), 2u);
  const MachineGroup& a = comparison.groups()[0];
  EXPECT_EQ(a.machine.pcModel, "Server room A");
  ASSERT_EQ(a.configurations.size(), 2u);
  EXPECT_EQ(a.configurations[1].configuration.osDos, "Debian 12, Linux 6.2");

  // An empty baseline name lets the summary choose. In whetcal the medians are 1010 for A (1000,
  // 1010, 1030) and 610 for Test bench, so Test bench becomes the baseline and its row comes last.
  Summary summary = summarize(comparison, "");
  ASSERT_EQ(summary.programs.size(), 3u);  // whetcal, whetform, dhry: never one ranking
  const ProgramComparison& whetcal = summary.programs[0];
  EXPECT_EQ(whetcal.program, Program::Whetcal);
  EXPECT_EQ(whetcal.baseline, &comparison.groups()[1]);  // the slowest
  ASSERT_EQ(whetcal.rows.size(), 4u);                    // A, its two configurations, B
  EXPECT_EQ(whetcal.rows[0].machine, &a);
  EXPECT_FALSE(whetcal.rows[0].configuration);
  EXPECT_EQ(whetcal.rows[0].median, 1010);
  EXPECT_DOUBLE_EQ(*whetcal.rows[0].ratio, 1010.0 / 610);
  EXPECT_TRUE(whetcal.rows[0].interval);
  EXPECT_FALSE(whetcal.rows[0].test);  // fewer than 5 runs a side
  EXPECT_EQ(whetcal.rows[1].configuration, &a.configurations[0]);
  // Only the two runs under Linux 6.1 count here: (1000 + 1030) / 2.
  EXPECT_EQ(whetcal.rows[1].median, 1015);
  EXPECT_EQ(whetcal.rows[2].runs->ratings, std::vector<double>{1010});
  EXPECT_FALSE(whetcal.rows[2].interval);  // one run
  EXPECT_TRUE(whetcal.rows[3].isBaseline);
  for (const ProgramComparison& pc : summary.programs)
    for (const SummaryRow& row : pc.rows)
      if (row.runs) {
        EXPECT_EQ(row.runs->program, pc.program);
      }
  // Whetform comes before Dhry although its record was added later, so the order of programs does
  // not follow the records.
  EXPECT_EQ(summary.programs[1].program, Program::Whetform);
  EXPECT_EQ(summary.programs[1].rows.size(), 1u);
  EXPECT_EQ(summary.programs[2].program, Program::Dhry);

  // A named baseline without runs of a program: no ratios there, said once.
  Summary named = summarize(comparison, "#1");
  EXPECT_EQ(named.programs[0].baseline, &a);
  EXPECT_EQ(named.programs[2].baseline, nullptr);
  EXPECT_EQ(baselineText(named.programs[2]), "no ratios: the baseline named has no dhry runs");
  EXPECT_FALSE(named.programs[2].rows[0].ratio);
  // The baseline gets no entry. Test bench has one ratio, in whetcal, so its mean is that ratio:
  // 610 / 1010.
  ASSERT_EQ(named.geometricMeans.size(), 1u);
  EXPECT_DOUBLE_EQ(*named.geometricMeans[0].ratio, 610.0 / 1010);
}

// The text is either a number counted from 1, with or without #, or part of a machine's name in
// any letter case. The result is an index counted from 0, so "#2" gives 1; an empty text gives no
// index.
TEST(BenchresultsCompare, NamesTheBaselineByNumberOrText) {
  Comparison comparison;
  comparison.add(run(Program::Whetcal, "Server room A", 1000));
  comparison.add(run(Program::Whetcal, "Test bench", 600));
  comparison.add(run(Program::Whetcal, "Test rig", 700));
  const auto& groups = comparison.groups();
  EXPECT_FALSE(findBaseline(groups, ""));
  for (auto [text, index] : {std::pair{"#2", 1u}, {"2", 1u}, {"test bench", 1u}, {"ROOM", 0u}}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(findBaseline(groups, text), index);
  }
  // In turn: below the first number, above the three machines, no digits after the #, and text
  // found in no name.
  for (const char* wrong : {"#0", "4", "#", "Cray"}) {
    SCOPED_TRACE(wrong);
    EXPECT_THROW(findBaseline(groups, wrong), FormatError);
  }
  // "test" fits both Test bench and Test rig. An ambiguous text is refused, and the message must
  // list the candidates' numbers; EXPECT_THROW could not look at the message.
  try {
    findBaseline(groups, "test");
    ADD_FAILURE();
  } catch (const FormatError& e) {
    EXPECT_NE(std::string(e.what()).find("(#2, #3)"), std::string::npos) << e.what();
  }
}

// Test bench is the slower machine in both programs and so the baseline of each. Whetcal has
// enough runs for a test, 5 against 8; dhry has only 2 against 3.
std::vector<Record> formsFixture() {
  std::vector<Record> records = runs(Program::Whetcal, "Server room A", {3286, 3301, 3270, 3292, 3280});
  for (Record& r : runs(Program::Whetcal, "Test bench", {2030, 2011, 2044, 2025, 2039, 2019, 2050}))
    records.push_back(r);
  for (Record& r : runs(Program::Dhry, "Server room A", {16000, 16100}))
    records.push_back(r);
  for (Record& r : runs(Program::Dhry, "Test bench", {9000, 9100, 8800}))
    records.push_back(r);
  records.push_back(run(Program::Whetcal, "Test bench", 900, "Debian 12, Linux 6.1", 500));
  return records;
}

TEST(BenchresultsCompare, WritesTheSummaryAsATableWithItsSentences) {
  std::string table = makeCompareFormatter({CompareFormat::Table, "", {}, false})->render(formsFixture());
  // Cuts the table after its second line break, leaving the heading and the column titles.
  EXPECT_EQ(table.substr(0, table.find('\n', table.find('\n') + 1) + 1),
            "whetcal (MWIPS), 2 machines; ratios to #2 Test bench \xC2\xB7 AMD EPYC \xC2\xB7 2596 MHz \xC2\xB7 L3 32 MB, the slowest\n"
            "  #  Machine                                     n      median     cv         min         max  ratio (95% interval)             p\n")
      << table;
  EXPECT_NE(table.find("  Outliers (more than 3.5 modified z-scores from their machine's median; kept in every figure):\n"
                       "    #2  Whets.txt:500  900.000 MWIPS\n"),
            std::string::npos)
      << table;
  // 3286 / 2027.5 = 1.62. The sentence is checked in two pieces so that the resampled interval
  // between them need not be written out here.
  EXPECT_NE(table.find("  Server room A \xC2\xB7 AMD EPYC \xC2\xB7 2596 MHz \xC2\xB7 L3 32 MB ran 1.62 ("), std::string::npos)
      << table;
  // Every run of A beats every run of B: U = 40, p = 2 / C(13,5) = 0.0016.
  EXPECT_NE(table.find(" times as fast as Test bench \xC2\xB7 AMD EPYC \xC2\xB7 2596 MHz \xC2\xB7 L3 32 MB in whetcal (5 and 8 runs, p = 0.002)\n"),
            std::string::npos)
      << table;
  EXPECT_NE(table.find("in dhry (2 and 3 runs, too few runs for a test)\n"), std::string::npos) << table;
  EXPECT_NE(table.find("\nGeometric mean of each machine's ratios to #2 "), std::string::npos) << table;
  EXPECT_EQ(table.find("N1 MFLOPS"), std::string::npos);
  // The last option adds the figures of the single modules, which are absent by default.
  std::string modules = makeCompareFormatter({CompareFormat::Table, "", {}, true})->render(formsFixture());
  EXPECT_NE(modules.find("  N1 MFLOPS "), std::string::npos);
}

TEST(BenchresultsCompare, CarriesEveryFigureInJsonAndCsv) {
  std::vector<Record> records = formsFixture();
  // A sixth whetcal run of Server room A under another OS answer: it joins the machine's figures
  // and also opens a second configuration with one run.
  records.push_back(run(Program::Whetcal, "Server room A", 3290, "Debian 12, Linux 6.2", 900));
  auto json = nlohmann::json::parse(makeCompareFormatter({CompareFormat::Json, "", {}, false})->render(records));
  EXPECT_EQ(json.at("schema"), kCompareJsonSchema);
  ASSERT_EQ(json.at("machines").size(), 2u);  // each machine once
  const auto& a = json.at("machines")[0];
  EXPECT_EQ(a.at("machine").at("pc_model"), "Server room A");
  EXPECT_EQ(a.at("id").get<std::string>().size(), 16u);
  ASSERT_EQ(a.at("configurations").size(), 2u);
  EXPECT_EQ(a.at("configurations")[1].at("os_dos"), "Debian 12, Linux 6.2");
  EXPECT_EQ(a.at("configurations")[1].at("programs")[0].at("runs"), 1);
  const auto& whetcal = a.at("programs")[0];
  EXPECT_EQ(whetcal.at("program"), "whetcal");
  EXPECT_EQ(whetcal.at("runs"), 6);
  EXPECT_EQ(whetcal.at("median"), 3288.0);  // (3286 + 3290) / 2
  // at() throws when a key is missing, and is_number() rejects null, so each figure must be
  // present and filled in.
  for (const char* key : {"cv", "min", "max", "ratio", "ratio_low", "ratio_high", "u", "p_value"})
    EXPECT_TRUE(whetcal.at(key).is_number()) << key;
  EXPECT_EQ(whetcal.at("p_method"), "exact");
  EXPECT_EQ(json.at("machines")[1].at("programs")[0].at("outliers")[0].at("line"), 500);
  // Machines are referred to by their number counted from 1, the same one the table shows after #.
  EXPECT_EQ(json.at("programs")[0].at("machines"), nlohmann::json::array({1, 2}));
  EXPECT_EQ(json.at("programs")[0].at("baseline"), 2);

  std::string csv = makeCompareFormatter({CompareFormat::Csv, "", {}, false})->render(records);
  EXPECT_EQ(csv.substr(0, csv.find("\r\n")),
            "program,unit,machine,machine_id,machine_name,pc_model,cpu,clock_mhz,cache,configuration,"
            "hw_options,os_dos,baseline,records,runs,median,cv,min,max,ratio,ratio_low,ratio_high,"
            "p_value,p_method,outliers,geometric_mean");
  // A machine's row over all its configurations leaves configuration, hw_options and os_dos empty,
  // hence the four commas in a row before baseline 2.
  EXPECT_NE(csv.find("\r\nwhetcal,MWIPS,1," + a.at("id").get<std::string>() +
                     ",Server room A \xC2\xB7 AMD EPYC \xC2\xB7 2596 MHz \xC2\xB7 L3 32 MB,Server room A,AMD EPYC,2596,L3 32 MB,,,,2,6,6,3288.000000,"),
            std::string::npos)
      << csv;
  EXPECT_NE(csv.find(",exact,0,"), std::string::npos) << csv;
}

// Markdown that a Markdown processor renders as one table per program,
// an answer's markup characters shown as text.
TEST(BenchresultsCompare, WritesMarkdownThatRendersAsTables) {
#ifdef _WIN32
  GTEST_SKIP() << "the Markdown processor runs on the build machine";
#else
  // Tries the import, not just the interpreter, because python3 can be there without the module.
  if (std::system(kPython " -c 'import markdown' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3-markdown is not installed";
  std::vector<Record> records = formsFixture();
  for (Record& r : records)
    if (r.pcModel == "Test bench") r.pcModel = "Test|bench *x* <b>";
  const std::string file = ::testing::TempDir() + "compare.md";
  // Binary mode writes the line ends as rendered, and the unnamed stream closes the file before
  // Python reads it.
  std::ofstream(file, std::ios::binary)
      << makeCompareFormatter({CompareFormat::Markdown, "", {}, false})->render(records);
  // The shell takes the single-quoted script as one argument, so the double quotes inside reach
  // Python; the file's path arrives as sys.argv[1].
  std::string html = captured(
      std::string(kPython) + " -c 'import markdown,sys; print(markdown.markdown(open(sys.argv[1]).read(), "
      "extensions=[\"tables\"]))' " + file);
  std::size_t tables = 0;
  for (std::size_t at = html.find("<table>"); at != std::string::npos; at = html.find("<table>", at + 1)) ++tables;
  EXPECT_EQ(tables, 3u) << html;  // whetcal, dhry, the geometric means
  // The processor itself writes < and > as entities, so this is what the name looks like when it
  // has passed through as plain text.
  EXPECT_NE(html.find(">Test|bench *x* &lt;b&gt; \xC2\xB7 AMD EPYC"), std::string::npos) << html;
  EXPECT_EQ(html.find("<b>"), std::string::npos);
  EXPECT_EQ(html.find("<em>"), std::string::npos);
#endif
}

}  // namespace
