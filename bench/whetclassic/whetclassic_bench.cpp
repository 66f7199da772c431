// SPDX-License-Identifier: MIT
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

void BM_Line(benchmark::State& s) {
  using Line = void (*)(WorkArea&);
  constexpr Line kLines[8] = {whetclassic::lineN1, whetclassic::lineN2, whetclassic::lineN3,
                              whetclassic::lineN4, whetclassic::lineN5, whetclassic::lineN6,
                              whetclassic::lineN7, whetclassic::lineN8};
  const int k = int(s.range(0));
  oneLine(s, k, kLines[k - 1]);
}
BENCHMARK(BM_Line)->ArgName("line")->DenseRange(1, 8);

}  // namespace

BENCHMARK_MAIN();
