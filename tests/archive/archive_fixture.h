// SPDX-License-Identifier: MIT
#pragma once
// A running archive server for the tests, over either store: SQLite in a
// temporary file, or PostgreSQL when ARCHIVE_TEST_POSTGRESQL holds the URI
// of a throw-away database (scripts/test-archive.sh starts one); each test
// gets a schema of its own there, so tests can run in parallel.

#include <gtest/gtest.h>
#include <httplib.h>
#include <libpq-fe.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "archive/server.h"
#include "archive/store.h"
#include "tests/benchresults/fixtures.h"
#include "tests/support/run_program.h"

namespace archivetest {

using Json = nlohmann::json;

enum class Backend { Sqlite, Postgresql };

inline void PrintTo(Backend b, std::ostream* os) {
  *os << (b == Backend::Sqlite ? "SQLite" : "PostgreSQL");
}

inline std::string backendName(const ::testing::TestParamInfo<Backend>& info) {
  return info.param == Backend::Sqlite ? "Sqlite" : "Postgresql";
}

// Every store the archive can keep its records in: a suite that must hold
// for each of them is instantiated over this list.
inline const Backend kStores[] = {Backend::Sqlite, Backend::Postgresql};

// A whetcal record of a machine of this name (and a rating of its own, so
// that orders are known).
inline std::string whetcalOf(const std::string& machine, const std::string& mwips = "78.873") {
  std::string r = fixtures::kWhetcal;
  r.replace(r.find("Dell, \"Optiplex\" 100%"), 21, machine);
  std::size_t at = r.find("78.873", r.find("\nMWIPS "));
  r.replace(at, 6, mwips);  // mwips has the same width
  return r;
}

// The database a test stores into, and the URI or path to open it.
class Database {
 public:
  explicit Database(Backend backend) : backend_(backend) {
    dir_ = testsupport::makeTempDir("archive-test-");
    if (backend == Backend::Sqlite) {
      location_ = dir_ + "/results.sqlite";
      return;
    }
    const char* base = std::getenv("ARCHIVE_TEST_POSTGRESQL");
    if (!base || !*base) return;
    // A schema named after the temporary directory, unique per test.
    schema_ = "t" + dir_.substr(dir_.find_last_of('-') + 1);
    for (char& c : schema_)
      c = std::isalnum(static_cast<unsigned char>(c)) ? char(std::tolower(c)) : '_';
    admin("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE; CREATE SCHEMA " + schema_);
    std::string uri = base;
    location_ = uri + (uri.find('?') == std::string::npos ? "?" : "&") +
                "options=-csearch_path%3D" + schema_;
  }
  ~Database() {
    if (!schema_.empty()) admin("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
    testsupport::removeTree(dir_);
  }
  // Empty when PostgreSQL is asked for but not there.
  const std::string& location() const { return location_; }
  const std::string& dir() const { return dir_; }

 private:
  void admin(const std::string& sql) {
    PGconn* c = PQconnectdb(std::getenv("ARCHIVE_TEST_POSTGRESQL"));
    ASSERT_EQ(PQstatus(c), CONNECTION_OK) << PQerrorMessage(c);
    PQsetNoticeProcessor(
        c, [](void*, const char*) {}, nullptr);
    PGresult* r = PQexec(c, sql.c_str());
    EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQerrorMessage(c);
    PQclear(r);
    PQfinish(c);
  }

  Backend backend_;
  std::string dir_, location_, schema_;
};

#define SKIP_WITHOUT_DATABASE(db)                                                              \
  if ((db).location().empty())                                                                 \
  GTEST_SKIP() << "PostgreSQL is not running here: set ARCHIVE_TEST_POSTGRESQL to a database " \
                  "URI (scripts/test-archive.sh starts a throw-away cluster)"

// A server on a free loopback port, serving until the test ends.
class RunningServer {
 public:
  RunningServer(archive::Store& store, archive::ServerOptions options = {}) {
    options.host = "127.0.0.1";
    options.port = 0;
    server_ = std::make_unique<archive::Server>(store, options);
    server_->bind();
    thread_ = std::thread([this] { server_->run(); });
  }
  ~RunningServer() {
    server_->stop();
    thread_.join();
  }
  int port() const { return server_->port(); }
  std::unique_ptr<httplib::Client> client() const {
    auto c = std::make_unique<httplib::Client>("127.0.0.1", port());
    c->set_read_timeout(30, 0);
    c->set_tcp_nodelay(true);
    return c;
  }

 private:
  std::unique_ptr<archive::Server> server_;
  std::thread thread_;
};

// A page of the API holds each record as the record's own answer shows it
// (less its text as filed and the schema), in the same key order, for a
// reader with these headers; the page's records' ids are returned.
inline std::vector<long long> expectPageAsEachRecord(const RunningServer& server,
                                                     const httplib::Headers& headers = {}) {
  using Ordered = nlohmann::ordered_json;
  auto client = server.client();
  auto page = client->Get("/api/records?limit=1000&include=inconsistent", headers);
  std::vector<long long> ids;
  EXPECT_TRUE(page && page->status == 200);
  if (!page) return ids;
  Ordered answer = Ordered::parse(page->body);
  for (const Ordered& record : answer["records"]) {
    ids.push_back(record["id"].get<long long>());
    auto one = client->Get(("/api/records/" + std::to_string(ids.back())).c_str(), headers);
    EXPECT_TRUE(one && one->status == 200);
    if (!one) continue;
    Ordered expected = Ordered::parse(one->body);
    expected.erase("raw");
    expected.erase("schema");
    EXPECT_EQ(record.dump(), expected.dump());
  }
  return ids;
}

class ArchiveTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    db_ = std::make_unique<Database>(GetParam());
    SKIP_WITHOUT_DATABASE(*db_);
    store_ = archive::openStore(db_->location());
  }
  void TearDown() override {
    server_.reset();
    store_.reset();
    db_.reset();
  }
  RunningServer& serve(archive::ServerOptions options = {}) {
    server_ = std::make_unique<RunningServer>(*store_, options);
    return *server_;
  }
  // POSTs a file's bytes; returns the status and the parsed answer.
  std::pair<int, Json> upload(const std::string& body, const std::string& file = "Whets.txt",
                              const httplib::Headers& headers = {}) {
    auto client = server_->client();
    auto r = client->Post(("/api/records?file=" + file).c_str(), headers, body, "text/plain");
    if (!r) return {0, Json(httplib::to_string(r.error()))};
    return {r->status, Json::parse(r->body, nullptr, false)};
  }
  std::pair<int, Json> get(const std::string& path) {
    auto r = server_->client()->Get(path.c_str());
    if (!r) return {0, Json()};
    return {r->status, Json::parse(r->body, nullptr, false)};
  }

  std::unique_ptr<Database> db_;
  std::unique_ptr<archive::Store> store_;
  std::unique_ptr<RunningServer> server_;
};

}  // namespace archivetest
