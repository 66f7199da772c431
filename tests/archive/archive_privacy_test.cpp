// SPDX-License-Identifier: MIT
// The personal answers (name, place, e-mail address) of uploaded records:
// no route and no format shows them to a reader without the token, the
// token shows them all, and the operator can make some of them public.

#include "tests/archive/archive_fixture.h"

#include "results/machine.h"
#include "results/parser.h"
#include "tests/support/text_compare.h"

namespace archivetest {
namespace {

using testsupport::crlf;

// A record of each program whose three personal answers are strings found
// nowhere else; whetform's are padded to its 38-character fields.
struct Personal {
  std::string runBy, from, email;
};
const Personal kPeople[] = {
    {"Qzname Whetcal", "Qzplace Whetcal", "qzmail-whetcal@example.org"},
    {"Qzname Whetform", "Qzplace Whetform", "qzmail-whetform@example.org"},
    {"Qzname Dhry", "Qzplace Dhry", "qzmail-dhry@example.org"},
};

std::string withAnswers(std::string record, const std::string& label, const std::string& value,
                        std::size_t width, bool padded) {
  std::size_t at = record.find("\n" + label) + 1;
  std::size_t end = record.find('\n', at);
  std::string line = label + std::string(width - label.size(), ' ') + value;
  if (padded) line.resize(width + 38, ' ');
  record.replace(at, end - at, line);
  return record;
}

std::string personalRecords() {
  struct Program {
    const std::string& fixture;
    const char* email;
    std::size_t width;
    bool padded;
  };
  const Program programs[] = {{fixtures::kWhetcal, "E-mail address", 18, false},
                              {fixtures::kWhetform, "Mail address", 18, true},
                              {fixtures::kDhry, "E-Mail address", 21, false}};
  std::string all;
  for (int k = 0; k < 3; ++k) {
    const Program& p = programs[k];
    std::string r = withAnswers(p.fixture, "Run by", kPeople[k].runBy, p.width, p.padded);
    r = withAnswers(r, "From", kPeople[k].from, p.width, p.padded);
    all += withAnswers(r, p.email, kPeople[k].email, p.width, p.padded);
  }
  return all;
}

const char kToken[] = "open sesame 42";

class ArchivePrivacy : public ArchiveTest {
 protected:
  // Every route and format a reader can ask for, with the answers' bodies.
  std::vector<std::pair<std::string, std::string>> everything(const httplib::Headers& headers) {
    std::vector<std::string> paths = {
        "/api/records", "/api/records?limit=1", "/api/records.csv", "/api/compare",
        "/chart.svg", "/", "/compare", "/?sort=date",
        // errors that could echo what was asked for
        "/api/records?match=email%3Dqzmail", "/api/records?match=run_by%3DQzname",
        "/?field=from&text=Qzplace", "/api/records?sort=qzmail", "/api/records/999999",
        "/api/records?match=cpu%3Dqzname"};
    for (long long id : ids_) {
      paths.push_back("/api/records/" + std::to_string(id));
      paths.push_back("/records/" + std::to_string(id));
    }
    // The machines' pages, and two of them side by side.
    std::vector<std::string> machines;
    for (const results::Record& r : results::parseText("Whets.txt", personalRecords()).records)
      machines.push_back(results::MachineIdentity::of(r).id());
    for (const std::string& m : machines) paths.push_back("/machines/" + m);
    paths.push_back("/compare?a=" + machines[0] + "&b=" + machines[2] + "&include=inconsistent");
    std::vector<std::pair<std::string, std::string>> answers;
    auto client = server_->client();
    for (const std::string& path : paths) {
      auto r = client->Get(path.c_str(), headers);
      EXPECT_TRUE(r) << path;
      if (!r) continue;
      answers.emplace_back(path, r->body);
      // The pages that show records show them (the errors are asked for).
      if (path.find("/machines/") == 0 || path.find("/compare?a=") == 0 ||
          path.find("/records/") == 0)
        EXPECT_EQ(r->status, 200) << path;
    }
    return answers;
  }
  void uploadPeople(archive::ServerOptions options = {}) {
    options.token = kToken;
    serve(options);
    auto [status, answer] =
        upload(crlf(personalRecords()), "Whets.txt", {{"Authorization", bearer()}});
    ASSERT_EQ(status, 200) << answer.dump();
    ASSERT_EQ(answer["accepted"].size(), 3u) << answer.dump();
    for (const Json& a : answer["accepted"]) ids_.push_back(a["id"].get<long long>());
  }
  static std::string bearer() { return std::string("Bearer ") + kToken; }
  std::vector<long long> ids_;
};

TEST_P(ArchivePrivacy, NoRouteShowsPersonalAnswersWithoutTheToken) {
  uploadPeople();
  for (const auto& [path, body] : everything({{"Authorization", "Bearer wrong"}})) {
    for (const Personal& p : kPeople)
      for (const std::string* s : {&p.runBy, &p.from, &p.email})
        EXPECT_EQ(body.find(*s), std::string::npos) << path << " shows " << *s;
    // The searches through hidden answers say why they are refused.
    if (path.find("match=email") != std::string::npos)
      EXPECT_NE(body.find("email is not public"), std::string::npos) << body;
  }

  // JSON leaves the keys out; the text as filed keeps its layout, the
  // answers replaced by blanks of the same length.
  auto [status, plain] = get("/api/records/" + std::to_string(ids_[1]));
  ASSERT_EQ(status, 200);
  EXPECT_FALSE(plain.contains("run_by") || plain.contains("from") || plain.contains("email"));
  EXPECT_EQ(plain["cpu"], "Pentium P5");
  auto withToken =
      server_->client()->Get(("/api/records/" + std::to_string(ids_[1])).c_str(),
                             {{"Authorization", bearer()}});
  ASSERT_TRUE(withToken);
  Json full = Json::parse(withToken->body);
  std::string raw = full["raw"], blanked = plain["raw"];
  ASSERT_EQ(blanked.size(), raw.size());
  std::string expected = raw;
  for (const std::string* s : {&kPeople[1].runBy, &kPeople[1].from, &kPeople[1].email}) {
    std::size_t at = expected.find(*s);
    expected.replace(at, s->size(), std::string(s->size(), ' '));
  }
  EXPECT_EQ(blanked, expected);

  // The CSV keeps its columns, empty.
  auto csv = server_->client()->Get("/api/records.csv");
  ASSERT_TRUE(csv);
  EXPECT_NE(csv->body.find("run_by"), std::string::npos);
}

TEST_P(ArchivePrivacy, TheTokenShowsEveryAnswerAndTheOperatorMayPublishSome) {
  archive::ServerOptions options;
  options.publicFields = results::kRunBy | results::kFrom;
  uploadPeople(options);
  auto has = [](const std::vector<std::pair<std::string, std::string>>& answers,
                const std::string& path, const std::string& text) {
    for (const auto& [p, body] : answers)
      if (p == path) return body.find(text) != std::string::npos;
    ADD_FAILURE() << "no answer for " << path;
    return false;
  };
  std::string one = "/api/records/" + std::to_string(ids_[2]);
  std::string page = "/records/" + std::to_string(ids_[2]);
  auto open = everything({});
  auto token = everything({{"Authorization", bearer()}});
  for (const std::string& path : {one, page, std::string("/api/records.csv")}) {
    EXPECT_TRUE(has(open, path, kPeople[2].runBy)) << path;
    EXPECT_TRUE(has(open, path, kPeople[2].from)) << path;
    EXPECT_FALSE(has(open, path, kPeople[2].email)) << path;
    for (const std::string* s : {&kPeople[2].runBy, &kPeople[2].from, &kPeople[2].email})
      EXPECT_TRUE(has(token, path, *s)) << path << " lacks " << *s;
  }
  // A published answer can be searched; with the token, any.
  EXPECT_TRUE(has(open, "/api/records?match=run_by%3DQzname", kPeople[0].runBy));
  EXPECT_TRUE(has(token, "/api/records?match=email%3Dqzmail", kPeople[0].email));

  // The stored record keeps every byte.
  std::optional<archive::StoredRecord> stored = store_->find(ids_[2]);
  ASSERT_TRUE(stored);
  EXPECT_NE(stored->raw.find(kPeople[2].email), std::string::npos);
}

// A page's records were written when they were stored, with every
// answer: each reader sees there what the record's own answer shows it.
TEST_P(ArchivePrivacy, APageShowsEachRecordAsItsOwnAnswerDoes) {
  archive::ServerOptions options;
  options.publicFields = results::kFrom;
  uploadPeople(options);
  // An answer typed in a DOS code page, not UTF-8.
  ASSERT_EQ(upload(crlf(whetcalOf("Caf\x82 machine")), "dos.txt", {{"Authorization", bearer()}})
                .first,
            200);
  for (const httplib::Headers& reader :
       {httplib::Headers{}, httplib::Headers{{"Authorization", bearer()}}})
    EXPECT_EQ(expectPageAsEachRecord(*server_, reader).size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(ArchiveStores, ArchivePrivacy,
                         ::testing::ValuesIn(kStores), backendName);

}  // namespace
}  // namespace archivetest
