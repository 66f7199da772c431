// SPDX-License-Identifier: MIT
// The pages a group works with: a page per machine with its history, two
// machines side by side, where a record stands among the others, links
// that keep the selection, and the chart's log scale.

#include "tests/archive/archive_fixture.h"

#include "results/machine.h"
#include "results/parser.h"
#include "results/text.h"
#include "tests/support/text_compare.h"

namespace archivetest {
namespace {

// The example records (real runs, so their figures agree) and one of them
// run again on the same machine later, under another OS.
struct Examples {
  std::string whets = testsupport::readFile(EXAMPLES_DIR "/whets.txt");
  std::string dhry = testsupport::readFile(EXAMPLES_DIR "/dhry.txt");
  std::vector<results::Record> records = results::parseText("Whets.txt", whets).records;

  const results::Record& named(const std::string& machine, const std::string& cpu) const {
    for (const results::Record& r : records)
      if (r.pcModel == machine && r.cpu == cpu) return r;
    throw std::runtime_error("no example of " + machine);
  }
  static std::string id(const results::Record& r) { return results::MachineIdentity::of(r).id(); }
};

std::string again(std::string raw) {
  raw.replace(raw.find("Month run         10/1995"), 25, "Month run         4/1996 ");
  raw.replace(raw.find("OS/DOS            DOS 7"), 23, "OS/DOS            NT 4.0");
  return raw;
}

class ArchivePages : public ArchiveTest {
 protected:
  std::string body(const std::string& path, int status = 200) {
    auto r = server_->client()->Get(path.c_str());
    EXPECT_TRUE(r) << path;
    if (!r) return "";
    EXPECT_EQ(r->status, status) << path << "\n" << r->body;
    return r->body;
  }
  Examples examples_;
};

TEST_P(ArchivePages, AMachineHasAPageWithItsHistoryAndConfigurations) {
  serve();
  const results::Record& bench = examples_.named("Test bench", "P6");
  ASSERT_EQ(upload(examples_.whets).first, 200);
  ASSERT_EQ(upload(again(bench.raw), "later.txt").first, 200);
  std::string id = Examples::id(bench);

  std::string page = body("/machines/" + id);
  EXPECT_NE(page.find("<h1>Test bench \xC2\xB7 P6 \xC2\xB7 200 MHz \xC2\xB7 256K</h1>"),
            std::string::npos)
      << page;
  // Both runs, oldest first, each linking to its record; both
  // configurations; the rating over time, a point per run.
  EXPECT_LT(page.find(">10/1995<"), page.find(">4/1996<"));
  EXPECT_NE(page.find("<li>DOS 7 (1 record)</li>"), std::string::npos) << page;
  EXPECT_NE(page.find("<li>NT 4.0 (1 record)</li>"), std::string::npos) << page;
  std::size_t points = 0;
  for (std::size_t at = page.find("<circle "); at != std::string::npos;
       at = page.find("<circle ", at + 1))
    ++points;
  EXPECT_EQ(points, 2u);
  EXPECT_EQ(page.find("Server room A</td>"), std::string::npos);  // another machine's run
  // A form to set it beside another machine.
  std::string server = Examples::id(examples_.named("Server room A", "K6-2"));
  EXPECT_NE(page.find("<option value=\"" + server + "\">"), std::string::npos) << page;
  body("/machines/0123456789abcdef", 404);

  // Every machine name links to its page.
  std::string list = body("/?sort=date");
  EXPECT_NE(list.find("<a href=\"/machines/" + id + "\">Test bench</a>"), std::string::npos)
      << list;
}

TEST_P(ArchivePages, TwoMachinesSideBySideWithRatiosAndTheFasterMarked) {
  serve();
  ASSERT_EQ(upload(examples_.whets).first, 200);
  const results::Record &a = examples_.named("Test bench", "P6"),
                        &b = examples_.named("Server room A", "K6-2");
  std::string page = body("/compare?a=" + Examples::id(a) + "&b=" + Examples::id(b));
  // MWIPS and each module: A's mean, B's, B / A, the faster.
  auto row = [&](const std::string& measure, const std::string& aValue, const std::string& bValue) {
    double ratio = std::stod(bValue) / std::stod(aValue);
    bool bFaster = ratio > 1;
    std::string expected = "<tr><th>" + measure + "</th><td class=\"number\">" +
                           (bFaster ? aValue : "<strong>" + aValue + "</strong>") +
                           "</td><td class=\"number\">" +
                           (bFaster ? "<strong>" + bValue + "</strong>" : bValue) +
                           "</td><td class=\"number\">" + results::fixedText(ratio, 3) +
                           "</td><td>" + (bFaster ? "B" : "A") + "</td></tr>";
    EXPECT_NE(page.find(expected), std::string::npos) << expected << "\n" << page;
  };
  row("MWIPS", a.mwips.text, b.mwips.text);
  row("N3 MOPS", a.modules[2].rate.text, b.modules[2].rate.text);
  EXPECT_EQ(page.find("<h2>dhry</h2>"), std::string::npos);
  body("/compare?a=" + Examples::id(a) + "&b=nothing", 400);
  body("/compare?a=" + Examples::id(a) + "&b=0123456789abcdef", 404);
}

TEST_P(ArchivePages, ARecordSaysWhereItStandsAmongItsProgramAndItsCpu) {
  serve();
  auto [status, answer] = upload(examples_.whets);
  ASSERT_EQ(status, 200);
  // The Library terminal's whetcal run (P55C, 153.820 MWIPS) is faster
  // than 2 of the 4 whetcal runs, and than the other P55C run of the 2.
  const results::Record& terminal = examples_.named("Library terminal", "P55C");
  long long id = 0;
  for (const Json& a : answer["accepted"])
    if (a["line"] == terminal.line) id = a["id"];
  std::string page = body("/records/" + std::to_string(id));
  EXPECT_NE(page.find("faster than 50 % of the 4 whetcal records, and than 50 % of the 2 with "
                      "CPU P55C"),
            std::string::npos)
      << page;
  // A record whose figures disagree is not ranked.
  auto [edited, added] = upload(whetcalOf("Edited", "99.999"), "edited.txt");
  ASSERT_EQ(edited, 200);
  page = body("/records/" + std::to_string(added["accepted"][0]["id"].get<long long>()));
  EXPECT_NE(page.find("not ranked: its figures disagree"), std::string::npos);
}

TEST_P(ArchivePages, LinksKeepTheSelectionAndTheChartTakesALogScale) {
  serve();
  ASSERT_EQ(upload(examples_.whets).first, 200);
  ASSERT_EQ(upload(examples_.dhry, "Dhry.txt").first, 200);
  std::string page = body("/?program=whetcal&sort=date");
  for (const char* link : {"href=\"/api/records?program=whetcal&amp;sort=date\"",
                           "href=\"/api/records.csv?program=whetcal&amp;sort=date\"",
                           "&amp;scale=log\">Logarithmic scale</a>",
                           "<div class=\"scroll\"><table>",
                           "href=\"/?program=whetcal&amp;sort=program\">Program</a>"})
    EXPECT_NE(page.find(link), std::string::npos) << link << "\n" << page;
  // The log axis runs over whole decades: 10, 100, 1000 MWIPS for ratings
  // from 95 to 240, and a bar for the slowest.
  std::string chart = body("/chart.svg?program=whetcal&scale=log");
  for (const char* tick : {">10</text>", ">100</text>", ">1000</text>"})
    EXPECT_NE(chart.find(tick), std::string::npos) << tick;
  EXPECT_EQ(body("/chart.svg?program=whetcal").find(">1000</text>"), std::string::npos);
  body("/chart.svg?scale=cubic", 400);
}

INSTANTIATE_TEST_SUITE_P(ArchiveStores, ArchivePages,
                         ::testing::Values(Backend::Sqlite, Backend::Postgresql), backendName);

}  // namespace
}  // namespace archivetest
