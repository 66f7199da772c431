// SPDX-License-Identifier: MIT
// One pass of each whetform module at loop scale 100, in the program's
// numeric environment, as the timed run does it. The "per_inner" counter
// is the time of one inner-loop iteration (N1: one of its ten repeats; N2:
// one PA; N6: one P3; N7: one PO).

#include <benchmark/benchmark.h>

#include <cstdint>

#include "platform/x87.h"
#include "whetform/modules.h"
#include "whetform/numeric.h"
#include "whetstone/definition.h"

namespace {

using whetform::E1;

// The modules' starting values, set before each pass as runModules sets
// them before its passes (N2, which takes E1 as N1 leaves it, starts from
// N1's values), so that the values, and the cost of the elementary
// functions, are those of a run.
void startModule(int module, float& X, float& Y, float& Z) {
  whetform::T = whetform::kT, whetform::T1 = whetform::kT1, whetform::T2 = whetform::kT2;
  switch (module) {
    case 1: E1[0] = 1.0f, E1[1] = -1.0f, E1[2] = -1.0f, E1[3] = -1.0f; break;
    case 2: E1[0] = 1.0f, E1[1] = -1.0f, E1[2] = -1.0f, E1[3] = -1.0f; break;
    case 3: whetform::J = 1; break;
    case 4: whetform::J = 1, whetform::K = 2, whetform::L = 3; break;
    case 5: X = 0.5f, Y = 0.5f; break;
    case 6: X = 1.0f, Y = 1.0f, Z = 1.0f; break;
    case 7:
      whetform::J = 1, whetform::K = 2, whetform::L = 3;
      E1[0] = 1.0f, E1[1] = 2.0f, E1[2] = 3.0f;
      break;
    default: X = 0.75f; break;
  }
}

void runPass(int module, std::int32_t count, float& X, float& Y, float& Z) {
  switch (module) {
    case 1: whetform::loopN1(1, count * 10); break;
    case 2: whetform::loopN2(1, count); break;
    case 3: whetform::loopN3(1, count); break;
    case 4: whetform::loopN4(1, count); break;
    case 5: whetform::loopN5(1, count, X, Y); break;
    case 6: whetform::loopN6(1, count, X, Y, Z); break;
    case 7: whetform::loopN7(1, count); break;
    default: whetform::loopN8(1, count, X); break;
  }
}

void onePass(benchmark::State& state, int module, std::int32_t count, std::int32_t inner) {
  const std::uint16_t saved = platform::x87ControlWord();
  whetform::enterNumericEnvironment();
  float X = 0, Y = 0, Z = 0;
  for (auto _ : state) {
    startModule(module, X, Y, Z);
    runPass(module, count, X, Y, Z);
    benchmark::DoNotOptimize(X);
    benchmark::DoNotOptimize(E1);
    benchmark::ClobberMemory();
  }
  platform::setX87ControlWord(saved);
  // Seconds per inner iteration, shown with an SI prefix (n = ns).
  state.counters["per_inner"] = benchmark::Counter(
      double(inner), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The module's loop count at scale 100, from the shared table; N1 repeats
// its statements ten times per counted iteration.
void BM_Module(benchmark::State& s) {
  const int module = int(s.range(0));
  const std::int32_t count = whetstone::kModuleDefinitions[module - 1].countPerScale * 100;
  onePass(s, module, count, module == 1 ? count * 10 : count);
}
BENCHMARK(BM_Module)->ArgName("module")->DenseRange(1, 8);

}  // namespace

BENCHMARK_MAIN();
