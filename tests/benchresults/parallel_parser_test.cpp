// SPDX-License-Identifier: MIT
// Reading a file in parts on worker threads gives the records and
// problems that reading it whole gives, in the same order, wherever the
// parts are cut; and a failure on either side stops the reading.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>

#include "results/parallel_parser.h"
#include "results/parser.h"
#include "tests/benchresults/expect_record.h"
#include "tests/benchresults/fixtures.h"
#include "tests/benchresults/in_parts.h"
#include "tests/support/text_compare.h"

using fixtures::replaceOnce;
using testsupport::crlf;

namespace {

// Records and problems in one text, in the order they came.
std::string summary(const std::vector<results::Record>& records,
                    const std::vector<results::Problem>& problems) {
  std::string all;
  for (const auto& r : records)
    all += "record " + std::to_string(r.line) + "-" + std::to_string(r.lastLine) + " " +
           results::programName(r.program) + " " + r.file + "\n" + r.raw + "\n";
  for (const auto& p : problems) all += results::describe(p) + "\n";
  return all;
}

std::string readInParts(const std::string& text, const results::ParallelOptions& options,
                        std::size_t block) {
  results::ParseOutcome all = testparts::parseInParts("Whets.txt", text, options, block);
  return summary(all.records, all.problems);
}

// A file with what makes cutting hard: a byte-order mark, CR LF and LF
// records, a record cut short just before the next one's ruler, notes and
// a stray ruler between records, a ruler whose title comes after blank
// lines, a title without its ruler, an overlong line, a run of blank
// lines too long for a record, a last line glued to the next ruler,
// binary junk, and a last record cut short without a line end.
std::string awkwardFile() {
  const std::string& w = fixtures::kWhetcal;
  const std::string& f = fixtures::kWhetform;
  const std::string& d = fixtures::kDhry;
  const std::string cutAfterN4 = w.substr(0, w.find("N5 sin"));
  std::string junk;
  unsigned state = 12345;
  for (int k = 0; k < 20000; ++k) {
    state = state * 1103515245u + 12345u;
    junk += char(state >> 23);
  }
  std::string text = "\xEF\xBB\xBF" + crlf(w) + d + f + cutAfterN4 + crlf(d) +
                     "Run with the cache off\nfan broken\n\n" + w + w.substr(0, w.find('\n') + 1) +
                     replaceOnce(f, "\n", "\n\n\n  \r\n") + d.substr(d.find('\n') + 1) +
                     std::string(3000, '-') + "\n" + replaceOnce(w, "Pentium Pro", std::string(5000, 'x')) +
                     replaceOnce(w, "Month run", std::string(70000, '\n') + "Month run") + crlf(f) +
                     w.substr(0, w.rfind("10.349") + 6) + w + junk + "\n" + d;
  for (int k = 0; k < 20; ++k) text += k % 3 ? w : k % 2 ? crlf(d) : f;
  return text + cutAfterN4.substr(0, cutAfterN4.size() - 5);
}

TEST(BenchresultsParallelParser, ReadsAFileInPartsAsItReadsWhole) {
  const std::string text = awkwardFile();
  results::ParseOutcome whole = results::parseText("Whets.txt", text);
  ASSERT_GE(whole.records.size(), 25u);
  ASSERT_GE(whole.problems.size(), 8u);
  const std::string expected = summary(whole.records, whole.problems);
  struct Case {
    std::size_t partBytes, maxPartBytes, block;
    unsigned workers;
  };
  const Case cases[] = {
      {1, 1 << 20, 0, 3},     // a part for every place to cut
      {700, 1 << 20, 7, 2},   // small parts from a source that hands out 7 bytes at a time
      {5000, 1 << 20, 0, 1},  // one worker
      {1 << 18, 1 << 20, 0, 4},
      {1 << 20, 1 << 20, 0, 3},  // the whole file in one part
      {1000, 4000, 0, 3},        // the junk has no place to cut: the rest is read in this thread
      {1, 1, 13, 2},             // no part at all is cut
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("parts of " + std::to_string(c.partBytes) + ", at most " +
                 std::to_string(c.maxPartBytes) + ", blocks of " + std::to_string(c.block) + ", " +
                 std::to_string(c.workers) + " workers");
    results::ParallelOptions options;
    options.partBytes = c.partBytes;
    options.maxPartBytes = c.maxPartBytes;
    options.workers = c.workers;
    EXPECT_EQ(readInParts(text, options, c.block), expected);
  }
}

class ThrowingPart : public testparts::KeepingPart {
 public:
  void record(const results::Record& r) override {
    if (r.program == results::Program::Dhry) throw std::runtime_error("no room");
    testparts::KeepingPart::record(r);
  }
};

TEST(BenchresultsParallelParser, AFailureInAWorkerOrInDeliveryStopsTheReading) {
  std::string text;
  for (int k = 0; k < 200; ++k) text += fixtures::kWhetcal;
  results::ParallelOptions options;
  options.partBytes = 4000;
  options.workers = 3;
  std::atomic<int> delivered{0};
  auto deliverOrFail = [&](results::PartSink&) {
    if (++delivered == 5) throw std::runtime_error("disk full");
  };
  results::TextSource source(text);
  EXPECT_THROW(results::parseResultsInParallel(
                   "Whets.txt", source, [] { return std::make_unique<testparts::KeepingPart>(); },
                   deliverOrFail, options),
               std::runtime_error);
  EXPECT_EQ(delivered, 5);

  text += fixtures::kDhry;
  for (int k = 0; k < 200; ++k) text += fixtures::kWhetcal;
  results::TextSource withDhry(text);
  delivered = 0;
  EXPECT_THROW(results::parseResultsInParallel(
                   "Whets.txt", withDhry, [] { return std::make_unique<ThrowingPart>(); },
                   [&](results::PartSink&) { ++delivered; }, options),
               std::runtime_error);
  EXPECT_LT(delivered, 200);
}

}  // namespace
