// One pass of each Whetstone module at loop scale 100, as the timed run
// does it. The "per_inner" counter is the time of one inner-loop
// iteration (N1: one of its ten repeats; N2: one PA call).

#include <benchmark/benchmark.h>

#include "whetcal/modules.h"

namespace {

using whetcal::ModuleVariables;
using LoopFn = void (*)(ModuleVariables&, std::int32_t, std::int32_t);

ModuleVariables startingValues() {
  ModuleVariables v{};
  v.T = whetcal::kT;
  v.E1[0] = 1.0f, v.E1[1] = -1.0f, v.E1[2] = -1.0f, v.E1[3] = -1.0f;
  v.J = 1, v.K = 2, v.L = 3;
  v.X = 0.75f, v.Y = 0.5f, v.Z = 1.0f;
  return v;
}

void onePass(benchmark::State& state, LoopFn loop, std::int32_t count, std::int32_t inner,
             void (*reset)(ModuleVariables&)) {
  ModuleVariables v = startingValues();
  for (auto _ : state) {
    reset(v);
    loop(v, 1, count);
    benchmark::DoNotOptimize(v);
  }
  // Seconds per inner iteration, shown with an SI prefix (n = ns).
  state.counters["per_inner"] = benchmark::Counter(
      double(inner), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Each module starts its pass from its usual starting values, so that the
// values (and the cost of the elementary functions) are those of a run.
void keepGoing(ModuleVariables&) {}
void resetN5(ModuleVariables& v) { v.X = 0.5f, v.Y = 0.5f; }
void resetN6(ModuleVariables& v) { v.X = 1.0f, v.Y = 1.0f, v.Z = 1.0f; }
void resetN8(ModuleVariables& v) { v.X = 0.75f; }

void BM_N1(benchmark::State& s) { onePass(s, whetcal::loopN1, 1200, 12000, keepGoing); }
void BM_N2(benchmark::State& s) { onePass(s, whetcal::loopN2, 1400, 1400, keepGoing); }
void BM_N3(benchmark::State& s) { onePass(s, whetcal::loopN3, 34500, 34500, keepGoing); }
void BM_N4(benchmark::State& s) { onePass(s, whetcal::loopN4, 21000, 21000, keepGoing); }
void BM_N5(benchmark::State& s) { onePass(s, whetcal::loopN5, 3200, 3199, resetN5); }
void BM_N6(benchmark::State& s) { onePass(s, whetcal::loopN6, 89900, 89900, resetN6); }
void BM_N7(benchmark::State& s) { onePass(s, whetcal::loopN7, 61600, 61600, keepGoing); }
void BM_N8(benchmark::State& s) { onePass(s, whetcal::loopN8, 9300, 9300, resetN8); }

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
