// SPDX-License-Identifier: MIT
// The archive's HTTP API and pages, the same suite against SQLite and
// PostgreSQL: uploads and their answers, the selection of the command
// line in SQL, the CSV and record endpoints, the limits and the token,
// escaping, and the schema's version.

#include "tests/archive/archive_fixture.h"
#include "results/parallel_parser.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <future>
#include <regex>
#include <sstream>

#include "archive/commands.h"
#include "archive/ingest.h"
#include "archive/schema.h"
#include "archive/server.h"
#include "results/compare.h"
#include "results/formatter.h"
#include "results/machine.h"
#include "results/parser.h"
#include "results/text.h"
#include "tests/support/text_compare.h"

namespace archivetest {
namespace {

using testsupport::crlf;

// Four records in two files: their machines in each order are known.
const std::string kWhets =
    whetcalOf("Alpha", "78.873") + fixtures::kWhetform + whetcalOf("Beta", "99.999");
const std::string kDhry = fixtures::kDhry;

std::vector<std::string> machines(const Json& answer) {
  std::vector<std::string> names;
  for (const Json& r : answer["records"])
    names.push_back(r["pc_model"].get<std::string>().substr(0, 5));
  return names;
}

// What does not depend on the store (the server's limits, the upload
// command) runs on SQLite alone.
class ArchiveServer : public ArchiveTest {};

class ArchiveApi : public ArchiveTest {
 protected:
  // These tests hold the answers against the command line's outputs,
  // which show every answer; what a reader sees of the personal answers
  // is ArchivePrivacy's.
  RunningServer& serve(archive::ServerOptions options = {}) {
    options.publicFields = results::kAllPersonalFields;
    return ArchiveTest::serve(options);
  }
  void uploadBoth() {
    ASSERT_EQ(upload(crlf(kWhets)).first, 200);
    ASSERT_EQ(upload(crlf(kDhry), "Dhry.txt").first, 200);
  }
  // A database of that schema version with four records, opened.
  void migrateFrom(int previous);
};

TEST_P(ArchiveApi, UploadAnswersWhatWasAcceptedAlreadyPresentAndRejected) {
  serve();
  std::string body = crlf(whetcalOf("Alpha") + "a stray line\n" + kDhry);
  auto [status, first] = upload(body);
  ASSERT_EQ(status, 200) << first.dump();
  ASSERT_EQ(first["accepted"].size(), 2u);
  EXPECT_EQ(first["accepted"][0]["line"], 1);
  EXPECT_EQ(first["duplicates"].size(), 0u);
  ASSERT_EQ(first["rejected"].size(), 1u);
  EXPECT_EQ(first["rejected"][0]["line"], 33);
  EXPECT_NE(first["rejected"][0]["reason"].get<std::string>().find("a stray line"),
            std::string::npos);

  // The same records again, with LF line ends and in another file: kept
  // once, answered with the ids they already have.
  auto [again, second] = upload(whetcalOf("Alpha") + kDhry, "other.txt");
  ASSERT_EQ(again, 200);
  EXPECT_EQ(second["accepted"].size(), 0u);
  ASSERT_EQ(second["duplicates"].size(), 2u);
  EXPECT_EQ(second["duplicates"][1]["id"], first["accepted"][1]["id"]);
  EXPECT_EQ(store_->count(), 2);

  // A record twice in one upload is stored once, its second copy answered
  // with the first one's id; records old and new keep the upload's order.
  auto [mixed, third] = upload(whetcalOf("Gamma") + whetcalOf("Alpha") + whetcalOf("Gamma"));
  ASSERT_EQ(mixed, 200);
  ASSERT_EQ(third["accepted"].size(), 1u);
  ASSERT_EQ(third["duplicates"].size(), 2u);
  EXPECT_EQ(third["duplicates"][0]["id"], first["accepted"][0]["id"]);
  EXPECT_EQ(third["duplicates"][1]["id"], third["accepted"][0]["id"]);
  EXPECT_EQ(third["duplicates"][1]["line"], 65);
  EXPECT_EQ(store_->count(), 3);

  // The raw text is kept byte for byte, CR LF included.
  auto [found, record] =
      get("/api/records/" + std::to_string(first["accepted"][1]["id"].get<long long>()));
  ASSERT_EQ(found, 200);
  EXPECT_EQ(record["raw"], crlf(kDhry.substr(0, kDhry.size() - 1)));  // up to its last line
  EXPECT_EQ(record["program"], "dhry");
  EXPECT_EQ(record["line"], 34);

  // Nothing readable: a 4xx with the reasons, and nothing stored.
  for (const std::string& bad :
       {std::string(), std::string("hello\n"), whetcalOf("X").substr(0, 900)}) {
    auto [refused, answer] = upload(bad);
    EXPECT_EQ(refused, 422) << bad;
    EXPECT_GE(answer["rejected"].size(), 1u);
  }
  EXPECT_EQ(store_->count(), 3);
}

// An upload far larger than the parts it is read in (on worker threads)
// is answered as one whole: every record in order, on its own line, a
// stray line deep inside it rejected on its line.
TEST_P(ArchiveApi, ALargeUploadIsAnsweredAsOneWhole) {
  serve();
  constexpr int kRecords = 600, kStray = 450;
  const std::string one = whetcalOf("M");
  const long lines = long(std::count(one.begin(), one.end(), '\n'));
  std::string body;
  for (int k = 0; k < kRecords; ++k) {
    if (k == kStray) body += "a stray line\n";
    body += whetcalOf("Machine " + std::to_string(k));
  }
  ASSERT_GT(body.size(), 3 * results::ParallelOptions{}.partBytes);
  auto [status, answer] = upload(body);
  ASSERT_EQ(status, 200);
  ASSERT_EQ(answer["accepted"].size(), std::size_t(kRecords));
  long long previous = 0;
  for (int k = 0; k < kRecords; ++k) {
    const Json& a = answer["accepted"][std::size_t(k)];
    EXPECT_EQ(a["line"], 1 + k * lines + (k >= kStray)) << "record " << k;
    EXPECT_GT(a["id"].get<long long>(), previous) << "record " << k;
    previous = a["id"].get<long long>();
  }
  ASSERT_EQ(answer["rejected"].size(), 1u);
  EXPECT_EQ(answer["rejected"][0]["line"], 1 + kStray * lines);
  auto [found, record] = get("/api/records/" + std::to_string(previous));
  ASSERT_EQ(found, 200);
  EXPECT_EQ(record["pc_model"], "Machine " + std::to_string(kRecords - 1));
}

TEST_P(ArchiveApi, SelectionsSortFilterAndPageAsTheCommandLineDoes) {
  serve();
  uploadBoth();
  struct Case {
    std::string query;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"", {"Alpha", "Zeos,", "Beta", "Gatew"}},
      {"sort=file&reverse=1", {"Gatew", "Beta", "Zeos,", "Alpha"}},
      // Each program ranked apart (whetcal, whetform, dhry). A ranking
      // leaves out the records whose figures disagree (the hand-made
      // whetform record, and Beta's rating) unless asked to include them.
      {"sort=rating", {"Alpha", "Gatew"}},
      {"sort=rating&include=inconsistent", {"Beta", "Alpha", "Zeos,", "Gatew"}},
      {"sort=rating&reverse=1&include=inconsistent", {"Alpha", "Beta", "Zeos,", "Gatew"}},
      // Newest first; ties in upload order, also reversed.
      {"sort=date", {"Alpha", "Zeos,", "Beta", "Gatew"}},
      {"sort=date&reverse=1", {"Gatew", "Alpha", "Zeos,", "Beta"}},
      // By program name, each in upload order.
      {"sort=program", {"Gatew", "Alpha", "Beta", "Zeos,"}},
      {"sort=program&reverse=1", {"Zeos,", "Alpha", "Beta", "Gatew"}},
      {"program=whetcal", {"Alpha", "Beta"}},
      {"program=whetcal&sort=rating&include=inconsistent", {"Beta", "Alpha"}},
      {"program=dhry", {"Gatew"}},
      {"match=cpu%3DPENTIUM%20P5", {"Zeos,"}},
      {"match=cpu%3Dpentium&match=from%3Duk", {"Zeos,"}},
      {"match=pc_model%3D%22P5-90", {"Gatew"}},
      {"match=email%3Dnobody", {}},
      {"field=cpu&text=pro&program=whetcal&reverse=1", {"Beta", "Alpha"}},
      {"limit=2&offset=1", {"Zeos,", "Beta"}},
      {"limit=2&offset=4", {}},
  };
  for (const Case& c : cases) {
    auto [status, answer] = get("/api/records?" + c.query);
    ASSERT_EQ(status, 200) << c.query << answer.dump();
    EXPECT_EQ(machines(answer), c.expected) << c.query;
  }
  // The answers are written as they go, in the bytes of nlohmann-json's
  // indented dump of the same values.
  for (const char* path : {"/api/records?limit=2&offset=1", "/api/records/1", "/api/records"}) {
    auto answer = server_->client()->Get(path);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->body,
              nlohmann::ordered_json::parse(answer->body)
                      .dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) +
                  "\n")
        << path;
  }
  // A cursor of the program order walks it one record a page.
  std::vector<std::string> walked;
  for (std::string path = "/api/records?sort=program&limit=1";;) {
    Json answer = get(path).second;
    for (const std::string& m : machines(answer)) walked.push_back(m);
    if (!answer["next"].is_string() || walked.size() > 4) break;
    path = "/api/records?sort=program&limit=1&after=" + answer["next"].get<std::string>();
  }
  EXPECT_EQ(walked, (std::vector<std::string>{"Gatew", "Alpha", "Beta", "Zeos,"}));
  EXPECT_EQ(get("/api/records?sort=program&after=pnothing-1-1").first, 400);
  EXPECT_EQ(get("/api/records?limit=2&offset=1").second["next_offset"], 3);
  EXPECT_TRUE(get("/api/records?limit=2&offset=2").second["next_offset"].is_null());
}

// Ties in every order (three records of one rating and date, two
// programs): the pages that the cursors lead through hold the whole
// selection once, in its order.
TEST_P(ArchiveApi, CursorsLeadThroughEveryOrderAsOnePageHoldsIt) {
  serve();
  uploadBoth();
  ASSERT_EQ(upload(whetcalOf("Tie 1") + whetcalOf("Tie 2") + whetcalOf("Tie 3") +
                   whetcalOf("Delta", "11.111"))
                .first,
            200);
  for (std::string order : {"sort=file", "sort=rating", "sort=date"})
    for (std::string filter : {"", "&reverse=1", "&program=whetcal", "&program=whetcal&reverse=1",
                               "&match=cpu%3Dpentium"}) {
      std::string query = order + filter;
      std::vector<std::string> whole = machines(get("/api/records?limit=1000&" + query).second);
      for (int limit : {1, 2, 3}) {
        std::vector<std::string> walked;
        std::string at = "/api/records?limit=" + std::to_string(limit) + "&" + query;
        for (int pages = 0; pages < 20; ++pages) {
          auto [status, answer] = get(at);
          ASSERT_EQ(status, 200) << at << answer.dump();
          for (const std::string& m : machines(answer)) walked.push_back(m);
          EXPECT_EQ(answer["offset"],
                    (long long)walked.size() - (long long)answer["records"].size());
          if (answer["next"].is_null()) break;
          EXPECT_EQ(answer["next_offset"], (long long)walked.size());
          at = "/api/records?limit=" + std::to_string(limit) + "&" + query +
               "&after=" + answer["next"].get<std::string>();
        }
        EXPECT_EQ(walked, whole) << query << " limit " << limit;
      }
    }

  // The page's own links: the next page continues from the cursor.
  auto first = server_->client()->Get("/?sort=rating&limit=1");
  ASSERT_TRUE(first);
  std::size_t at = first->body.find("href=\"/?sort=rating&amp;after=");
  ASSERT_NE(at, std::string::npos) << first->body;
  std::string link = first->body.substr(at + 6, first->body.find('"', at + 6) - at - 6);
  for (std::size_t amp; (amp = link.find("&amp;")) != std::string::npos;) link.replace(amp, 5, "&");
  auto second = server_->client()->Get((link + "&limit=1").c_str());
  ASSERT_TRUE(second);
  EXPECT_EQ(second->status, 200);
  EXPECT_NE(second->body.find("Records 2 to 2"), std::string::npos) << second->body;
  EXPECT_NE(second->body.find("offset=0"), std::string::npos);  // the previous page
}

// Every order and filter reads its page from an index, at any depth: the
// database's plan never scans the records table; on SQLite a search of
// three characters or more starts from the trigram index (PostgreSQL's
// planner weighs its index against the others by the table's size, which
// the benchmark measures). (Pages by rating hold consistent records
// only, from indexes of their own; elsewhere that filter is checked on
// the rows, where skipping an offset reads every row skipped while a
// cursor still seeks in an index.)
TEST_P(ArchiveApi, EveryPageIsReadFromAnIndex) {
  archive::PageKey after{1, 78.873, 202603, 7};
  results::FieldMatch cpu;
  ASSERT_EQ(results::parseMatch("cpu=Pentium", cpu), "");
  for (results::SortKey sort :
       {results::SortKey::File, results::SortKey::Rating, results::SortKey::Date})
    for (bool reverse : {false, true})
      for (bool program : {false, true})
        for (bool consistent : {false, true})
          for (bool match : {false, true})
            for (bool cursor : {false, true}) {
              // Other orders than rating take the consistent filter on the
            // comparisons only, which read the whole selection anyway.
            if (consistent && !cursor && sort != results::SortKey::Rating) continue;
              archive::Query q;
              q.sort = sort;
              q.reverse = reverse;
              if (program) q.program = results::Program::Whetcal;
              q.includeInconsistent = !consistent;
              if (match) q.matches.push_back(cpu);
              if (cursor)
                q.after = after;
              else
                q.offset = 500000;
              std::string plan = store_->explain(q);
              std::string lower = plan;
              for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
              std::istringstream lines(lower);
              for (std::string line; std::getline(lines, line);) {
                // Of the records, or of the pages' JSON of them.
                bool sqliteScan =
                    std::regex_search(line, std::regex("scan (records|r|record_json|j)( |$)")) &&
                    line.find("using") == std::string::npos;
                bool postgresScan = line.find("seq scan on record") != std::string::npos;
                EXPECT_FALSE(sqliteScan || postgresScan)
                    << "sort " << int(sort) << " reverse " << reverse << " program " << program
                    << " consistent " << consistent << " match " << match << " cursor " << cursor
                    << ":\n"
                    << plan;
              }
              if (match && GetParam() == Backend::Sqlite)
                EXPECT_NE(plan.find("records_search VIRTUAL TABLE"), std::string::npos) << plan;
            }
}

TEST_P(ArchiveApi, MatchIsSplitAtItsFirstEqualsSignAndErrorsNameTheParameter) {
  serve();
  uploadBoth();
  // The form a shell user types, the encoded one, and a text that holds
  // an equals sign itself.
  for (const char* query : {"match=cpu=PENTIUM%20P5", "match=cpu%3DPENTIUM%20P5"})
    EXPECT_EQ(machines(get(std::string("/api/records?") + query).second),
              std::vector<std::string>{"Zeos,"})
        << query;
  auto [status, none] = get("/api/records?match=cpu=P5=x");
  EXPECT_EQ(status, 200);
  EXPECT_EQ(none["records"].size(), 0u);
  for (const char* query : {"match=cpu", "match=colour=red", "match==P6"}) {
    auto [refused, answer] = get(std::string("/api/records?") + query);
    EXPECT_EQ(refused, 400) << query;
    std::string error = answer["error"];
    EXPECT_EQ(error.compare(0, 5, "match"), 0) << error;
    EXPECT_EQ(error.find("--"), std::string::npos) << error;
  }
}

// Each kind of body a client may send: the file's bytes are taken, a form
// is refused with how to send the file, and nothing reaches a 500.
TEST_P(ArchiveApi, EveryBodyTypeGetsAnAnswerAndAFormA415) {
  serve();
  struct Case {
    const char* type;
    std::string body;
    int status;
  };
  const std::string form =
      "--XyZ\r\nContent-Disposition: form-data; name=\"f\"; filename=\"Dhry.txt\"\r\n"
      "Content-Type: text/plain\r\n\r\n" +
      crlf(kDhry) + "\r\n--XyZ--\r\n";
  const Case cases[] = {
      {"text/plain", crlf(kDhry), 200},
      {"application/octet-stream", crlf(whetcalOf("Octet")), 200},
      {"", crlf(whetcalOf("Untyped")), 200},
      {"multipart/form-data; boundary=XyZ", form, 415},
      {"Multipart/Mixed; boundary=XyZ", form, 415},
      {"application/x-www-form-urlencoded", "f=" + crlf(kDhry), 415},
      {"application/json", "{\"records\": []}", 422},
      {"text/plain; charset=utf-8", std::string("\0\xff\xfe", 3), 422},
  };
  for (const Case& c : cases) {
    auto r = server_->client()->Post("/api/records?file=Dhry.txt", c.body, c.type);
    ASSERT_TRUE(r) << c.type;
    EXPECT_EQ(r->status, c.status) << c.type << ": " << r->body;
    Json answer = Json::parse(r->body, nullptr, false);
    EXPECT_TRUE(answer.is_object()) << r->body;
    if (c.status == 415)
      EXPECT_NE(answer["error"].get<std::string>().find("curl --data-binary @Whets.txt"),
                std::string::npos);
  }
  EXPECT_EQ(store_->count(), 3);
}

TEST_P(ArchiveApi, CsvIsValidUtf8AndTheRawTextKeepsTheBytes) {
  serve();
  std::string record = whetcalOf("M\x81nchen lab");  // a DOS code page's u-umlaut
  auto [status, answer] = upload(crlf(record));
  ASSERT_EQ(status, 200);
  auto csv = server_->client()->Get("/api/records.csv");
  ASSERT_TRUE(csv);
  EXPECT_EQ(results::validUtf8(csv->body), csv->body);
  EXPECT_NE(csv->body.find("M\xEF\xBF\xBDnchen lab"), std::string::npos) << csv->body;
  std::optional<archive::StoredRecord> stored = store_->find(answer["accepted"][0]["id"]);
  ASSERT_TRUE(stored);
  EXPECT_NE(stored->raw.find("M\x81nchen lab"), std::string::npos);
  // Asked for by every browser on every page.
  auto icon = server_->client()->Get("/favicon.ico");
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->status, 204);
}

TEST_P(ArchiveApi, CsvIsTheCommandLinesCsvOfTheSelection) {
  serve();
  uploadBoth();
  std::vector<results::Record> records = results::parseText("Whets.txt", crlf(kWhets)).records;
  for (auto& r : results::parseText("Dhry.txt", crlf(kDhry)).records) records.push_back(r);
  auto answer = server_->client()->Get("/api/records.csv");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->get_header_value("Content-Type"), "text/csv; charset=utf-8");
  EXPECT_EQ(answer->body, results::makeCsvFormatter()->render(records));
}

TEST_P(ArchiveApi, AnInconsistentRecordIsKeptMarkedAndLeftOutOfRankings) {
  serve();
  // The table's rating raised by hand; its spreadsheet line still says
  // 78.873.
  std::string edited = whetcalOf("Edited", "99.999");
  auto [status, answer] = upload(whetcalOf("Honest") + edited);
  ASSERT_EQ(status, 200);
  ASSERT_EQ(answer["accepted"].size(), 2u);
  Json listed = get("/api/records").second["records"];
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0]["consistent"], true);
  EXPECT_FALSE(listed[0].contains("inconsistencies"));
  EXPECT_EQ(listed[1]["consistent"], false);
  EXPECT_NE(listed[1]["inconsistencies"][0].get<std::string>().find(
                "the spreadsheet line's MWIPS 78.873 is not the table's MWIPS 99.999"),
            std::string::npos)
      << listed[1].dump();
  // Left out of the ranking, the comparison and the chart unless asked.
  for (const char* include : {"", "&include=inconsistent"}) {
    bool all = *include != 0;
    EXPECT_EQ(get(std::string("/api/records?sort=rating") + include).second["records"].size(),
              all ? 2u : 1u);
    Json compared = get(std::string("/api/compare?x=1") + include).second;
    EXPECT_EQ(compared.dump().find("Edited") != std::string::npos, all) << compared.dump();
    auto chart = server_->client()->Get((std::string("/chart.svg?x=1") + include).c_str());
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->body.find("Edited") != std::string::npos, all);
  }
  // The page marks it, with its reason.
  auto page = server_->client()->Get("/?sort=file");
  ASSERT_TRUE(page);
  EXPECT_NE(page->body.find("title=\"the spreadsheet line&apos;s MWIPS 78.873"), std::string::npos)
      << page->body;
  EXPECT_EQ(get("/api/records?include=everything").first, 400);
}

TEST_P(ArchiveApi, CompareGroupsTheSelectionAsTheCommandLineDoes) {
  serve();
  std::string second = whetcalOf("Alpha", "88.888");
  uploadBoth();
  ASSERT_EQ(upload(second, "again.txt").first, 200);
  std::vector<results::Record> records = results::parseText("Whets.txt", crlf(kWhets)).records;
  records.push_back(results::parseText("again.txt", second).records.at(0));
  records.erase(records.begin() + 1);  // the whetform record
  for (const std::string& baseline : {std::string(), std::string("beta")}) {
    auto expected = results::makeCompareFormatter({results::CompareFormat::Json, baseline, {}})
                        ->render(records);
    auto answer =
        server_->client()->Get(
            ("/api/compare?program=whetcal&include=inconsistent&baseline=" + baseline).c_str());
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(Json::parse(answer->body), Json::parse(expected)) << baseline;
  }
  // Beta is fastest and Alpha (2 records) the baseline, the slowest; each
  // machine's name links to its page, each column sorts by a plain link.
  auto page = server_->client()->Get("/compare?program=whetcal&include=inconsistent");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  const std::string& body = page->body;
  EXPECT_NE(body.find("<h2>whetcal (MWIPS)</h2>"), std::string::npos) << body;
  EXPECT_NE(body.find("<td class=\"number\">baseline</td>"), std::string::npos) << body;
  std::string alpha =
      results::MachineIdentity::of(results::parseText("a", whetcalOf("Alpha")).records.at(0)).id();
  EXPECT_NE(body.find("<a href=\"/machines/" + alpha + "\">Alpha"), std::string::npos) << body;
  EXPECT_NE(body.find("column=median&amp;direction=desc\">Median</a>"), std::string::npos) << body;
  EXPECT_LT(body.find(">Beta"), body.find(">Alpha"));
  EXPECT_NE(body.find(" times as fast as Alpha"), std::string::npos);
  auto byName = server_->client()->Get("/compare?program=whetcal&column=machine&direction=asc");
  ASSERT_TRUE(byName);
  EXPECT_LT(byName->body.find(">Alpha"), byName->body.find(">Beta"));
  for (const char* path : {"/api/compare?baseline=nowhere", "/compare?baseline=9", "/compare?column=speed"}) {
    auto refused = server_->client()->Get(path);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 400) << path;
  }
}

TEST_P(ArchiveApi, BadRequestsGetA4xxWithTheReason) {
  serve();
  const std::pair<std::string, int> cases[] = {
      {"/api/records?sort=fast", 400},
      {"/api/records?program=whetstone", 400},
      {"/api/records?limit=0", 400},
      {"/api/records?limit=1001", 400},
      {"/api/records?limit=ten", 400},
      {"/api/records?offset=-1", 400},
      {"/api/records?match=colour%3Dred", 400},
      {"/api/records?match=cpu", 400},
      {"/api/records?reverse=maybe", 400},
      // A cursor is of one order, and continues from where it points.
      {"/api/records?after=x", 400},
      {"/api/records?sort=rating&after=f7-1", 400},
      {"/api/records?after=f7-1&offset=1", 400},
      {"/api/records?after=f0-1", 400},
      {"/api/records?sort=rating&after=r1-7ff8000000000000-7-1", 400},
      {"/api/records/999", 404},
      {"/api/nothing", 404},
  };
  for (const auto& [path, expected] : cases) {
    auto [status, answer] = get(path);
    EXPECT_EQ(status, expected) << path;
    EXPECT_TRUE(answer.is_object() && answer["error"].is_string()) << path;
  }
  auto page = server_->client()->Get("/?sort=fast");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 400);
  EXPECT_NE(page->body.find("sort must be rating, date, file or program"), std::string::npos);
}

TEST_P(ArchiveApi, UploadsAreLimitedInSizeAndNeedTheTokenWhenOneIsSet) {
  archive::ServerOptions options;
  options.maxUpload = 64 * 1024;
  options.token = "correct horse battery staple";
  serve(options);
  const std::pair<httplib::Headers, int> cases[] = {
      {{}, 401},
      {{{"Authorization", "Bearer wrong"}}, 401},
      {{{"Authorization", "Bearer correct horse battery staplex"}}, 401},
      {{{"Authorization", "Basic Y29ycmVjdA=="}}, 401},
      {{{"Authorization", "Bearer correct horse battery staple"}}, 200},
      // The scheme's name is matched without regard to case; the token is not.
      {{{"Authorization", "bearer correct horse battery staple"}}, 200},
      {{{"Authorization", "BEARER correct horse battery staple"}}, 200},
      {{{"Authorization", "Bearer CORRECT horse battery staple"}}, 401},
  };
  for (const auto& [headers, expected] : cases)
    EXPECT_EQ(upload(kDhry, "Dhry.txt", headers).first, expected);
  httplib::Headers token = {{"Authorization", "Bearer correct horse battery staple"}};
  std::string big;
  while (big.size() <= options.maxUpload) big += whetcalOf("Machine " + std::to_string(big.size()));
  auto [status, answer] = upload(big, "Whets.txt", token);
  EXPECT_EQ(status, 413);
  EXPECT_EQ(store_->count(), 1);
  // Reading needs no token.
  EXPECT_EQ(get("/api/records").first, 200);
}

TEST_P(ArchiveServer, SlowClientsAndOversizedHeadersAreCutOff) {
  archive::ServerOptions options;
  options.idleSeconds = 1;
  options.bodySeconds = 2;
  serve(options);
  // What the server answers (or "" when it closes without an answer) to
  // a request sent in pieces, and how long that took.
  auto answerTo = [&](const std::vector<std::string>& pieces, int pauseMs) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(server_->port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    auto start = std::chrono::steady_clock::now();
    for (const std::string& piece : pieces) {
      if (send(fd, piece.data(), piece.size(), MSG_NOSIGNAL) < 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
    std::string answer;
    char buffer[4096];
    timeval wait{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;)
      answer.append(buffer, std::size_t(n));
    close(fd);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return std::make_pair(answer.substr(0, answer.find("\r\n")), seconds);
  };
  // The three at once, so that the test waits for the slowest only: a
  // request line and then nothing (dropped after the idle time); a body
  // that trickles in (refused once it is late, or dropped as idle); a
  // header line of 10 KiB (refused, never served).
  std::string head = "POST /api/records HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n";
  auto silent =
      std::async(std::launch::async, answerTo, std::vector<std::string>{"GET / HTTP/1.1\r\n"}, 0);
  auto slow = std::async(std::launch::async, answerTo,
                         std::vector<std::string>{head, "--", "--", "--", "--", "--"}, 500);
  auto big = std::async(std::launch::async, answerTo,
                        std::vector<std::string>{
                            "GET / HTTP/1.1\r\nX-Big: " + std::string(10240, 'a') + "\r\n\r\n"},
                        0);
  auto [silentAnswer, silentSeconds] = silent.get();
  EXPECT_EQ(silentAnswer.find("200"), std::string::npos) << silentAnswer;
  EXPECT_LT(silentSeconds, 5);
  auto [slowAnswer, slowSeconds] = slow.get();
  EXPECT_TRUE(slowAnswer.empty() || slowAnswer.find(" 408 ") != std::string::npos) << slowAnswer;
  EXPECT_LT(slowSeconds, 10);
  auto [bigAnswer, bigSeconds] = big.get();
  EXPECT_EQ(bigAnswer.find("200"), std::string::npos) << bigAnswer;
  EXPECT_LT(bigSeconds, 5);
  EXPECT_EQ(store_->count(), 0);
  // The server still serves.
  EXPECT_EQ(get("/api/records").first, 200);
}

TEST_P(ArchiveServer, UploadCommandPrintsTheCountsAndFailsUnlessAllWasStored) {
  archive::ServerOptions options;
  options.maxUpload = 64 * 1024;
  serve(options);
  std::string where = "127.0.0.1:" + std::to_string(server_->port());
  std::string url = "http://" + where;
  std::string big;
  while (big.size() <= 32 * options.maxUpload)
    big += whetcalOf("Machine " + std::to_string(big.size()));
  for (const auto& [name, text] : {std::pair<std::string, std::string>{"Dhry.txt", crlf(kDhry)},
                                   {"Whets.txt", whetcalOf("Alpha") + "stray\n"},
                                   {"big.txt", big}}) {
    std::FILE* f = std::fopen((db_->dir() + "/" + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  ASSERT_EQ(mkdir((db_->dir() + "/lab").c_str(), 0700), 0);
  ASSERT_EQ(link((db_->dir() + "/Dhry.txt").c_str(), (db_->dir() + "/lab/DHRY.TXT").c_str()), 0);
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::vector<std::string> errs;  // how stderr may start
  };
  const Case cases[] = {
      // The key is the server's random choice.
      {{"Dhry.txt"},
       0,
       "Dhry.txt: 1 accepted, 0 already present, 0 rejected\n"
       "Dhry.txt: upload 1, delete key KEY\n",
       {""}},
      {{"Dhry.txt"}, 0, "Dhry.txt: 0 accepted, 1 already present, 0 rejected\n", {""}},
      // A directory stands for the results files below it.
      {{"lab"}, 0, "lab/DHRY.TXT: 0 accepted, 1 already present, 0 rejected\n", {""}},
      {{"Whets.txt"},
       1,
       "Whets.txt: 1 accepted, 0 already present, 1 rejected\n"
       "Whets.txt: upload 2, delete key KEY\n",
       {"benchresults: Whets.txt:33: this line is not part of a results record: \"stray\"\n"}},
      // Refused before or after all of it was sent: reported, and never a
      // death by SIGPIPE.
      {{"--no-retry", "big.txt", "Dhry.txt"},
       1,
       "Dhry.txt: 0 accepted, 1 already present, 0 rejected\n",
       {"benchresults: cannot send big.txt to " + where + ": ",
        "benchresults: big.txt: the server at " + where +
            " answered 413: the upload is larger than 65536 bytes\n"}},
      {{"missing.txt"},
       1,
       "",
       {"benchresults: cannot read missing.txt: No such file or directory\n"}},
  };
  for (const Case& c : cases) {
    testsupport::RunOptions run;
    run.args = {"upload", url};
    run.args.insert(run.args.end(), c.args.begin(), c.args.end());
    run.workDir = db_->dir();
    run.extraEnv = {"XDG_STATE_HOME=" + db_->dir() + "/state"};
    run.timeoutSeconds = 60;
    testsupport::RunResult r = testsupport::runProgram(BENCHRESULTS_PATH, run);
    EXPECT_EQ(r.signal, 0) << c.args[0];
    EXPECT_EQ(r.exitCode, c.status) << c.args[0];
    EXPECT_EQ(std::regex_replace(r.out, std::regex("delete key [A-Z2-7]{26} \\(kept in [^)]*\\)"),
                                 "delete key KEY"),
              c.out)
        << c.args[0];
    bool expected = false;
    for (const std::string& e : c.errs) expected = expected || r.err.compare(0, e.size(), e) == 0;
    EXPECT_TRUE(expected) << c.args[0] << ": " << r.err;
  }
}

TEST_P(ArchiveApi, PagesEscapeEveryAnswerAndForbidScripts) {
  serve();
  std::string hostile = whetcalOf("<script>alert(1)</script>\"><img src=x onerror=alert(2)>");
  auto [status, answer] = upload(hostile);
  ASSERT_EQ(status, 200) << answer.dump();
  std::string id = std::to_string(answer["accepted"][0]["id"].get<long long>());
  for (const std::string& path :
       {std::string("/"), "/records/" + id, std::string("/?field=pc_model&text=%3Cscript")}) {
    auto page = server_->client()->Get(path.c_str());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200) << path;
    EXPECT_EQ(page->body.find("<script"), std::string::npos) << path;
    EXPECT_EQ(page->body.find("<img src=x"), std::string::npos) << path;
    EXPECT_NE(page->body.find("&lt;script&gt;alert(1)&lt;/script&gt;&quot;&gt;&lt;img"),
              std::string::npos)
        << path;
    std::string policy = page->get_header_value("Content-Security-Policy");
    EXPECT_NE(policy.find("default-src 'none'"), std::string::npos);
    EXPECT_EQ(policy.find("unsafe-inline"), std::string::npos);
    EXPECT_EQ(page->get_header_value("X-Content-Type-Options"), "nosniff");
  }
  auto chart = server_->client()->Get("/chart.svg");
  ASSERT_TRUE(chart);
  EXPECT_EQ(chart->get_header_value("Content-Type"), "image/svg+xml");
  EXPECT_EQ(chart->body.find("<script"), std::string::npos);
}

TEST_P(ArchiveApi, TheSchemaIsCreatedMigratedOnceAndANewerOneRefused) {
  EXPECT_EQ(store_->schemaVersion(), archive::kSchemaVersion);
  serve();
  ASSERT_EQ(upload(kDhry, "Dhry.txt").first, 200);
  server_.reset();
  store_.reset();
  // Opening again keeps the records and the version.
  store_ = archive::openStore(db_->location());
  EXPECT_EQ(store_->count(), 1);
  EXPECT_EQ(store_->schemaVersion(), archive::kSchemaVersion);
  store_.reset();
  if (GetParam() == Backend::Sqlite) {
    sqlite3* c = nullptr;
    ASSERT_EQ(sqlite3_open(db_->location().c_str(), &c), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(c, "UPDATE schema_version SET version = 99", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(c);
  } else {
    PGconn* c = PQconnectdb(db_->location().c_str());
    PQclear(PQexec(c, "UPDATE schema_version SET version = 99"));
    PQfinish(c);
  }
  try {
    archive::openStore(db_->location());
    ADD_FAILURE() << "a database of a newer schema was opened";
  } catch (const archive::StoreError& e) {
    EXPECT_NE(std::string(e.what()).find("schema version 99"), std::string::npos) << e.what();
  }
}

// Databases of the schema before the search index and of the one before
// this, holding records: opening one keeps every record, adds the index
// over them and writes their pages' JSON.
TEST_P(ArchiveApi, ADatabaseOfThePreviousSchemaMigratesAndIsSearched) {
  for (int previous : {3, archive::kSchemaVersion - 1}) {
    SCOPED_TRACE("from schema version " + std::to_string(previous));
    migrateFrom(previous);
  }
}

void ArchiveApi::migrateFrom(int previous) {
  Database old(GetParam());
  std::vector<archive::NewRecord> records =
      archive::ingest("Whets.txt", crlf(kWhets), "127.0.0.1", "2026-12-24T10:00:00Z").records;
  for (auto& r :
       archive::ingest("Dhry.txt", crlf(kDhry), "127.0.0.1", "2026-12-24T10:00:00Z").records)
    records.push_back(std::move(r));
  bool sqlite = GetParam() == Backend::Sqlite;
  // Values as SQL literals: the fixtures' own texts.
  auto literal = [&](const archive::Value& v) {
    switch (v.kind) {
      case archive::Value::Null: return std::string("NULL");
      case archive::Value::Integer: return std::to_string(v.integer);
      case archive::Value::Real: {
        char text[64];
        return std::string(text, std::to_chars(text, text + sizeof text, v.real).ptr);
      }
      default: {
        std::string out = "'";
        for (char c : v.text) out += c == '\'' ? std::string("''") : std::string(1, c);
        return out + "'";
      }
    }
  };
  std::vector<std::string> statements;
  std::string columns;
  for (const std::string& c : archive::recordColumns()) columns += ", " + c;
  for (std::size_t k = 0; k < records.size(); ++k) {
    std::string values;
    for (const archive::Value& v : archive::recordValues(records[k])) values += ", " + literal(v);
    std::string hex;
    for (unsigned char c : records[k].raw)
      hex += "0123456789abcdef"[c >> 4], hex += "0123456789abcdef"[c & 15];
    statements.push_back("INSERT INTO records (" + columns.substr(2) + ") VALUES (" +
                         values.substr(2) + ")");
    statements.push_back("INSERT INTO record_texts (id, raw) SELECT id, " +
                         (sqlite ? "X'" + hex + "'" : "'\\x" + hex + "'::bytea") +
                         " FROM records WHERE hash = '" + records[k].hash + "'");
  }
  auto build = [&](const std::function<void(const std::string&)>& exec,
                   const std::function<int()>& version) {
    archive::migrateSchema(exec, version, sqlite ? archive::kSqliteTypes : archive::kPostgresTypes,
                           previous);
    for (const std::string& sql : statements) exec(sql);
  };
  if (sqlite) {
    sqlite3* c = nullptr;
    ASSERT_EQ(sqlite3_open(old.location().c_str(), &c), SQLITE_OK);
    build(
        [&](const std::string& sql) {
          char* error = nullptr;
          EXPECT_EQ(sqlite3_exec(c, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
              << sql << ": " << (error ? error : "");
          sqlite3_free(error);
        },
        [] { return 0; });
    sqlite3_close(c);
  } else {
    PGconn* c = PQconnectdb(old.location().c_str());
    ASSERT_EQ(PQstatus(c), CONNECTION_OK);
    PQsetNoticeProcessor(
        c, [](void*, const char*) {}, nullptr);
    build(
        [&](const std::string& sql) {
          PGresult* r = PQexec(c, sql.c_str());
          EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << sql << ": " << PQerrorMessage(c);
          PQclear(r);
        },
        [] { return 0; });
    PQfinish(c);
  }

  std::unique_ptr<archive::Store> migrated = archive::openStore(old.location());
  EXPECT_EQ(migrated->schemaVersion(), archive::kSchemaVersion);
  EXPECT_EQ(migrated->count(), 4);
  const std::pair<std::string, std::vector<long long>> searches[] = {{"cpu=pentium p5", {2}},
                                                                     {"pc_model=\"p5-90", {4}},
                                                                     {"cpu=pro", {1, 3}},
                                                                     {"cpu=zz", {}}};
  for (const auto& [match, ids] : searches) {
    archive::Query q;
    q.matches.emplace_back();
    ASSERT_EQ(results::parseMatch(match, q.matches.back()), "");
    std::vector<long long> found;
    for (const archive::StoredRecord& r : migrated->select(q)) found.push_back(r.id);
    EXPECT_EQ(found, ids) << match;
  }
  // Records stored after the migration are found as well.
  migrated->add(archive::ingest("new.txt", whetcalOf("Pentium Pro machine"), "127.0.0.1",
                                "2026-12-24T10:00:00Z")
                    .records);
  archive::Query q;
  q.matches.emplace_back();
  ASSERT_EQ(results::parseMatch("pc_model=pentium pro", q.matches.back()), "");
  EXPECT_EQ(migrated->select(q).size(), 1u);
  // Each record is on the API's page as its own answer shows it.
  RunningServer server(*migrated);
  EXPECT_EQ(expectPageAsEachRecord(server), (std::vector<long long>{1, 2, 3, 4, 5}));
}

TEST_P(ArchiveApi, CopyArchiveCopiesEveryRecordWithItsUploadOnce) {
  serve();
  uploadBoth();
  std::string copy = db_->dir() + "/copy.sqlite";
  // A summary that cannot be written is a failure, with its reason.
  testsupport::RunOptions full;
  full.args = {"copy-archive", db_->location(), db_->dir() + "/full.sqlite"};
  full.stdoutPath = "/dev/full";
  full.timeoutSeconds = 60;
  testsupport::RunResult unsaid = testsupport::runProgram(BENCHRESULTS_PATH, full);
  EXPECT_EQ(unsaid.exitCode, 1);
  EXPECT_EQ(unsaid.err, "benchresults: cannot write the summary: No space left on device\n");
  ASSERT_EQ(archive::copyArchive({db_->location(), copy}), 0);
  ASSERT_EQ(archive::copyArchive({db_->location(), copy}), 0);  // again: nothing twice
  archive::Query all;
  std::vector<archive::StoredRecord> original = store_->select(all),
                                     copied = archive::openStore(copy)->select(all);
  ASSERT_EQ(copied.size(), 4u);
  ASSERT_EQ(copied.size(), original.size());
  for (std::size_t k = 0; k < copied.size(); ++k) {
    EXPECT_EQ(copied[k].raw, original[k].raw);
    EXPECT_EQ(copied[k].hash, original[k].hash);
    EXPECT_EQ(copied[k].uploaded, original[k].uploaded);
    EXPECT_EQ(copied[k].source, original[k].source);
    EXPECT_EQ(copied[k].record.file + ":" + std::to_string(copied[k].record.line),
              original[k].record.file + ":" + std::to_string(original[k].record.line));
  }
}

TEST(ArchiveSqliteFile, AFileOfOtherTablesIsRefusedAndLeftAsItWas) {
  std::string dir = testsupport::makeTempDir("archive-foreign-");
  // Another program's tables, and a table of the archive's name without
  // its version table.
  for (const char* sql : {"CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('mine')",
                          "CREATE TABLE records (id INTEGER PRIMARY KEY, name TEXT)"}) {
    std::string path = dir + "/other.sqlite";
    std::remove(path.c_str());
    sqlite3* c = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &c), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(c, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(c);
    std::string before = testsupport::readFile(path);
    std::string expected = path + " is not an archive database (it holds other tables)";
    try {
      archive::openStore(path);
      ADD_FAILURE() << "opened a database of other tables: " << sql;
    } catch (const archive::StoreError& e) {
      EXPECT_EQ(e.what(), expected);
    }
    testsupport::RunOptions run;
    run.args = {"serve", "--db", path, "--listen", "127.0.0.1:0"};
    run.timeoutSeconds = 30;
    testsupport::RunResult r = testsupport::runProgram(BENCHRESULTS_PATH, run);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "benchresults: " + expected + "\n");
    EXPECT_EQ(testsupport::readFile(path), before) << sql;
    EXPECT_NE(access((path + "-wal").c_str(), F_OK), 0) << sql;
  }
  testsupport::removeTree(dir);
}

INSTANTIATE_TEST_SUITE_P(ArchiveStores, ArchiveServer, ::testing::Values(Backend::Sqlite),
                         backendName);
INSTANTIATE_TEST_SUITE_P(ArchiveStores, ArchiveApi,
                         ::testing::ValuesIn(kStores), backendName);

TEST(ArchiveAddresses, OnlyLoopbackMayUploadWithoutAToken) {
  const std::pair<const char*, bool> cases[] = {
      {"127.0.0.1", true}, {"127.8.9.10", true},  {"::1", true},  {"::ffff:127.0.0.1", true},
      {"10.0.0.1", false}, {"128.0.0.1", false},  {"::2", false}, {"::ffff:10.0.0.1", false},
      {"", false},         {"1270.0.0.1", false},
  };
  for (const auto& [address, loopback] : cases)
    EXPECT_EQ(archive::isLoopback(address), loopback) << address;
}

}  // namespace
}  // namespace archivetest
