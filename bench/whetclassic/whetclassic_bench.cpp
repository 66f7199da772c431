// Each whetclassic report line as the final call times it (starting
// values, loop, POUT call) with LOOP = 100, under the program's control
// word. The "per_iteration" counter is the time of one iteration of the
// line's body (N2: one PA call; N6: one P3; N7: one PO).

#include <benchmark/benchmark.h>

#include <cstdint>

#include "platform/x87.h"
#include "whetclassic/modules.h"

namespace {

using whetclassic::WorkArea;

constexpr std::int64_t kLoop = 100;

void oneLine(benchmark::State& state, int k, void (*line)(WorkArea&)) {
  const std::uint16_t saved = platform::x87ControlWord();
  whetclassic::setNumericEnvironment();
  whetclassic::T = whetclassic::kT, whetclassic::T1 = whetclassic::kT1;
  whetclassic::T2 = whetclassic::kT2;
  WorkArea w{};
  whetclassic::setLoopCounts(w, kLoop);
  w.NREP = 1;
  for (auto _ : state) {
    // N2 starts from the values N1 leaves; N1's starting values stand in.
    if (k == 2) {
      float* E1 = whetclassic::E1;
      E1[0] = 1.0f, E1[1] = -1.0f, E1[2] = -1.0f, E1[3] = -1.0f;
    }
    line(w);
    benchmark::DoNotOptimize(w);
    benchmark::ClobberMemory();
  }
  platform::setX87ControlWord(saved);
  state.counters["per_iteration"] =
      benchmark::Counter(double(whetclassic::loopCount(w, k)),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_N1(benchmark::State& s) { oneLine(s, 1, whetclassic::lineN1); }
void BM_N2(benchmark::State& s) { oneLine(s, 2, whetclassic::lineN2); }
void BM_N3(benchmark::State& s) { oneLine(s, 3, whetclassic::lineN3); }
void BM_N4(benchmark::State& s) { oneLine(s, 4, whetclassic::lineN4); }
void BM_N5(benchmark::State& s) { oneLine(s, 5, whetclassic::lineN5); }
void BM_N6(benchmark::State& s) { oneLine(s, 6, whetclassic::lineN6); }
void BM_N7(benchmark::State& s) { oneLine(s, 7, whetclassic::lineN7); }
void BM_N8(benchmark::State& s) { oneLine(s, 8, whetclassic::lineN8); }

BENCHMARK(BM_N1);
BENCHMARK(BM_N2);
BENCHMARK(BM_N3);
BENCHMARK(BM_N4);
BENCHMARK(BM_N5);
BENCHMARK(BM_N6);
BENCHMARK(BM_N7);
BENCHMARK(BM_N8);

}  // namespace

BENCHMARK_MAIN();
