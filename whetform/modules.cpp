// SPDX-License-Identifier: MIT
#include "whetform/modules.h"

#include <cmath>

namespace whetform {

float T, T1, T2;
float E1[4];
std::int32_t J, K, L;

namespace {
// T alternates between T and T1 after every pass: 1 - T is exact.
inline void flipT() {
  T = float(Extended(kOne) - T);
  keepMemory(&T);
}

// A copy the optimiser cannot see through, so that sin and cos of the same
// value stay two evaluations instead of being merged into one.
inline Extended separately(Extended v) {
  keep(v);
  return v;
}
}  // namespace

void loopN1(std::int32_t passes, std::int32_t iterations) {
  for (std::int32_t p = 0; p < passes; ++p) {
    for (std::int32_t i = 0; i < iterations; ++i) {
      const Extended e0 = (((Extended(E1[0]) + E1[1]) + E1[2]) - E1[3]) * T;
      E1[0] = float(e0);
      keepMemory(E1);
      // Statement 2 takes E1[0] and statement 3 E1[1] before their rounding.
      const Extended e1 = (((e0 + E1[1]) - E1[2]) + E1[3]) * T;
      E1[1] = float(e1);
      keepMemory(E1);
      E1[2] = float((((Extended(E1[0]) - e1) + E1[2]) + E1[3]) * T);
      keepMemory(E1);
      E1[3] = float((((-Extended(E1[0]) + E1[1]) + E1[2]) + E1[3]) * T);
      keepMemory(E1);
    }
    flipT();
  }
}

void loopN2(std::int32_t passes, std::int32_t iterations) {
  for (std::int32_t p = 0; p < passes; ++p) {
    for (std::int32_t i = 0; i < iterations; ++i) PA(E1);
    flipT();
  }
}

void loopN3(std::int32_t passes, std::int32_t iterations) {
  std::int32_t j = J;
  for (std::int32_t p = 0; p < passes; ++p) {
    for (std::int32_t i = 0; i < iterations; ++i) {
      if (j == 1) j = 2; else j = 3;
      keep(j);
      if (j > 2) j = 0; else j = 1;
      keep(j);
      if (j < 1) j = 1; else j = 0;
      keep(j);
    }
  }
  J = j;
}

void loopN4(std::int32_t passes, std::int32_t iterations) {
  // 32-bit integer arithmetic, grouped as written.
  std::int32_t j = J, k = K, l = L;
  for (std::int32_t p = 0; p < passes; ++p) {
    for (std::int32_t i = 0; i < iterations; ++i) {
      j = j * ((k - j) * (l - k));
      keep(j);
      k = l * k - (l - j) * k;
      keep(k);
      l = (l - k) * (k + j);
      keep(l);
      E1[l - 2] = float(j + k + l);
      keepMemory(E1);
      E1[k - 2] = float((j * k) * l);
      keepMemory(E1);
    }
  }
  J = j, K = k, L = l;
}

void loopN5(std::int32_t passes, std::int32_t iterations, float& X, float& Y) {
  for (std::int32_t p = 0; p < passes; ++p) {
    // X and Y are held in extended through the whole pass and rounded to
    // single only when it ends.
    Extended x = X, y = Y;
    for (std::int32_t i = 0; i < iterations; ++i) {
      x = T * std::atan(((std::sin(separately(x)) * std::cos(x)) * T2) /
                        ((std::cos(x + y) + std::cos(x - y)) - kOne));
      keep(x);
      y = T * std::atan(((std::sin(separately(y)) * std::cos(y)) * T2) /
                        ((std::cos(x + y) + std::cos(x - y)) - kOne));
      keep(y);
    }
    X = float(x);
    keepMemory(&X);
    Y = float(y);
    keepMemory(&Y);
    flipT();
  }
}

void loopN6(std::int32_t passes, std::int32_t iterations, float& X, float& Y, float& Z) {
  for (std::int32_t p = 0; p < passes; ++p) {
    for (std::int32_t i = 0; i < iterations; ++i) P3(X, Y, Z);
  }
}

void loopN7(std::int32_t passes, std::int32_t iterations) {
  for (std::int32_t p = 0; p < passes; ++p) {
    for (std::int32_t i = 0; i < iterations; ++i) PO();
  }
}

void loopN8(std::int32_t passes, std::int32_t iterations, float& X) {
  for (std::int32_t p = 0; p < passes; ++p) {
    // X is held in extended through the pass; log, exp and sqrt are three
    // evaluations, each on the extended result of the one before.
    Extended x = X;
    for (std::int32_t i = 0; i < iterations; ++i) {
      x = std::sqrt(std::exp(std::log(x) / T1));
      keep(x);
    }
    X = float(x);
    keepMemory(&X);
  }
}

}  // namespace whetform
