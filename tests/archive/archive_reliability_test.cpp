// SPDX-License-Identifier: MIT
// The archive under load and attack, against both stores: concurrent
// uploads, the same file twice at once, the server killed with SIGKILL in
// the middle of a stream of uploads, and fuzzed upload bodies.

#include "tests/archive/archive_fixture.h"
#include "archive/ingest.h"
#include "archive/schema.h"
#include "tests/support/text_compare.h"

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

namespace archivetest {
namespace {

// A record of each program for upload number `n`, tagged "<n>" in its
// machine name so that it can be found again.
std::string uploadNumber(int n, int records = 3) {
  std::string body;
  const char* names[] = {" a", " b", " c", " d"};
  for (int k = 0; k < records; ++k) body += whetcalOf("<" + std::to_string(n) + ">" + names[k % 4]);
  return body;
}

long long storedOf(httplib::Client& client, int n) {
  auto r = client.Get(
      ("/api/records?limit=10&match=pc_model%3D%3C" + std::to_string(n) + "%3E").c_str());
  if (!r || r->status != 200) return -1;
  return (long long)Json::parse(r->body)["records"].size();
}

class ArchiveReliability : public ArchiveTest {};

TEST_P(ArchiveReliability, ServersStartingTogetherOnAnEmptyDatabaseMigrateItOnce) {
  store_.reset();
  Database fresh(GetParam());
  std::vector<std::thread> servers;
  std::atomic<int> opened{0};
  for (int k = 0; k < 6; ++k)
    servers.emplace_back([&] {
      try {
        if (archive::openStore(fresh.location())->schemaVersion() == archive::kSchemaVersion)
          ++opened;
      } catch (const archive::StoreError& e) {
        ADD_FAILURE() << e.what();
      }
    });
  for (std::thread& t : servers) t.join();
  EXPECT_EQ(opened, 6);
}

TEST_P(ArchiveReliability, SixtyFourConcurrentUploadsAreEachStoredOnce) {
  archive::ServerOptions options;
  options.threads = 16;
  serve(options);
  constexpr int kUploads = 64;
  std::vector<std::pair<int, Json>> answers(kUploads);
  std::vector<std::thread> threads;
  for (int n = 0; n < kUploads; ++n)
    threads.emplace_back([&, n] { answers[n] = upload(uploadNumber(n, 2)); });
  for (std::thread& t : threads) t.join();
  std::set<long long> ids;
  for (const auto& [status, answer] : answers) {
    ASSERT_EQ(status, 200) << answer.dump();
    ASSERT_EQ(answer["accepted"].size(), 2u);
    for (const Json& a : answer["accepted"]) ids.insert(a["id"].get<long long>());
  }
  EXPECT_EQ(ids.size(), 2u * kUploads);
  EXPECT_EQ(store_->count(), 2 * kUploads);
}

TEST_P(ArchiveReliability, TheSameFileUploadedTwiceAtOnceIsStoredOnce) {
  // Two servers with a store each, as two machines sharing one database.
  serve();
  std::unique_ptr<archive::Store> otherStore = archive::openStore(db_->location());
  RunningServer other(*otherStore);
  for (int round = 0; round < 8; ++round) {
    std::string body = uploadNumber(round);
    std::mutex m;
    std::condition_variable cv;
    int ready = 0;
    std::pair<int, Json> answers[2];
    auto send = [&](int k) {
      {
        std::unique_lock<std::mutex> lock(m);
        ++ready;
        cv.notify_all();
        cv.wait(lock, [&] { return ready == 2; });
      }
      if (k == 0) {
        answers[k] = upload(body);
      } else {
        auto r = other.client()->Post("/api/records", body, "text/plain");
        answers[k] = {r ? r->status : 0, r ? Json::parse(r->body, nullptr, false) : Json()};
      }
    };
    std::thread a(send, 0), b(send, 1);
    a.join();
    b.join();
    std::size_t accepted = 0;
    for (const auto& [status, answer] : answers) {
      ASSERT_EQ(status, 200);
      EXPECT_EQ(answer["accepted"].size() + answer["duplicates"].size(), 3u);
      accepted += answer["accepted"].size();
    }
    EXPECT_EQ(accepted, 3u) << "round " << round;
  }
  EXPECT_EQ(store_->count(), 8 * 3);
}

TEST_P(ArchiveReliability, AFuzzedUploadBodyNeverBreaksTheServer) {
  serve();
  std::vector<std::string> bodies;
  if (DIR* dir = opendir(CORPUS_DIR)) {
    while (dirent* e = readdir(dir))
      if (e->d_name[0] != '.')
        bodies.push_back(testsupport::readFile(std::string(CORPUS_DIR) + "/" + e->d_name));
    closedir(dir);
  }
  ASSERT_FALSE(bodies.empty());
  // Answers in a DOS code page, NUL and control bytes: PostgreSQL refuses
  // such text unless the store makes it valid.
  bodies.push_back(whetcalOf(std::string("Caf\xe9 \0\x1b[2J\xff", 10)) + fixtures::kDhry);
  std::mt19937 random(20261224);
  std::size_t seeds = bodies.size();
  for (int k = 0; k < 300; ++k) {
    std::string b = bodies[random() % seeds];
    int edits = 1 + int(random() % 8);
    for (int e = 0; e < edits && !b.empty(); ++e) {
      std::size_t at = random() % b.size();
      switch (random() % 4) {
        case 0: b[at] = char(random()); break;
        case 1: b.erase(at, random() % 64); break;
        case 2: b.insert(at, b.substr(random() % b.size(), random() % 200)); break;
        default: b.resize(at); break;
      }
    }
    bodies.push_back(b);
  }
  for (const std::string& body : bodies) {
    auto [status, answer] = upload(body);
    ASSERT_TRUE(status == 200 || status == 422)
        << status << " for a body of " << body.size() << " bytes";
    ASSERT_TRUE(answer.is_object());
  }
  auto page = server_->client()->Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  for (long long offset = 0;; offset += 1000) {
    auto [status, answer] = get("/api/records?limit=1000&offset=" + std::to_string(offset));
    ASSERT_EQ(status, 200);
    for (const Json& r : answer["records"]) {
      auto one =
          server_->client()->Get(("/records/" + std::to_string(r["id"].get<long long>())).c_str());
      ASSERT_TRUE(one && one->status == 200);
    }
    if (answer["next_offset"].is_null()) break;
  }
}

// The real program, serving until it is killed.
class ServerProcess {
 public:
  explicit ServerProcess(const std::string& db) {
    // Through the build's launcher (a cross build's emulator); the
    // arguments are made before the fork, which then only execs.
    std::vector<std::string> words = testsupport::buildLauncher().prefix;
    words.insert(words.end(), {BENCHRESULTS_PATH, "serve", "--db", db, "--listen", "127.0.0.1:0",
                               "--quiet", "--upload-rate", "0"});
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(pipeEnds[1], 2);
      close(pipeEnds[0]);
      close(pipeEnds[1]);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(pipeEnds[1]);
    // The first line says where it listens.
    std::string said;
    char c;
    while (read(pipeEnds[0], &c, 1) == 1 && c != '\n') said += c;
    errors_ = pipeEnds[0];
    std::size_t at = said.find("http://127.0.0.1:");
    if (at != std::string::npos) port_ = std::atoi(said.c_str() + at + 17);
    started_ = said;
  }
  ~ServerProcess() {
    stop();
    if (errors_ >= 0) close(errors_);
  }
  // SIGTERM, then its exit status (-1 when it did not exit by itself).
  int stop() {
    if (pid_ <= 0) return -1;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void killHard() {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  int port() const { return port_; }
  const std::string& started() const { return started_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  int errors_ = -1;
  std::string started_;
};

TEST_P(ArchiveReliability, AKilledServerKeepsEveryAnsweredUploadAndNoHalfOne) {
  store_.reset();               // the program opens the database itself
  std::map<int, int> answered;  // upload number -> status (0: no answer)
  {
    ServerProcess server(db_->location());
    ASSERT_GT(server.port(), 0) << server.started();
    std::mutex m;
    std::atomic<int> next{0}, successes{0};
    std::atomic<bool> killed{false};
    std::vector<std::thread> clients;
    for (int t = 0; t < 4; ++t)
      clients.emplace_back([&] {
        httplib::Client client("127.0.0.1", server.port());
        client.set_read_timeout(10, 0);
        while (!killed) {
          int n = next++;
          auto r = client.Post("/api/records", uploadNumber(n), "text/plain");
          std::lock_guard<std::mutex> lock(m);
          answered[n] = r ? r->status : 0;
          if (r && r->status == 200) ++successes;
          if (n > 2000) break;
        }
      });
    // Kill it while uploads are in flight, once a good number has landed.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (successes < 200 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    server.killHard();
    killed = true;
    for (std::thread& t : clients) t.join();
    ASSERT_GE(successes, 200);
  }
  ServerProcess again(db_->location());
  ASSERT_GT(again.port(), 0) << again.started();
  httplib::Client client("127.0.0.1", again.port());
  for (const auto& [n, status] : answered) {
    long long stored = storedOf(client, n);
    if (status == 200)
      EXPECT_EQ(stored, 3) << "upload " << n << " was answered but is not all there";
    else
      EXPECT_TRUE(stored == 0 || stored == 3) << "upload " << n << " is half stored: " << stored;
  }
  EXPECT_EQ(again.stop(), 0) << "SIGTERM stops the server cleanly";
}

INSTANTIATE_TEST_SUITE_P(ArchiveStores, ArchiveReliability,
                         ::testing::ValuesIn(kStores), backendName);

// Servers sharing one PostgreSQL database (on SQLite one writer at a time
// leaves no such race).
class ArchiveRace : public ArchiveTest {};

TEST_P(ArchiveRace, ARecordAnotherServerStoresMeanwhileIsAnsweredAsPresent) {
  serve();
  ASSERT_EQ(upload(whetcalOf("First")).first, 200);
  std::string body = whetcalOf("Second");
  std::string hash = archive::ingest("Whets.txt", body, "", "").records.at(0).hash;
  // Another server's transaction stores a record of that hash (the first
  // record's row under it) and has not committed when the upload looks.
  PGconn* other = PQconnectdb(db_->location().c_str());
  ASSERT_EQ(PQstatus(other), CONNECTION_OK) << PQerrorMessage(other);
  auto sql = [&](const std::string& text) {
    PGresult* r = PQexec(other, text.c_str());
    EXPECT_TRUE(PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK)
        << text << ": " << PQresultErrorMessage(r);
    std::string value = PQntuples(r) > 0 ? PQgetvalue(r, 0, 0) : "";
    PQclear(r);
    return value;
  };
  std::string columns;
  for (const std::string& c : archive::recordColumns())
    if (c != "hash") columns += ", " + c;
  sql("BEGIN");
  std::string id = sql("INSERT INTO records (hash" + columns + ") SELECT '" + hash + "'" + columns +
                       " FROM records RETURNING id");
  std::pair<int, Json> answer;
  std::thread uploading([&] { answer = upload(body); });
  // The upload meets the uncommitted hash and waits for that transaction.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (sql("SELECT count(*) FROM pg_stat_activity WHERE pg_backend_pid() = "
             "ANY(pg_blocking_pids(pid))") != "1" &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  sql("COMMIT");
  uploading.join();
  PQfinish(other);
  ASSERT_EQ(answer.first, 200) << answer.second.dump();
  EXPECT_EQ(answer.second["accepted"].size(), 0u);
  ASSERT_EQ(answer.second["duplicates"].size(), 1u);
  EXPECT_EQ(answer.second["duplicates"][0]["id"], std::stoll(id));
  EXPECT_EQ(store_->count(), 2);
}

INSTANTIATE_TEST_SUITE_P(ArchiveStores, ArchiveRace, ::testing::Values(Backend::Postgresql),
                         backendName);

}  // namespace
}  // namespace archivetest
