// SPDX-License-Identifier: MIT
// One run through Dhrystone (DhryRun) as the program's pass loop calls it,
// on the state that DhryInit sets up. Reports the time per run and, as a
// counter, Dhrystones per second (divide by 1757 for VAX MIPS).

#include <benchmark/benchmark.h>

#include "dhrystone/dhry.h"

namespace {

dhrystone::RunContext context;

void BM_DhryRun(benchmark::State& state) {
  dhrystone::DhryInit(context);
  dhrystone::Array2Glob[8][7] = 10;
  for (auto _ : state) dhrystone::DhryRun(context);
  // DhryRun is a call into another translation unit, so the loop cannot be
  // folded; the check element shows that every run happened.
  if (dhrystone::Array2Glob[8][7] != static_cast<std::int32_t>(10 + state.iterations()))
    state.SkipWithError("Array2Glob[8][7] did not count every run");
  const double runs = static_cast<double>(state.iterations());
  state.counters["Dhrystones/s"] = benchmark::Counter(runs, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DhryRun);

}  // namespace

BENCHMARK_MAIN();
