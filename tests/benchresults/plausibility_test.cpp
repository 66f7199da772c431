// SPDX-License-Identifier: MIT
// Whether a record's own figures agree: every record the programs file
// does (run here under driven clocks), and each kind of hand edit is
// caught with its reason.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "results/parser.h"
#include "results/plausibility.h"
#include "tests/benchresults/fixtures.h"
#include "tests/support/run_program.h"
#include "tests/support/text_compare.h"

namespace {

std::string edited(std::string text, const std::vector<std::pair<std::string, std::string>>& edits) {
  for (const auto& [from, to] : edits) {
    std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    for (; at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
  }
  return text;
}

std::string reasonsOf(const std::string& text) {
  results::ParseOutcome parsed = results::parseText("Whets.txt", text);
  EXPECT_EQ(parsed.records.size(), 1u);
  std::string all;
  if (parsed.records.empty()) return all;
  for (const std::string& reason : results::inconsistencies(parsed.records[0]))
    all += reason + "\n";
  return all;
}

TEST(BenchresultsPlausibility, HandEditedRecordsAreFlaggedWithTheirReason) {
  struct Case {
    const std::string& record;
    std::vector<std::pair<std::string, std::string>> edits;
    std::string reason;  // "" for a record whose figures agree
  };
  const Case cases[] = {
      {fixtures::kWhetcal, {}, ""},
      {fixtures::kWhetcalNoQuestions, {}, ""},
      {fixtures::kDhry, {}, ""},
      // The table's rating raised, the spreadsheet line left.
      {fixtures::kWhetcal,
       {{"78.873               3.550", "99.999               3.550"}},
       "the spreadsheet line's MWIPS 78.873 is not the table's MWIPS 99.999"},
      {fixtures::kWhetcal,
       {{"78.873    10.752", "99.873    10.752"}},
       "the spreadsheet line's MWIPS 99.873 is not the table's MWIPS 78.873"},
      {fixtures::kWhetcal,
       {{"10.752               0.050", "11.752               0.050"}},
       "the spreadsheet line's Mflops1 10.752 is not the table's N1's rate 11.752"},
      // A rate raised in both places: its time no longer fits the passes.
      {fixtures::kWhetcal,
       {{"5.796", "9.796"}},
       "MWIPS and the total time give 28.0 passes; the modules' rates and times give N3 47.3"},
      {fixtures::kWhetcal,
       {{"17.640     0.500", "17.640     0.900"}},
       "the module times add up to 3.950 s, not the total 3.550 s"},
      // Every figure raised alike, to 28.5 passes: no run has half a pass.
      {fixtures::kWhetcal,
       {{"78.873", "80.282"}, {"10.752", "10.944"}, {"7.526", "7.661"}, {"5.796", "5.899"},
        {"17.640", "17.955"}, {"4.659", "4.742"}, {"30.206", "30.746"}, {"10.349", "10.534"},
        {"2.083", "2.120"}},
       "MWIPS and the module figures give 28.5 passes, not a whole number"},
      // The test fixture's whetform record was written by hand.
      {fixtures::kWhetform, {}, "MWIPS and the total time give 80.2 passes"},
      {fixtures::kDhry,
       {{"27730", "37730"}},
       "37730 Dhrystones per second is not one run in 36.06 microseconds"},
      {fixtures::kDhry,
       {{"36.06", "26.06"}},
       "27730 Dhrystones per second is not one run in 26.06 microseconds"},
      {fixtures::kDhry,
       {{"15.78", "25.78"}},
       "VAX MIPS 25.78 is not 27730 Dhrystones per second / 1757"},
  };
  for (const Case& c : cases) {
    std::string reasons = reasonsOf(testsupport::crlf(edited(c.record, c.edits)));
    if (c.reason.empty())
      EXPECT_EQ(reasons, "") << c.record;
    else
      EXPECT_NE(reasons.find(c.reason), std::string::npos)
          << "expected: " << c.reason << "\nfound: " << reasons;
  }
}

// (Where the tests start the programs: not in the Windows build, whose
// programs the native build's tests run.)
#ifdef WHETCAL_PATH
// The suite's programs under clocks of several steps, each giving other
// pass counts, module times and rates: every record they file agrees.
TEST(BenchresultsPlausibility, EveryRecordTheProgramsFileIsConsistent) {
  struct Program {
    const char* path;
    const char* file;
    std::vector<const char*> steps;
  };
  std::vector<Program> programs = {{WHETCAL_PATH, "Whets.txt", {"i0.5", "i0.281", "i0.77", "i1.3"}}};
#ifdef WHETFORM_PATH
  programs.push_back({WHETFORM_PATH, "Whets.txt", {"i0.5", "i0.77", "i1.3"}});
#endif
#ifdef DHRY_PATH
  programs.push_back({DHRY_PATH, "Dhry.txt", {"i6", "i5.37", "i13.7"}});
#endif
  for (const Program& p : programs) {
    std::string dir = testsupport::makeTempDir("plausibility-");
    for (const char* step : p.steps) {
      testsupport::RunOptions options;
      options.args = {"N"};
      options.workDir = dir;
      options.fakeTime = std::string("@2026-03-05 10:00:00 ") + step;
      options.timeoutSeconds = 120;
      testsupport::RunResult run = testsupport::runProgram(p.path, options);
      ASSERT_EQ(run.exitCode, 0) << p.path << " " << step << run.err;
    }
    results::ParseOutcome parsed =
        results::parseText(p.file, testsupport::readFile(dir + "/" + p.file));
    EXPECT_EQ(parsed.records.size(), p.steps.size()) << p.path;
    for (const results::Record& r : parsed.records) {
      std::vector<std::string> reasons = results::inconsistencies(r);
      EXPECT_TRUE(reasons.empty()) << p.path << " line " << r.line << ": " << reasons.front()
                                   << "\n" << r.raw;
    }
    testsupport::removeTree(dir);
  }
}
#endif  // WHETCAL_PATH

}  // namespace
