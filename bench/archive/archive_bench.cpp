// SPDX-License-Identifier: MIT
// The archive's speed through its HTTP API: uploads (and the records in
// them) per second into SQLite and PostgreSQL, and the time to answer a
// page of 100 records out of a million, for each order and filter.
//
// Beside the uploads run their anchors, the databases' own bulk loaders
// given the same rows in one transaction: the sqlite3 shell's .import and
// psql's COPY, each into a copy of the archive's schema
// (BM_ImportSqlite, BM_CopyPostgresql). Only ratios of one run count on
// a shared machine.
//
// PostgreSQL runs when ARCHIVE_BENCH_POSTGRESQL holds the URI of a
// database that may be filled (it is not emptied; the anchor's copy of
// the schema is the schema bench_anchor in it). The database of a
// million records is built once (about a minute) and kept in the working
// directory as archive-million.sqlite; ARCHIVE_BENCH_MILLION=N changes
// the number of records.

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "archive/ingest.h"
#include "archive/routes.h"
#include "archive/schema.h"
#include "archive/server.h"
#include "archive/store.h"
#include "results/parser.h"
#include "results/text.h"
#include "tests/benchresults/fixtures.h"

namespace {

// A filed record whose machine, rating and month are set per copy.
class RecordTemplate {
 public:
  // machine, month and rating as they stand in text; the rating is the
  // first after ratingLine.
  RecordTemplate(const std::string& text, const std::string& machine, const std::string& month,
                 const std::string& ratingLine, const std::string& rating) {
    std::size_t m = text.find(machine), d = text.find(month);
    std::size_t r = text.find(rating, text.find(ratingLine));
    // Cut into the text around the three fields, in the order they appear.
    pieces_ = {text.substr(0, d), text.substr(d + month.size(), m - d - month.size()),
               text.substr(m + machine.size(), r - m - machine.size()),
               text.substr(r + rating.size())};
    record_ = results::parseText("bench.txt", text).records.at(0);
  }

  archive::NewRecord make(long long n, std::mt19937& random) const {
    archive::NewRecord out;
    std::string machine = "Machine " + std::to_string(n);
    double value = 1 + double(random() % 999000) / 1000;
    std::string rating = results::fixedText(value, record_.isWhetstone() ? 3 : 2);
    int month = 1 + int(random() % 12), year = 1990 + int(random() % 37);
    std::string date = std::to_string(month) + "/" + std::to_string(year);
    out.raw = pieces_[0] + date + pieces_[1] + machine + pieces_[2] + rating + pieces_[3];
    out.record = record_;
    out.record.pcModel = machine;
    out.record.month = month;
    out.record.year = year;
    results::Number& r = out.record.isWhetstone() ? out.record.mwips : out.record.vaxMips;
    r.value = value;
    r.text = rating;
    out.hash = archive::recordHash(out.raw);
    out.file = "bench.txt";
    out.source = "127.0.0.1";
    out.uploaded = "2026-12-24T10:00:00Z";
    return out;
  }

 private:
  std::vector<std::string> pieces_;
  results::Record record_;
};

const RecordTemplate& whetcal() {
  static RecordTemplate t(fixtures::kWhetcal, "Dell, \"Optiplex\" 100%", "3/2026", "\nMWIPS",
                          "78.873");
  return t;
}
const RecordTemplate& dhry() {
  static RecordTemplate t(fixtures::kDhry, "Gateway 2000, \"P5-90\"", "3/1997", "VAX MIPS",
                          "15.78");
  return t;
}

class Served {
 public:
  explicit Served(std::unique_ptr<archive::Store> store) : store_(std::move(store)) {
    archive::ServerOptions options;
    options.host = "127.0.0.1";
    options.port = 0;
    options.maxUpload = std::size_t(1) << 30;  // uploads of 10,000 records
    server_ = std::make_unique<archive::Server>(*store_, options);
    server_->bind();
    thread_ = std::thread([this] { server_->run(); });
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
    client_->set_keep_alive(true);
    client_->set_tcp_nodelay(true);
    client_->set_read_timeout(60, 0);
  }
  ~Served() {
    client_.reset();
    server_->stop();
    thread_.join();
  }
  httplib::Client& client() { return *client_; }
  archive::Store& store() { return *store_; }
  int port() const { return server_->port(); }

 private:
  std::unique_ptr<archive::Store> store_;
  std::unique_ptr<archive::Server> server_;
  std::thread thread_;
  std::unique_ptr<httplib::Client> client_;
};

std::string freshSqlite(const char* name) {
  std::string path = std::string("archive-bench-") + name + ".sqlite";
  for (const char* suffix : {"", "-wal", "-shm"}) std::remove((path + suffix).c_str());
  return path;
}

std::unique_ptr<archive::Store> freshPostgres(benchmark::State& state) {
  const char* uri = std::getenv("ARCHIVE_BENCH_POSTGRESQL");
  if (!uri || !*uri) {
    state.SkipWithError("set ARCHIVE_BENCH_POSTGRESQL to a database URI");
    return nullptr;
  }
  // The database is not emptied: uploads number their machines from a
  // random start, so that their records are new.
  return archive::openStore(uri);
}

// Uploads of state.range(0) whetcal records each.
void uploads(benchmark::State& state, archive::Store* raw) {
  if (!raw) return;
  Served served{std::unique_ptr<archive::Store>(raw)};
  std::mt19937 random(std::random_device{}());
  long long n = (long long)(random() % 1000000000) * 1000;
  for (auto _ : state) {
    state.PauseTiming();
    std::string body;
    for (int k = 0; k < state.range(0); ++k) body += whetcal().make(n++, random).raw + "\r\n";
    state.ResumeTiming();
    auto r = served.client().Post("/api/records", body, "text/plain");
    if (!r || r->status != 200) state.SkipWithError("an upload failed");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["uploads/s"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_UploadSqlite(benchmark::State& state) {
  uploads(state, archive::openStore(freshSqlite("upload")).release());
}
BENCHMARK(BM_UploadSqlite)
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->Arg(10000)
    ->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_UploadPostgresql(benchmark::State& state) {
  uploads(state, freshPostgres(state).release());
}
BENCHMARK(BM_UploadPostgresql)
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->Arg(10000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Runs a program with its arguments (no shell) and waits for it; false
// unless it exits with 0.
bool runProgram(const std::vector<std::string>& args, const char* input = nullptr) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input) posix_spawn_file_actions_addopen(&actions, 0, input, O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  return rc == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

std::string csvField(const std::string& text) {
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

std::string valueText(const archive::Value& v) {
  switch (v.kind) {
    case archive::Value::Integer: return std::to_string(v.integer);
    case archive::Value::Real: return results::fixedText(v.real, 6);
    case archive::Value::Text:
    case archive::Value::Blob: return v.text;
    default: return "";
  }
}

// COPY's text format of one value (NULL as \N).
std::string copyText(const archive::Value& v) {
  if (v.kind == archive::Value::Null) return "\\N";
  std::string out;
  for (char c : valueText(v)) {
    if (c == '\\') out += "\\\\";
    else if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

std::string columnList() {
  std::string columns = "id";
  for (const std::string& c : archive::recordColumns()) columns += ", " + c;
  return columns;
}

// The rows of state.range(0) new records with their ids, written for the
// anchor's loader: CSV files for .import or a psql script of two COPYs.
void writeAnchorRows(long long& n, int count, std::mt19937& random, bool copyScript,
                     const std::string& prefix) {
  std::ofstream rows(prefix + (copyScript ? ".psql" : "-records.csv"), std::ios::binary);
  std::ofstream texts;
  if (!copyScript) texts.open(prefix + "-texts.csv", std::ios::binary);
  std::vector<archive::NewRecord> batch;
  for (int k = 0; k < count; ++k) batch.push_back(whetcal().make(n++, random));
  long long first = n - count;
  if (copyScript)
    rows << "\\set ON_ERROR_STOP 1\nBEGIN;\nCOPY records (" << columnList() << ") FROM STDIN;\n";
  for (int k = 0; k < count; ++k) {
    std::vector<archive::Value> values = archive::recordValues(batch[std::size_t(k)]);
    rows << first + k;
    for (const archive::Value& v : values)
      rows << (copyScript ? "\t" + copyText(v) : "," + csvField(valueText(v)));
    rows << "\n";
    if (!copyScript) texts << first + k << "," << csvField(batch[std::size_t(k)].raw) << "\n";
  }
  if (!copyScript) return;
  rows << "\\.\nCOPY record_texts (id, raw) FROM STDIN;\n";
  static const char kHex[] = "0123456789abcdef";
  for (int k = 0; k < count; ++k) {
    rows << first + k << "\t\\\\x";
    for (unsigned char c : batch[std::size_t(k)].raw) rows << kHex[c >> 4] << kHex[c & 15];
    rows << "\n";
  }
  rows << "\\.\nCOMMIT;\n";
}

// The anchor of BM_UploadSqlite: the sqlite3 shell imports the same rows
// into a copy of the schema in one transaction, as synchronous as the
// archive (WAL, synchronous = FULL).
void BM_ImportSqlite(benchmark::State& state) {
  std::string path = freshSqlite("import");
  archive::openStore(path);  // the schema
  std::mt19937 random(std::random_device{}());
  long long n = (long long)(random() % 1000000000) * 1000;
  std::string prefix = "archive-bench-import";
  for (auto _ : state) {
    state.PauseTiming();
    writeAnchorRows(n, int(state.range(0)), random, false, prefix);
    state.ResumeTiming();
    if (!runProgram({"sqlite3", "-bail", path, "PRAGMA synchronous = FULL", "BEGIN",
                     ".import --csv " + prefix + "-records.csv records",
                     ".import --csv " + prefix + "-texts.csv record_texts", "COMMIT"}))
      state.SkipWithError("sqlite3 .import failed");
  }
  for (const char* suffix : {"-records.csv", "-texts.csv"}) std::remove((prefix + suffix).c_str());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ImportSqlite)->Arg(100)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

// The anchor of BM_UploadPostgresql: psql COPYs the same rows into a copy
// of the schema (the schema bench_anchor) in one transaction.
void BM_CopyPostgresql(benchmark::State& state) {
  const char* uri = std::getenv("ARCHIVE_BENCH_POSTGRESQL");
  if (!uri || !*uri) return state.SkipWithError("set ARCHIVE_BENCH_POSTGRESQL to a database URI");
  if (!runProgram({"psql", "-X", "-q", "-d", uri, "-c", "CREATE SCHEMA IF NOT EXISTS bench_anchor"}))
    return state.SkipWithError("psql cannot create the schema bench_anchor");
  std::string anchor = std::string(uri) + (std::strchr(uri, '?') ? "&" : "?") +
                       "options=-csearch_path%3Dbench_anchor%2Cpublic";
  archive::openStore(anchor);  // the schema
  std::mt19937 random(std::random_device{}());
  long long n = (long long)(random() % 1000000000) * 1000;
  std::string prefix = "archive-bench-copy";
  for (auto _ : state) {
    state.PauseTiming();
    writeAnchorRows(n, int(state.range(0)), random, true, prefix);
    state.ResumeTiming();
    if (!runProgram({"psql", "-X", "-q", "-d", anchor, "-f", prefix + ".psql"}))
      state.SkipWithError("psql COPY failed");
  }
  std::remove((prefix + ".psql").c_str());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CopyPostgresql)->Arg(100)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

// A server over a million records (three whetcal to one dhry), filled
// straight through the store in large transactions when they are not
// there yet.
Served& million(const std::string& location) {
  static std::map<std::string, std::unique_ptr<Served>> served;
  std::unique_ptr<Served>& s = served[location];
  if (!s) {
    const char* count = std::getenv("ARCHIVE_BENCH_MILLION");
    long long wanted = count ? std::atoll(count) : 1000000;
    auto store = archive::openStore(location);
    std::mt19937 random(1);
    for (long long have = store->count(); have < wanted;) {
      std::vector<archive::NewRecord> batch;
      for (int k = 0; k < 20000 && have < wanted; ++k, ++have)
        batch.push_back((have % 4 == 3 ? dhry() : whetcal()).make(have, random));
      store->add(batch);
    }
    s = std::make_unique<Served>(std::move(store));
  }
  return *s;
}

// A query with "AFTER=N" at its end continues from the cursor of the page
// that ends at position N (found once, through the offset).
std::string resolved(Served& s, const std::string& query) {
  std::size_t at = query.find("AFTER=");
  if (at == std::string::npos) return query;
  std::string base = query.substr(0, at);
  long long position = std::atoll(query.c_str() + at + 6);
  auto r = s.client().Get((base + "limit=1&offset=" + std::to_string(position - 1)).c_str());
  if (!r || r->status != 200) return query;
  return base + "limit=100&after=" + nlohmann::json::parse(r->body).at("next").get<std::string>();
}

// The client of the pages: libcurl on one kept-alive connection, reading
// each answer in blocks of 512 KiB into a buffer it keeps, as a client
// that reads many pages would. (cpp-httplib's client, which the uploads
// use, reads 4 KiB per system call and waits for the socket before each:
// that would be most of what is measured beyond the server's work.)
class PageClient {
 public:
  explicit PageClient(int port) : base_("http://127.0.0.1:" + std::to_string(port)) {
    curl_ = curl_easy_init();
    curl_easy_setopt(curl_, CURLOPT_BUFFERSIZE, 512L * 1024);
    curl_easy_setopt(curl_, CURLOPT_TCP_NODELAY, 1L);
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &PageClient::write);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &body_);
    body_.reserve(4 << 20);
  }
  ~PageClient() { curl_easy_cleanup(curl_); }
  // The body of the answer to GET path, or nullptr unless it is a 200.
  const std::string* get(const std::string& path) {
    body_.clear();
    std::string url = base_ + path;
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    long status = 0;
    if (curl_easy_perform(curl_) != CURLE_OK) return nullptr;
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
    return status == 200 ? &body_ : nullptr;
  }

 private:
  static std::size_t write(char* data, std::size_t, std::size_t size, void* body) {
    static_cast<std::string*>(body)->append(data, size);
    return size;
  }
  std::string base_;
  CURL* curl_ = nullptr;
  std::string body_;
};

void page(benchmark::State& state, const std::string& location, const std::string& given) {
  Served& s = million(location);
  std::string query = resolved(s, given);
  PageClient client(s.port());
  for (auto _ : state) {
    const std::string* body = client.get(query);
    if (!body) {
      state.SkipWithError("a page failed");
      break;
    }
    benchmark::DoNotOptimize(body->data());
  }
}

const std::pair<const char*, const char*> kPages[] = {
    {"rating", "/api/records?limit=100&sort=rating"},
    {"file", "/api/records?limit=100"},
    {"rating_offset_100000", "/api/records?limit=100&sort=rating&offset=100000"},
    {"file_offset_500000", "/api/records?limit=100&offset=500000"},
    {"file_after_500000", "/api/records?AFTER=500000"},
    {"rating_after_500000", "/api/records?sort=rating&AFTER=500000"},
    {"date_reversed_after_500000", "/api/records?sort=date&reverse=1&AFTER=500000"},
    {"date", "/api/records?limit=100&sort=date"},
    {"file_reversed", "/api/records?limit=100&sort=file&reverse=1"},
    {"program_dhry", "/api/records?limit=100&program=dhry"},
    {"program_dhry_after_100000", "/api/records?program=dhry&AFTER=100000"},
    {"match_pc_model", "/api/records?limit=100&match=pc_model%3DMachine%2099999"},
    {"match_pc_model_rating", "/api/records?limit=100&sort=rating&match=pc_model%3Dhine%20123"},
    {"match_two_characters", "/api/records?limit=100&match=pc_model%3D99"},
    {"html_page", "/"},
    {"style_sheet", "/style.css"},  // a small fixed answer: about the HTTP round trip alone
};

// The anchor of a shallow page: the store's own select of the same 101
// records (the page asks for one more, to know whether more follow),
// the page's own statement with its columns read, without HTTP and
// without JSON. BM_RecordsOfAMillion*: the same records read back into
// records from their text (as the HTML page reads them).
void selectPage(benchmark::State& state, const std::string& location, bool records) {
  Served& s = million(location);
  archive::Query q;
  q.sort = results::SortKey::Rating;
  q.includeInconsistent = false;  // as a page by rating asks
  q.limit = 101;
  for (auto _ : state)
    benchmark::DoNotOptimize(records ? s.store().select(q).size() : s.store().selectPage(q).size());
}

// The same page's answer made by its route in this process, without
// HTTP: what the archive does for a page beyond its statement, apart
// from carrying its 250 KB to the client.
void answerPage(benchmark::State& state, const std::string& location) {
  Served& s = million(location);
  archive::RouteTable routes = archive::archiveRoutes(s.store(), {});
  archive::HttpRequest request;
  request.method = "GET";
  request.path = "/api/records";
  request.query = {{"limit", "100"}, {"sort", "rating"}};
  request.peer = request.client = "127.0.0.1";
  std::string allowed;
  const archive::Route* route = routes.find(request.method, request.path, request.captures, allowed);
  archive::HttpResponse answer;
  for (auto _ : state) {
    answer = archive::HttpResponse();
    route->handle(request, answer);
    benchmark::DoNotOptimize(answer.body.data());
  }
  if (answer.status != 200) state.SkipWithError("the page was not answered");
}

// Registers one benchmark on each database: BM_<what>Sqlite/<case> on
// the million-record file, BM_<what>Postgresql/<case> on
// ARCHIVE_BENCH_POSTGRESQL (skipped without it).
void onBothDatabases(const std::string& what, const std::string& name,
                     const std::function<void(benchmark::State&, const std::string&)>& run) {
  benchmark::RegisterBenchmark(("BM_" + what + "Sqlite/" + name).c_str(),
                               [run](benchmark::State& state) {
                                 run(state, "archive-million.sqlite");
                               })
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(("BM_" + what + "Postgresql/" + name).c_str(),
                               [run](benchmark::State& state) {
                                 const char* uri = std::getenv("ARCHIVE_BENCH_POSTGRESQL");
                                 if (!uri || !*uri)
                                   return state.SkipWithError(
                                       "set ARCHIVE_BENCH_POSTGRESQL to a database URI");
                                 run(state, uri);
                               })
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
}

void registerPages() {
  onBothDatabases("AnswerOfAMillion", "rating", answerPage);
  for (bool records : {false, true})
    onBothDatabases(records ? "RecordsOfAMillion" : "SelectOfAMillion", "rating",
                    [records](benchmark::State& state, const std::string& location) {
                      selectPage(state, location, records);
                    });
  for (const auto& [name, query] : kPages) {
    std::string q = query;
    onBothDatabases("PageOfAMillion", name,
                    [q](benchmark::State& state, const std::string& location) {
                      page(state, location, q);
                    });
  }
}

}  // namespace

int main(int argc, char** argv) {
  registerPages();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
