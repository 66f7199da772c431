// SPDX-License-Identifier: MIT
#include "whetclassic/modules.h"

#include <cmath>

#include "platform/keep.h"
#include "platform/x87.h"
#include "whetclassic/clock.h"
#include "whetclassic/report.h"

namespace whetclassic {

float T = kT;
float T1 = kT1;
float T2 = kT2;
float E1[4] = {};
std::int32_t J = 0;
std::int32_t K = 0;
std::int32_t L = 0;

void setNumericEnvironment() { platform::setX87ControlWord(kControlWord); }

using whetstone::kModuleDefinitions;

const ReportLine kReportLines[8] = {
    {"N1  FLOATING POINT      ", kModuleDefinitions[0]},
    {"N2  FLOATING POINT      ", kModuleDefinitions[1]},
    {"N3  IF THEN ELSE        ", kModuleDefinitions[2]},
    {"N4  FIXED POINT         ", kModuleDefinitions[3]},
    {"N5  SIN,COS,ATAN,FL.PT. ", kModuleDefinitions[4]},
    {"N6  FLOATING POINT      ", kModuleDefinitions[5]},
    {"N7  ASSIGNS             ", kModuleDefinitions[6]},
    {"N8  EXP,SQRT,ALOG,FL.PT.", kModuleDefinitions[7]},
};

void setLoopCounts(WorkArea& w, std::int64_t LOOP) {
  std::int64_t* const counts[8] = {&w.N1, &w.N2, &w.N3, &w.N4, &w.N5, &w.N6, &w.N7, &w.N8};
  for (int k = 0; k < 8; ++k) *counts[k] = kModuleDefinitions[k].countPerScale * LOOP;
}

std::int64_t loopCount(const WorkArea& w, int k) {
  const std::int64_t counts[8] = {w.N1, w.N2, w.N3, w.N4, w.N5, w.N6, w.N7, w.N8};
  return counts[k - 1];
}

// The procedures and the reporting hooks stay real calls with their
// arguments in memory (noipa: not inlined, cloned or analysed across the
// call), as the procedure-call work of the benchmark.

__attribute__((noipa)) void PA(float (&E)[4], const std::int64_t& I) {
  (void)I;
  std::int32_t round = 0;
  do {
    const long double e1 = ((((long double)E[0] + E[1]) + E[2]) - E[3]) * T;
    E[0] = float(e1);
    // Element 2 takes element 1 before its rounding to single, element 3
    // element 2, and element 4 element 3.
    const long double e2 = (((e1 + E[1]) - E[2]) + E[3]) * T;
    E[1] = float(e2);
    const long double e3 = ((((long double)E[0] - e2) + E[2]) + E[3]) * T;
    E[2] = float(e3);
    E[3] = float((((-(long double)E[0] + E[1]) + e3) + E[3]) / T2);
    keepMemory(E);
    ++round;
  } while (round < 6);
}

// Element numbers come from the low 16 bits of J, K and L.
__attribute__((noipa)) void PO(const std::int64_t& I) {
  (void)I;
  E1[std::int16_t(J) - 1] = E1[std::int16_t(K) - 1];
  E1[std::int16_t(K) - 1] = E1[std::int16_t(L) - 1];
  E1[std::int16_t(L) - 1] = E1[std::int16_t(J) - 1];
}

__attribute__((noipa)) void P3(float& X, float& Y, float& Z, const std::int64_t& I) {
  (void)I;
  X = Y;
  Y = Z;
  keepMemory(&X);  // the two copies are statements of the procedure
  const long double x = (long double)T * ((long double)X + Y);
  X = float(x);
  // Y and Z take X, and Z takes Y, before their rounding to single.
  const long double y = (long double)T1 * (x + Y);
  Y = float(y);
  Z = float((x + y) / T2);
}

__attribute__((noipa)) void POUT(const std::int64_t& N, const std::int64_t& J1,
                                 const std::int64_t& K1, const float& A, const float& B,
                                 const float& C, const float& D, const std::int32_t& JJ,
                                 const std::int32_t& NREP) {
  (void)N, (void)J1, (void)K1, (void)A, (void)B, (void)C, (void)D, (void)JJ, (void)NREP;
}

__attribute__((noipa)) void POUT2(const std::int32_t& K, const float (&TIMES)[8],
                                  const float (&OPS)[8], const float (&FLOPS)[8],
                                  float (&FACTOR)[8]) {
  (void)OPS, (void)FLOPS;
  const float seconds = TIMES[K - 1];
  FACTOR[K - 1] = seconds <= 0 ? 0.0f : float(1.0L / ((long double)seconds * 1000000.0L));
}

// In the inner loops below every store into a single is followed by a
// barrier, so each statement of each iteration is computed, rounded and
// stored in order, and nothing is hoisted, merged or left out.

void lineN1(WorkArea& w) {
  E1[0] = 1.0f, E1[1] = -1.0f, E1[2] = -1.0f, E1[3] = -1.0f;
  float e1 = E1[0], e2 = E1[1], e3 = E1[2], e4 = E1[3];
  const long double t = T;
  for (std::int64_t I = 1; I <= w.N1; ++I) {
    const long double u1 = ((((long double)e1 + e2) + e3) - e4) * t;
    e1 = float(u1);
    keepStored(e1);
    const long double u2 = (((u1 + e2) - e3) + e4) * t;
    e2 = float(u2);
    keepStored(e2);
    const long double u3 = ((((long double)e1 - u2) + e3) + e4) * t;
    e3 = float(u3);
    keepStored(e3);
    e4 = float((((-(long double)e1 + e2) + u3) + e4) * t);
    keepStored(e4);
  }
  E1[0] = e1, E1[1] = e2, E1[2] = e3, E1[3] = e4;
  POUT(w.N1, w.N2, w.N1, E1[0], E1[1], E1[2], E1[3], w.JJ, w.NREP);
}

void lineN2(WorkArea& w) {
  for (std::int64_t I = 1; I <= w.N2; ++I) PA(E1, I);
  POUT(w.N2, w.N1, w.N1, E1[0], E1[1], E1[2], E1[3], w.JJ, w.NREP);
}

void lineN3(WorkArea& w) {
  std::int32_t j = 1;
  for (std::int64_t I = 1; I <= w.N3; ++I) {
    if (j == 1) j = 2; else j = 3;
    keep(j);
    if (j > 2) j = 0; else j = 1;
    keep(j);
    if (j < 1) j = 1; else j = 0;
    keep(j);
  }
  J = j;
  const std::int64_t checkJ = J;
  POUT(w.N3, checkJ, checkJ, w.zero[0], w.zero[1], w.zero[2], w.zero[3], w.JJ, w.NREP);
}

void lineN4(WorkArea& w) {
  std::int32_t j = 1, k = 2, l = 3;
  float* e = E1;
  for (std::int64_t I = 1; I <= w.N4; ++I) {
    j = j * (k - j) * (l - k);
    keep(j);
    k = l * k - (l - j) * k;
    keep(k);
    l = (l - k) * (k + j);
    keep(l);
    e[std::int16_t(l - 1) - 1] = float(j + k + l);
    e[std::int16_t(k - 1) - 1] = float(j * k * l);
    keepMemory(e);
  }
  J = j, K = k, L = l;
  const std::int64_t checkJ = J, checkK = K;
  POUT(w.N4, checkJ, checkK, E1[0], E1[1], E1[2], E1[3], w.JJ, w.NREP);
}

void lineN5(WorkArea& w) {
  float x = 0.5f, y = 0.5f;
  const long double t = T, t2 = T2;
  for (std::int64_t I = 1; I <= w.N5; ++I) {
    // Each single(...) of the classic formula is a rounding to float here;
    // the denominator's sum and its "- 1.0" stay in extended precision.
    {
      const float sinTerm = float(std::sin((long double)x) * t2);
      const float numerator = float(sinTerm * std::cos((long double)x));
      const float sum = float((long double)x + y);
      const float difference = float((long double)x - y);
      const float cosDifference = float(std::cos((long double)difference));
      const float q =
          float(numerator / ((std::cos((long double)sum) + cosDifference) - 1.0L));
      x = float(t * std::atan((long double)q));
      keepStored(x);
    }
    {
      // The same with Y in the numerator and the new stored X below.
      const float sinTerm = float(std::sin((long double)y) * t2);
      const float numerator = float(sinTerm * std::cos((long double)y));
      const float sum = float((long double)x + y);
      const float difference = float((long double)x - y);
      const float cosDifference = float(std::cos((long double)difference));
      const float q =
          float(numerator / ((std::cos((long double)sum) + cosDifference) - 1.0L));
      y = float(t * std::atan((long double)q));
      keepStored(y);
    }
  }
  w.X = x, w.Y = y;
  const std::int64_t checkJ = J, checkK = K;
  POUT(w.N5, checkJ, checkK, w.X, w.X, w.Y, w.Y, w.JJ, w.NREP);
}

void lineN6(WorkArea& w) {
  w.X = 1.0f, w.Y = 1.0f, w.Z = 1.0f;
  for (std::int64_t I = 1; I <= w.N6; ++I) P3(w.X, w.Y, w.Z, I);
  const std::int64_t checkJ = J, checkK = K;
  POUT(w.N6, checkJ, checkK, w.X, w.Y, w.Z, w.Z, w.JJ, w.NREP);
}

void lineN7(WorkArea& w) {
  J = 1, K = 2, L = 3;
  E1[0] = 1.0f, E1[1] = 2.0f, E1[2] = 3.0f;
  for (std::int64_t I = 1; I <= w.N7; ++I) PO(I);
  const std::int64_t checkJ = J, checkK = K;
  POUT(w.N7, checkJ, checkK, E1[0], E1[1], E1[2], E1[3], w.JJ, w.NREP);
}

void lineN8(WorkArea& w) {
  float x = 0.75f;
  const long double t1 = T1;
  for (std::int64_t I = 1; I <= w.N8; ++I) {
    x = float(std::sqrt(std::exp(std::log((long double)x) / t1)));
    keepStored(x);
  }
  w.X = x;
  const std::int64_t checkJ = J, checkK = K;
  POUT(w.N8, checkJ, checkK, w.X, w.X, w.X, w.X, w.JJ, w.NREP);
}

namespace {
using LineBody = void (*)(WorkArea&);
constexpr LineBody kLineBodies[8] = {lineN1, lineN2, lineN3, lineN4,
                                     lineN5, lineN6, lineN7, lineN8};
}  // namespace

void WMAINP(const std::int64_t& LOOP, const std::int32_t& NREP, const std::int32_t& IPASS,
            float (&TIMES)[8], float (&OPS)[8], float (&FLOPS)[8]) {
  T = kT, T1 = kT1, T2 = kT2;
  WorkArea w{};
  setLoopCounts(w, LOOP);
  w.zero[0] = w.zero[1] = w.zero[2] = w.zero[3] = 0.0f;
  w.JJ = 0;
  w.NREP = NREP;
  float FACTOR[8] = {};
  float ignored = 0.0f;
  do {
    for (std::int32_t k = 1; k <= 8; ++k) {
      const ReportLine& line = kReportLines[k - 1];
      // The line's interval covers its starting values, its loop and its
      // POUT call; writing its record falls outside it.
      const float TIME0 = SECOND(ignored);
      kLineBodies[k - 1](w);
      TIMES[k - 1] = float((long double)SECOND(ignored) - TIME0);
      float(&rates)[8] = line.definition.ratedInMflops ? FLOPS : OPS;
      rates[k - 1] = float(loopCount(w, k) * line.definition.opsPerIteration);
      POUT2(k, TIMES, OPS, FLOPS, FACTOR);
      rates[k - 1] = float((long double)FACTOR[k - 1] * rates[k - 1]);
      if (IPASS > 1) writeModuleLine(line, rates[k - 1], TIMES[k - 1]);
    }
    ++w.JJ;
  } while (w.JJ < NREP);
}

}  // namespace whetclassic
