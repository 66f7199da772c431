// SPDX-License-Identifier: MIT
#include "results/compare_statistics.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace results {

// Computes summary figures and two-sample comparisons from plain series of doubles, with no state
// kept between calls. The median here serves both the outlier search and the bootstrap, and it
// sorts its own by-value copy, so callers' series keep their order. The bootstrap passes one
// seeded generator through all its resamples, which makes its interval repeatable for the same
// input. The rank test pools both samples, derives U from rank sums, then takes either the counted
// distribution or the normal approximation.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::optional<double> coefficientOfVariation(const std::vector<double>& values) {
  if (values.size() < 2) return std::nullopt;
  double sum = 0;
  for (double v : values) sum += v;
  const double mean = sum / double(values.size());
  if (mean == 0) return std::nullopt;
  double squares = 0;
  for (double v : values) squares += (v - mean) * (v - mean);
  return std::sqrt(squares / double(values.size() - 1)) / mean;
}

std::vector<std::size_t> outliers(const std::vector<double>& values) {
  std::vector<std::size_t> found;
  if (values.empty()) return found;
  const double middle = median(values);
  std::vector<double> deviations;
  deviations.reserve(values.size());
  for (double v : values) deviations.push_back(std::fabs(v - middle));
  const double mad = median(deviations);
  // The negated test also stops on NaN. For 10, 10, 10, 50 the deviations are 0, 0, 0, 40, so
  // their median is 0 and the division below must not be reached.
  if (!(mad > 0)) return found;
  for (std::size_t i = 0; i < values.size(); ++i)
    if (std::fabs(0.6745 * (values[i] - middle) / mad) > 3.5) found.push_back(i);
  return found;
}

std::uint64_t SplitMix64::next() {
  // Only this addition changes the state; the mixing below works on a copy, and unsigned overflow
  // wraps by definition.
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::uint32_t SplitMix64::below(std::uint32_t n) {
  // The high half acts as a fraction of 2^32, so the result stays below n: with n = 10 and a high
  // half of 2^31 it is 5.
  return std::uint32_t(((next() >> 32) * std::uint64_t(n)) >> 32);
}

namespace {

double resampledMedian(const std::vector<double>& values, SplitMix64& random,
                       std::vector<double>& scratch) {
  // Clearing keeps the capacity, so later resamples can reuse the buffer.
  scratch.clear();
  for (std::size_t i = 0; i < values.size(); ++i)
    scratch.push_back(values[random.below(std::uint32_t(values.size()))]);
  return median(scratch);
}

double percentile(const std::vector<double>& sorted, double fraction) {
  // For 2,000 sorted ratios and 0.025 this is 49.975: the result lies 0.975 of the way from index
  // 49 to index 50. An empty series would wrap the subtraction.
  const double position = fraction * double(sorted.size() - 1);
  const std::size_t below = std::size_t(std::floor(position));
  const std::size_t above = std::min(below + 1, sorted.size() - 1);
  return sorted[below] + (position - double(below)) * (sorted[above] - sorted[below]);
}

}  // namespace

std::optional<Interval> bootstrapRatioInterval(const std::vector<double>& a,
                                               const std::vector<double>& b) {
  if (a.size() < 2 || b.size() < 2) return std::nullopt;
  SplitMix64 random(kBootstrapSeed);
  std::vector<double> ratios, scratch;
  ratios.reserve(kBootstrapResamples);
  for (int r = 0; r < kBootstrapResamples; ++r) {
    // Both draws advance the same generator, so swapping these two lines would change the
    // interval.
    const double top = resampledMedian(a, random, scratch);
    const double bottom = resampledMedian(b, random, scratch);
    if (bottom == 0) return std::nullopt;
    ratios.push_back(top / bottom);
  }
  std::sort(ratios.begin(), ratios.end());
  return Interval{percentile(ratios, 0.025), percentile(ratios, 0.975)};
}

UTest mannWhitney(const std::vector<double>& a, const std::vector<double>& b) {
  const std::size_t n1 = a.size(), n2 = b.size(), n = n1 + n2;
  // Ranks of the pooled values, ties given their mean rank.
  std::vector<std::pair<double, bool>> pooled;  // value, from a
  for (double v : a) pooled.push_back({v, true});
  for (double v : b) pooled.push_back({v, false});
  std::sort(pooled.begin(), pooled.end(),
            [](const auto& x, const auto& y) { return x.first < y.first; });
  double rankSumA = 0, tieTerm = 0;
  bool ties = false;
  for (std::size_t i = 0; i < n;) {
    std::size_t j = i;
    while (j < n && pooled[j].first == pooled[i].first) ++j;
    const double t = double(j - i);
    // The group fills ranks i + 1 to j: with i = 1 and j = 3, both values get 2.5.
    const double rank = (double(i + 1) + double(j)) / 2;
    for (std::size_t k = i; k < j; ++k)
      if (pooled[k].second) rankSumA += rank;
    if (j - i > 1) {
      ties = true;
      tieTerm += t * t * t - t;
    }
    i = j;
  }
  UTest test;
  // Subtracts the smallest rank sum a can have. For a = {3, 4} and b = {1, 2} this gives 7 - 3 =
  // 4, all four pairs.
  test.u = rankSumA - double(n1) * double(n1 + 1) / 2;
  const double mean = double(n1) * double(n2) / 2;

  if (!ties && n1 <= 20 && n2 <= 20) {
    // ways[m][k][u]: arrangements of m values of a and k of b with U = u,
    // built one largest value at a time (exact in doubles: at most C(40,20)).
    const std::size_t maxU = n1 * n2;
    std::vector<std::vector<std::vector<double>>> ways(
        n1 + 1, std::vector<std::vector<double>>(n2 + 1));
    // Ascending order matters: each cell reads the ones for m - 1 and k - 1, which must be filled
    // already.
    for (std::size_t m = 0; m <= n1; ++m)
      for (std::size_t k = 0; k <= n2; ++k) {
        std::vector<double>& w = ways[m][k];
        w.assign(m * k + 1, 0.0);
        if (m == 0 || k == 0) {
          w[0] = 1;
          continue;
        }
        // The largest value from a beats all k of b; from b, none.
        const std::vector<double>& fromA = ways[m - 1][k];
        const std::vector<double>& fromB = ways[m][k - 1];
        for (std::size_t u = 0; u < fromA.size(); ++u) w[u + k] += fromA[u];
        for (std::size_t u = 0; u < fromB.size(); ++u) w[u] += fromB[u];
      }
    const std::vector<double>& w = ways[n1][n2];
    double total = 0, lower = 0, upper = 0;
    // Without ties the ranks are whole numbers, so this conversion loses nothing.
    const std::size_t u = std::size_t(test.u);
    for (std::size_t k = 0; k <= maxU; ++k) {
      total += w[k];
      if (k <= u) lower += w[k];
      if (k >= u) upper += w[k];
    }
    // Both tails include the observed U, so twice the smaller can exceed 1. For two values each
    // and U = 4 the counts are 1, 1, 2, 1, 1, giving p = 2 / 6.
    test.p = std::min(1.0, 2 * std::min(lower, upper) / total);
    test.exact = true;
    return test;
  }

  const double variance =
      double(n1) * double(n2) / 12 * (double(n + 1) - tieTerm / (double(n) * double(n - 1)));
  if (!(variance > 0)) return test;  // every value the same: p = 1
  // The clamp keeps z at 0 when U is within 0.5 of its mean, which makes p 1.
  const double z = std::max(0.0, std::fabs(test.u - mean) - 0.5) / std::sqrt(variance);
  test.p = std::min(1.0, std::erfc(z / std::sqrt(2.0)));
  return test;
}

}  // namespace results
