// SPDX-License-Identifier: MIT
#include "whetcal/modules.h"

#include <cmath>

#include "platform/keep.h"

namespace whetcal {

namespace {
// T alternates between T and T1 after every pass: 1 - T is exact.
inline void flipT(float& T) {
  // The caller's T flips in place, 0.49999975 to 0.50000025 and back, so two passes restore it.
  T = float(1.0 - double(T));
  keep(T);
}
}  // namespace

// Works on local copies and writes them to v once at the end, so with passes = 0 the module
// variables stay as they were. N2 starts from the E1 values left here.
void loopN1(ModuleVariables& v, std::int32_t passes, std::int32_t count) {
  float e0 = v.E1[0], e1 = v.E1[1], e2 = v.E1[2], e3 = v.E1[3], T = v.T;
  // A count of 1200 gives 12,000 iterations; runModules divides the measured time by 10 to match.
  const std::int32_t iterations = count * 10;
  for (std::int32_t p = 0; p < passes; ++p) {
    for (std::int32_t i = 0; i < iterations; ++i) {
      // From the starting 1, -1, -1, -1 with T near 0.5, the first iteration gives about 0, -0.5,
      // -0.75 and -1.125. Each statement reads the results of those before it, so their order
      // matters.
      double t0 = (((double(e0) + e1) + e2) - e3) * T;
      e0 = float(t0);
      keep(e0);
      // Statement 2 reuses E1[0] before its rounding to single.
      e1 = float((((t0 + e1) - e2) + e3) * T);
      keep(e1);
      e2 = float((((double(e0) - e1) + e2) + e3) * T);
      keep(e2);
      e3 = float((((double(e1) - e0) + e2) + e3) * T);
      keep(e3);
    }
    flipT(T);
  }
  v.E1[0] = e0, v.E1[1] = e1, v.E1[2] = e2, v.E1[3] = e3, v.T = T;
}

// PA runs N1's statements six times per call, except that its last one divides by T2 instead of
// multiplying by T. No before-pass assignment resets E1 here.
void loopN2(ModuleVariables& v, std::int32_t passes, std::int32_t count) {
  float E1[4] = {v.E1[0], v.E1[1], v.E1[2], v.E1[3]};
  float T = v.T;
  for (std::int32_t p = 0; p < passes; ++p) {
    for (std::int32_t i = 0; i < count; ++i) PA(E1, T, kT2);
    flipT(T);
  }
  v.E1[0] = E1[0], v.E1[1] = E1[1], v.E1[2] = E1[2], v.E1[3] = E1[3], v.T = T;
}

void loopN3(ModuleVariables& v, std::int32_t passes, std::int32_t count) {
  std::int16_t J = v.J;
  for (std::int32_t p = 0; p < passes; ++p) {
    for (std::int32_t i = 0; i < count; ++i) {
      // J = 1 goes through 2 and 1 to 0, and the next iteration takes 0 through 3 and 0 back to 1.
      // An even count such as 3450 therefore ends each pass with J = 1.
      if (J == 1) J = 2; else J = 3;
      keep(J);
      if (J > 2) J = 0; else J = 1;
      keep(J);
      if (J < 1) J = 1; else J = 0;
      keep(J);
    }
  }
  v.J = J;
}

void loopN4(ModuleVariables& v, std::int32_t passes, std::int32_t count) {
  // 16-bit integer arithmetic: every result is stored back into 16 bits.
  std::int16_t J = v.J, K = v.K, L = v.L;
  // Points into v, so E1 is written in place, while J, K and L are copied back at the end.
  float* E1 = v.E1;
  for (std::int32_t p = 0; p < passes; ++p) {
    for (std::int32_t i = 0; i < count; ++i) {
      // The start values 1, 2, 3 reproduce themselves: J = 1 * 1 * 1, K = 6 - 4 = 2, L = 1 * 3 =
      // 3.
      J = std::int16_t(J * (K - J) * (L - K));
      keep(J);
      K = std::int16_t(L * K - (L - J) * K);
      keep(K);
      L = std::int16_t((L - K) * (K + J));
      keep(L);
      float sum = float(std::int16_t(J + K + L));
      keep(sum);
      // The subscripts stay inside E1 only because L remains 3 and K remains 2: the sum 6 goes to
      // E1[1] and the product 6 to E1[0].
      E1[L - 2] = sum;
      float product = float(std::int16_t(J * K * L));
      keep(product);
      E1[K - 2] = product;
      keepMemory(E1);
    }
  }
  v.J = J, v.K = K, v.L = L;
}

void loopN5(ModuleVariables& v, std::int32_t passes, std::int32_t count) {
  float X = v.X, Y = v.Y, T = v.T;
  const float T2 = kT2;
  for (std::int32_t p = 0; p < passes; ++p) {
    // Starts at 1, so a count of 320 runs 319 iterations.
    for (std::int32_t i = 1; i < count; ++i) {
      // With X = Y = 0.5 the quotient is sin 1 / cos 1, about 0.841 / 0.540; its arctangent is 1,
      // and T brings X back to about 0.5.
      double x = double(T) * std::atan(((std::sin(double(X)) * T2) * std::cos(double(X))) /
                                       ((std::cos(double(X) + Y) + std::cos(double(X) - Y)) + -1.0));
      X = float(x);
      keep(X);
      // cos(X + Y) takes X before its rounding; X - Y reads the stored X.
      double y = double(T) * std::atan(((double(T2) * std::sin(double(Y))) * std::cos(double(Y))) /
                                       ((std::cos(x + Y) + std::cos(double(X) - Y)) + -1.0));
      Y = float(y);
      keep(Y);
    }
    flipT(T);
  }
  v.X = X, v.Y = Y, v.T = T;
}

void loopN6(ModuleVariables& v, std::int32_t passes, std::int32_t count) {
  float X = v.X, Y = v.Y, Z = v.Z;
  const float T = v.T;
  for (std::int32_t p = 0; p < passes; ++p) {
    // P3 overwrites X and Y from Y and Z before using them, so Z carries the result on, staying
    // near 1. T is not flipped here and must have been restored after N5.
    for (std::int32_t i = 0; i < count; ++i) P3(X, Y, Z, T, kT1, kT2);
  }
  v.X = X, v.Y = Y, v.Z = Z;
}

void loopN7(ModuleVariables& v, std::int32_t passes, std::int32_t count) {
  float E1[4] = {v.E1[0], v.E1[1], v.E1[2], v.E1[3]};
  for (std::int32_t p = 0; p < passes; ++p) {
    // From 1, 2, 3 the calls give 2, 3, 2, then 3, 2, 3, and go on alternating. E1[3] takes no
    // part and is not written back.
    for (std::int32_t i = 0; i < count; ++i) PO(E1, 0, 1, 2);
  }
  v.E1[0] = E1[0], v.E1[1] = E1[1], v.E1[2] = E1[2];
}

void loopN8(ModuleVariables& v, std::int32_t passes, std::int32_t count) {
  float X = v.X;
  for (std::int32_t p = 0; p < passes; ++p) {
    for (std::int32_t i = 0; i < count; ++i) {
      // Raises X to the power 0.5 / kT1, about 0.9999995, so 0.75 creeps upward. X must stay
      // positive for the logarithm.
      X = float(std::exp((std::log(double(X)) / kT1) * 0.5));
      keep(X);
    }
  }
  v.X = X;
}

}  // namespace whetcal
