// SPDX-License-Identifier: MIT
// How fast results files are read, against `wc -l` on the same file: the
// parser alone (records handed to a sink that keeps nothing), the whole
// `benchresults list`, `csv` and `json` programs (parsing on worker threads,
// and in one thread), and `wc -l`, each on one file of
// generated records (200 MB by default; BENCHRESULTS_BENCH_MB sets the
// size), read from the page cache. Each reports MB/s (bytes_per_second)
// and records per second.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "results/parser.h"
#include "tests/benchresults/fixtures.h"

namespace {

struct Generated {
  std::string path;
  std::size_t bytes = 0;
  std::size_t records = 0;
};

// whetcal, whetform and dhry records in turn, with CR LF line ends as the
// programs file them, each with a CPU answer of its own.
const Generated& file() {
  static const Generated generated = [] {
    std::size_t megabytes = 200;
    if (const char* size = std::getenv("BENCHRESULTS_BENCH_MB")) megabytes = std::stoul(size);
    Generated g;
    g.path = (std::filesystem::temp_directory_path() / "benchresults_bench_Whets.txt").string();
    std::FILE* out = std::fopen(g.path.c_str(), "wb");
    if (!out) std::abort();
    const std::string* layouts[] = {&fixtures::kWhetcal, &fixtures::kWhetform, &fixtures::kDhry};
    std::string record;
    while (g.bytes < megabytes * 1000000) {
      record.clear();
      for (char c : *layouts[g.records % 3]) record += c == '\n' ? std::string("\r\n") : std::string(1, c);
      record.insert(record.find("Pentium") + 7, " " + std::to_string(g.records));
      std::fwrite(record.data(), 1, record.size(), out);
      g.bytes += record.size();
      ++g.records;
    }
    std::fclose(out);
    return g;
  }();
  return generated;
}

void report(benchmark::State& state) {
  state.SetBytesProcessed(std::int64_t(state.iterations() * file().bytes));
  state.counters["records/s"] = benchmark::Counter(double(state.iterations() * file().records),
                                                   benchmark::Counter::kIsRate);
}

class CountingSink : public results::RecordSink {
 public:
  void record(const results::Record& r) override { records += r.raw.size() > 0; }
  void problem(const results::Problem&) override { ++problems; }
  std::size_t records = 0, problems = 0;
};

void BM_ParseFile(benchmark::State& state) {
  const Generated& g = file();
  for (auto _ : state) {
    std::FILE* in = std::fopen(g.path.c_str(), "rb");
    CountingSink sink;
    results::StreamSource source(in);
    results::parseResults("Whets.txt", source, sink);
    std::fclose(in);
    if (sink.records != g.records || sink.problems != 0) state.SkipWithError("records were lost");
    benchmark::DoNotOptimize(sink.records);
  }
  report(state);
}
BENCHMARK(BM_ParseFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void runCommand(benchmark::State& state, const std::string& command) {
  const Generated& g = file();
  std::string line = command + " '" + g.path + "' > /dev/null";
  for (auto _ : state)
    if (std::system(line.c_str()) != 0) state.SkipWithError(("failed: " + line).c_str());
  report(state);
}

// Each command as it runs by default (parsing on worker threads) and
// with --threads 0 (in one thread), beside each other.
void BM_ListCommand(benchmark::State& state) { runCommand(state, BENCHRESULTS_PATH " list"); }
BENCHMARK(BM_ListCommand)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ListOneThread(benchmark::State& state) {
  runCommand(state, BENCHRESULTS_PATH " list --threads 0");
}
BENCHMARK(BM_ListOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CsvCommand(benchmark::State& state) { runCommand(state, BENCHRESULTS_PATH " csv"); }
BENCHMARK(BM_CsvCommand)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CsvOneThread(benchmark::State& state) {
  runCommand(state, BENCHRESULTS_PATH " csv --threads 0");
}
BENCHMARK(BM_CsvOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_JsonCommand(benchmark::State& state) { runCommand(state, BENCHRESULTS_PATH " json"); }
BENCHMARK(BM_JsonCommand)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_JsonOneThread(benchmark::State& state) {
  runCommand(state, BENCHRESULTS_PATH " json --threads 0");
}
BENCHMARK(BM_JsonOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WcL(benchmark::State& state) { runCommand(state, "wc -l"); }
BENCHMARK(BM_WcL)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
