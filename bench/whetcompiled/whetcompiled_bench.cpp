// SPDX-License-Identifier: MIT
// Costs of the program's software arithmetic against the host's native
// float, and of the modules themselves.
//
// The operation benchmarks chain each result into the next operation
// (x = x op y, with an empty barrier per step), so they measure the
// latency of one operation, as the module statements see it. The operand
// pairs keep x in a steady range: x + y then x - y; x * y then x * z, and
// x / y then x / z, with z the rounded reciprocal of y.

#include <benchmark/benchmark.h>

#include <string_view>

#include "platform/keep.h"
#include "whetcompiled/constants.h"
#include "whetcompiled/functions.h"
#include "whetcompiled/program.h"

namespace {

using whetcompiled::Double;
using whetcompiled::Single;

void discard(std::string_view) {}

void BM_SingleAddSubtract(benchmark::State& state) {
  Single x = whetcompiled::kT, y = whetcompiled::kT1;
  for (auto _ : state) {
    x = x + y;
    whetcompiled::keep(x);
    x = x - y;
    whetcompiled::keep(x);
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_SingleAddSubtract);

void BM_NativeFloatAddSubtract(benchmark::State& state) {
  float x = 0.499975f, y = 0.50025f;
  for (auto _ : state) {
    x = x + y;
    keep(x);
    x = x - y;
    keep(x);
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_NativeFloatAddSubtract);

void BM_SingleMultiply(benchmark::State& state) {
  Single x = whetcompiled::kT, y = whetcompiled::kT1, z = whetcompiled::kSingleOne / y;
  for (auto _ : state) {
    x = x * y;
    whetcompiled::keep(x);
    x = x * z;
    whetcompiled::keep(x);
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_SingleMultiply);

void BM_NativeFloatMultiply(benchmark::State& state) {
  float x = 0.499975f, y = 0.50025f, z = 1.0f / y;
  for (auto _ : state) {
    x = x * y;
    keep(x);
    x = x * z;
    keep(x);
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_NativeFloatMultiply);

void BM_SingleDivide(benchmark::State& state) {
  Single x = whetcompiled::kT, y = whetcompiled::kT1, z = whetcompiled::kSingleOne / y;
  for (auto _ : state) {
    x = x / y;
    whetcompiled::keep(x);
    x = x / z;
    whetcompiled::keep(x);
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_SingleDivide);

void BM_NativeFloatDivide(benchmark::State& state) {
  float x = 0.499975f, y = 0.50025f, z = 1.0f / y;
  for (auto _ : state) {
    x = x / y;
    keep(x);
    x = x / z;
    keep(x);
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_NativeFloatDivide);

// The loop overhead of every module line: I = I + 1 and I <= count in
// the double format.
void BM_DoubleLoopStep(benchmark::State& state) {
  Double count = Double::fromInteger(1000000000);
  Double i = whetcompiled::kDoubleOne;
  for (auto _ : state) {
    i = i + whetcompiled::kDoubleOne;
    whetcompiled::keep(i);
    benchmark::DoNotOptimize(i <= count);
  }
}
BENCHMARK(BM_DoubleLoopStep);

void BM_Sin(benchmark::State& state) {
  Single x = whetcompiled::kT;
  for (auto _ : state) {
    Single s = whetcompiled::SIN(x);
    whetcompiled::keep(s);
    whetcompiled::keep(x);
  }
}
BENCHMARK(BM_Sin);

// One run of the eight modules with multiplier LOOP (check lines go
// nowhere; the clock is read as in the program). Reports the MWIPS that
// the run's work stands for: LOOP units of 0.1 million instructions.
void BM_Modules(benchmark::State& state) {
  using namespace whetcompiled;
  screen.setSink(discard);
  LOOP = Double::fromInteger(state.range(0));
  MODE = kSingleOne;
  for (auto _ : state) {
    TIME = kSingleZero;
    MODULES();
  }
  state.counters["MWIPS"] = benchmark::Counter(double(state.range(0)) * 0.1 * double(state.iterations()),
                                               benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Modules)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
