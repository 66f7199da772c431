// The archive's speed through its HTTP API: uploads (and the records in
// them) per second into SQLite and PostgreSQL, and the time to answer a
// page of 100 records out of a million, for each order and filter.
//
// PostgreSQL runs when ARCHIVE_BENCH_POSTGRESQL holds the URI of a
// database that may be filled (it is emptied first). The database of a
// million records is built once (about a minute) and kept in the working
// directory as archive-million.sqlite; ARCHIVE_BENCH_MILLION=N changes
// the number of records.

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "archive/ingest.h"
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
BENCHMARK(BM_UploadSqlite)->Arg(1)->Arg(10)->Arg(100)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_UploadPostgresql(benchmark::State& state) {
  uploads(state, freshPostgres(state).release());
}
BENCHMARK(BM_UploadPostgresql)
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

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

void page(benchmark::State& state, const std::string& location, const std::string& query) {
  Served& s = million(location);
  for (auto _ : state) {
    auto r = s.client().Get(query.c_str());
    if (!r || r->status != 200) {
      state.SkipWithError("a page failed");
      break;
    }
    benchmark::DoNotOptimize(r->body.data());
  }
}

const std::pair<const char*, const char*> kPages[] = {
    {"rating", "/api/records?limit=100"},
    {"rating_offset_100000", "/api/records?limit=100&offset=100000"},
    {"date", "/api/records?limit=100&sort=date"},
    {"file_reversed", "/api/records?limit=100&sort=file&reverse=1"},
    {"program_dhry", "/api/records?limit=100&program=dhry"},
    {"match_pc_model", "/api/records?limit=100&match=pc_model%3DMachine%2099999"},
    {"html_page", "/"},
};

void registerPages() {
  for (const auto& [name, query] : kPages) {
    std::string q = query;
    benchmark::RegisterBenchmark((std::string("BM_PageOfAMillionSqlite/") + name).c_str(),
                                 [q](benchmark::State& state) {
                                   page(state, "archive-million.sqlite", q);
                                 })
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("BM_PageOfAMillionPostgresql/") + name).c_str(),
                                 [q](benchmark::State& state) {
                                   const char* uri = std::getenv("ARCHIVE_BENCH_POSTGRESQL");
                                   if (!uri || !*uri)
                                     return state.SkipWithError(
                                         "set ARCHIVE_BENCH_POSTGRESQL to a database URI");
                                   page(state, uri, q);
                                 })
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
  }
}

}  // namespace

int main(int argc, char** argv) {
  registerPages();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
