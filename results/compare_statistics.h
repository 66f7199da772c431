// SPDX-License-Identifier: MIT
#pragma once
// The statistics of compare, each defined exactly so that its figures are
// the same on every platform and can be recomputed by anyone: median,
// coefficient of variation, outliers by the median absolute deviation, a
// percentile bootstrap of the ratio of two medians with a generator of
// our own, and the Mann-Whitney U test.

#include <cstdint>
#include <optional>
#include <vector>

namespace results {

// The middle value; for an even count the mean of the two middle ones.
// Needs at least one value.
double median(std::vector<double> values);

// Sample standard deviation over the mean; needs two values and a mean
// that is not 0.
std::optional<double> coefficientOfVariation(const std::vector<double>& values);

// The indices of the values more than 3.5 modified z-scores
// (0.6745 (x - median) / MAD, Iglewicz and Hoaglin) from the median. A
// series whose median absolute deviation is 0 has none.
std::vector<std::size_t> outliers(const std::vector<double>& values);

// SplitMix64: a 64-bit state advanced by 0x9E3779B97F4A7C15 and mixed;
// chosen for being short, well tested and easy to recompute, and used
// instead of the standard library's distributions, whose output differs
// between implementations.
class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next();
  // An index below n (n < 2^32): the high 32 bits of next() times n,
  // shifted down 32 bits.
  std::uint32_t below(std::uint32_t n);

 private:
  std::uint64_t state_;
};

struct Interval {
  double low, high;
};

constexpr int kBootstrapResamples = 2000;
constexpr std::uint64_t kBootstrapSeed = 20260305;

// The 95 % percentile bootstrap interval of median(a) / median(b): the
// generator is seeded with kBootstrapSeed for each pair; each resample
// draws a.size() indices into a, then b.size() into b; the 2,000 ratios
// are sorted and the bounds taken at positions 0.025 and 0.975 of
// (count - 1), interpolated linearly. Needs two values on each side;
// none when a resampled median of b is 0.
std::optional<Interval> bootstrapRatioInterval(const std::vector<double>& a,
                                               const std::vector<double>& b);

struct UTest {
  double u = 0;   // U of the first sample: pairs (x from a, y from b) with x > y, ties half
  double p = 1;   // two-sided
  bool exact = false;
};

// Two-sided Mann-Whitney U test of a against b. Exact (the distribution of
// U counted over every arrangement; p = twice the smaller tail, at most 1)
// when both have at most 20 values and no value is tied; otherwise the
// normal approximation with the tie correction of the variance and a
// continuity correction of 0.5. Needs one value on each side.
UTest mannWhitney(const std::vector<double>& a, const std::vector<double>& b);

}  // namespace results
