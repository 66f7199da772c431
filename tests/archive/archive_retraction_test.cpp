// SPDX-License-Identifier: MIT
// Taking uploads back: by the upload's delete key, or by the operator;
// a retracted record is deleted, and a tombstone keeps it from coming
// back by a new upload or through a copy of the archive.

#include "tests/archive/archive_fixture.h"

#include <sqlite3.h>

#include "archive/commands.h"
#include "archive/delete_key.h"
#include "archive/ingest.h"
#include "tests/support/text_compare.h"

namespace archivetest {
namespace {

using testsupport::crlf;

const char kToken[] = "operator's token";

class ArchiveRetraction : public ArchiveTest {
 protected:
  int remove(const std::string& path, const httplib::Headers& headers) {
    auto r = server_->client()->Delete(path.c_str(), headers);
    last_ = r ? Json::parse(r->body, nullptr, false) : Json();
    return r ? r->status : 0;
  }
  Json last_;
};

TEST_P(ArchiveRetraction, AnUploadIsTakenBackByItsKeyAndNeverStoredAgain) {
  serve();
  const std::string records = whetcalOf("Alpha") + fixtures::kDhry;
  auto [status, answer] = upload(crlf(records));
  ASSERT_EQ(status, 200) << answer.dump();
  ASSERT_TRUE(answer["upload"].is_number()) << answer.dump();
  std::string key = answer["delete_key"];
  EXPECT_EQ(key.size(), 26u);
  EXPECT_EQ(key.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ234567"), std::string::npos) << key;
  std::string path = "/api/uploads/" + std::to_string(answer["upload"].get<long long>());
  long long first = answer["accepted"][0]["id"];

  // A key that is not the upload's, none, or another upload's: nothing is
  // deleted.
  auto [otherStatus, other] = upload(whetcalOf("Gamma"));
  ASSERT_EQ(otherStatus, 200);
  const std::pair<httplib::Headers, int> refused[] = {
      {{}, 403},
      {{{"Authorization", "Key " + std::string(26, 'A')}}, 403},
      {{{"Authorization", "Key " + other["delete_key"].get<std::string>()}}, 403},
      {{{"Authorization", "Bearer " + key}}, 403},
  };
  for (const auto& [headers, expected] : refused) {
    EXPECT_EQ(remove(path, headers), expected) << last_.dump();
    EXPECT_TRUE(last_["error"].is_string());
  }
  EXPECT_EQ(remove("/api/uploads/999999", {{"Authorization", "Key " + key}}), 404);
  EXPECT_EQ(store_->count(), 3);

  ASSERT_EQ(remove(path, {{"Authorization", "Key " + key}}), 200) << last_.dump();
  EXPECT_EQ(last_["retracted"].size(), 2u);
  EXPECT_EQ(store_->count(), 1);
  EXPECT_FALSE(store_->find(first));
  EXPECT_EQ(get("/api/records/" + std::to_string(first)).first, 404);
  EXPECT_EQ(remove(path, {{"Authorization", "Key " + key}}), 404);  // once only

  // The same records again, with other line ends: answered as retracted,
  // not stored.
  auto [again, second] = upload(records, "again.txt");
  EXPECT_EQ(again, 200) << second.dump();
  EXPECT_EQ(second["accepted"].size(), 0u);
  EXPECT_EQ(second["retracted"].size(), 2u);
  EXPECT_FALSE(second.contains("delete_key"));
  EXPECT_EQ(store_->count(), 1);
  std::vector<archive::Tombstone> tombstones = store_->tombstones();
  EXPECT_EQ(tombstones.size(), 2u);
}

TEST_P(ArchiveRetraction, TheOperatorDeletesAnyRecordOrUpload) {
  archive::ServerOptions options;
  options.token = kToken;
  serve(options);
  httplib::Headers token = {{"Authorization", std::string("Bearer ") + kToken}};
  auto [status, answer] = upload(whetcalOf("Alpha") + whetcalOf("Beta", "99.999") +
                                     fixtures::kDhry,
                                 "Whets.txt", token);
  ASSERT_EQ(status, 200) << answer.dump();
  std::string one = "/api/records/" + std::to_string(answer["accepted"][0]["id"].get<long long>());
  EXPECT_EQ(remove(one, {}), 401);
  EXPECT_EQ(remove(one, {{"Authorization", "Key " + answer["delete_key"].get<std::string>()}}),
            401);
  EXPECT_EQ(store_->count(), 3);
  EXPECT_EQ(remove(one, token), 200) << last_.dump();
  EXPECT_EQ(remove(one, token), 404);
  EXPECT_EQ(store_->count(), 2);
  // The rest of the upload, with the token in place of the key.
  EXPECT_EQ(remove("/api/uploads/" + std::to_string(answer["upload"].get<long long>()), token),
            200);
  EXPECT_EQ(last_["retracted"].size(), 2u);
  EXPECT_EQ(store_->count(), 0);
  auto [again, second] = upload(whetcalOf("Alpha"), "Whets.txt", token);
  EXPECT_EQ(second["retracted"].size(), 1u) << second.dump();
  EXPECT_EQ(store_->count(), 0);
}

TEST_P(ArchiveRetraction, TheDatabaseKeepsNeitherTheKeyNorTheRetractedText) {
  serve();
  auto [status, answer] = upload(whetcalOf("Unmistakable Qx7 machine"));
  ASSERT_EQ(status, 200);
  std::string key = answer["delete_key"];
  // Only the key's hash is kept.
  archive::Retraction wrong = store_->retractUpload(answer["upload"], &key, "now");
  EXPECT_EQ(wrong.outcome, archive::Retraction::WrongKey);
  std::string hash = archive::deleteKeyHash(key);
  archive::Retraction done = store_->retractUpload(answer["upload"], &hash, "2026-12-25T05:00:00Z");
  EXPECT_EQ(done.outcome, archive::Retraction::Done);
  EXPECT_EQ(done.ids.size(), 1u);
  if (GetParam() != Backend::Sqlite) return;
  // The SQLite file holds no byte of the record once the log is folded in.
  server_.reset();
  store_.reset();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(db_->location().c_str(), &db), SQLITE_OK);
  sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  std::string bytes = testsupport::readFile(db_->location());
  EXPECT_EQ(bytes.find("Qx7"), std::string::npos);
  EXPECT_EQ(bytes.find(key), std::string::npos);
}

TEST_P(ArchiveRetraction, ACopyOfTheArchiveCarriesTheTombstones) {
  serve();
  auto [status, answer] = upload(whetcalOf("Alpha") + fixtures::kDhry);
  ASSERT_EQ(status, 200);
  long long dhry = answer["accepted"][1]["id"];
  ASSERT_TRUE(store_->retractRecord(dhry, "2026-12-25T05:00:00Z"));
  Database target(Backend::Sqlite);
  testing::internal::CaptureStdout();
  EXPECT_EQ(archive::copyArchive({db_->location(), target.location()}), 0);
  std::string said = testing::internal::GetCapturedStdout();
  EXPECT_NE(said.find("1 records copied"), std::string::npos) << said;
  std::unique_ptr<archive::Store> copy = archive::openStore(target.location());
  EXPECT_EQ(copy->count(), 1);
  std::vector<archive::Tombstone> tombstones = copy->tombstones();
  ASSERT_EQ(tombstones.size(), 1u);
  EXPECT_EQ(tombstones[0].retracted, "2026-12-25T05:00:00Z");
  EXPECT_EQ(copy->retracted({tombstones[0].hash}), std::vector<bool>{true});
}

// An upload looks for tombstones before it stores its records; one taken
// back in between stays taken back, as the store looks again inside its
// own transaction. And a copy into an archive that took a record back
// leaves it out.
TEST_P(ArchiveRetraction, ARecordTakenBackWhileAnUploadIsUnderWayStaysTakenBack) {
  serve();
  const std::string records = whetcalOf("Alpha") + fixtures::kDhry;
  auto [status, answer] = upload(records);
  ASSERT_EQ(status, 200) << answer.dump();
  // The next upload of the same records (and one more) has found no
  // tombstone when the first is taken back.
  archive::Ingested again =
      archive::ingest("again.txt", records + whetcalOf("Beta"), "127.0.0.2", "2026-12-25T06:00:00Z");
  ASSERT_EQ(again.records.size(), 3u);
  for (int k = 0; k < 2; ++k)
    ASSERT_TRUE(store_->retractRecord(answer["accepted"][k]["id"], "2026-12-25T06:00:01Z"));
  for (archive::NewRecord& r : again.records) r.upload = store_->newUpload("hash", "2026-12-25T06:00:02Z");
  std::vector<archive::Stored> stored = store_->add(again.records);
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_TRUE(stored[0].retracted && !stored[0].added);
  EXPECT_TRUE(stored[1].retracted && !stored[1].added);
  EXPECT_TRUE(stored[2].added && !stored[2].retracted);
  EXPECT_EQ(store_->count(), 1);

  // A copy of an archive that still holds the first record, into this one.
  Database source(Backend::Sqlite);
  {
    std::unique_ptr<archive::Store> older = archive::openStore(source.location());
    archive::Ingested first = archive::ingest("Whets.txt", whetcalOf("Alpha"), "127.0.0.3", "2026-12-24T06:00:00Z");
    for (archive::NewRecord& r : first.records) r.upload = older->newUpload("hash", "2026-12-24T06:00:00Z");
    ASSERT_TRUE(older->add(first.records).at(0).added);
  }
  testing::internal::CaptureStdout();
  EXPECT_EQ(archive::copyArchive({source.location(), db_->location()}), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "0 records copied, 0 already present, 1 taken back there before and left out, 0 "
            "retracted records' tombstones\n");
  EXPECT_EQ(store_->count(), 1);
}

INSTANTIATE_TEST_SUITE_P(ArchiveStores, ArchiveRetraction,
                         ::testing::ValuesIn(kStores), backendName);

}  // namespace
}  // namespace archivetest
