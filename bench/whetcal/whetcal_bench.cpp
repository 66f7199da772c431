// SPDX-License-Identifier: MIT
// One pass of each Whetstone module at loop scale 100, as the timed run
// does it. The "per_inner" counter is the time of one inner-loop
// iteration (N1: one of its ten repeats; N2: one PA call).

#include <benchmark/benchmark.h>

#include "whetcal/modules.h"
#include "whetstone/definition.h"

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

using Reset = void (*)(ModuleVariables&);
constexpr LoopFn kLoops[8] = {whetcal::loopN1, whetcal::loopN2, whetcal::loopN3, whetcal::loopN4,
                              whetcal::loopN5, whetcal::loopN6, whetcal::loopN7, whetcal::loopN8};
constexpr Reset kResets[8] = {keepGoing, keepGoing, keepGoing, keepGoing,
                              resetN5,   resetN6,   keepGoing, resetN8};

// The module's loop count at scale 100, from the shared table; N1 repeats
// its statements ten times per counted iteration, N5's loop runs one
// iteration fewer than its count.
void BM_Module(benchmark::State& s) {
  const int module = int(s.range(0));
  const std::int32_t count = whetstone::kModuleDefinitions[module - 1].countPerScale * 100;
  const std::int32_t inner = module == 1 ? count * 10 : module == 5 ? count - 1 : count;
  onePass(s, kLoops[module - 1], count, inner, kResets[module - 1]);
}
BENCHMARK(BM_Module)->ArgName("module")->DenseRange(1, 8);

}  // namespace

BENCHMARK_MAIN();
