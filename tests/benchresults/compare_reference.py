# SPDX-License-Identifier: MIT
"""Recomputes compare's statistics from their definitions, independently of
the C++ code: reads pairs of series (JSON: [{"a": [...], "b": [...]}]) and
prints for each the figures as JSON. The exact Mann-Whitney distribution is
taken from the Gaussian binomial coefficient [n1+n2 choose n1]_q, whose
coefficient of q^u counts the arrangements with U = u."""

import json
import math
import sys

MASK = (1 << 64) - 1


class SplitMix64:
    def __init__(self, seed):
        self.state = seed

    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & MASK
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK
        return z ^ (z >> 31)

    def below(self, n):
        return ((self.next() >> 32) * n) >> 32


def median(values):
    s = sorted(values)
    n = len(s)
    return s[n // 2] if n % 2 else (s[n // 2 - 1] + s[n // 2]) / 2


def cv(values):
    if len(values) < 2:
        return None
    mean = sum(values) / len(values)
    var = sum((v - mean) * (v - mean) for v in values) / (len(values) - 1)
    return math.sqrt(var) / mean


def outliers(values):
    m = median(values)
    mad = median([abs(v - m) for v in values])
    if mad <= 0:
        return []
    return [i for i, v in enumerate(values) if abs(0.6745 * (v - m) / mad) > 3.5]


def bootstrap(a, b, seed=20260305, resamples=2000):
    if len(a) < 2 or len(b) < 2:
        return None
    rng = SplitMix64(seed)
    ratios = []
    for _ in range(resamples):
        ma = median([a[rng.below(len(a))] for _ in a])
        mb = median([b[rng.below(len(b))] for _ in b])
        if mb == 0:
            return None
        ratios.append(ma / mb)
    ratios.sort()

    def pct(f):
        pos = f * (len(ratios) - 1)
        lo = math.floor(pos)
        hi = min(lo + 1, len(ratios) - 1)
        return ratios[lo] + (pos - lo) * (ratios[hi] - ratios[lo])

    return [pct(0.025), pct(0.975)]


def poly_mul(p, q):
    r = [0] * (len(p) + len(q) - 1)
    for i, x in enumerate(p):
        if x:
            for j, y in enumerate(q):
                r[i + j] += x * y
    return r


def poly_div_exact(p, q):
    # p / q for polynomials with integer coefficients, q monic at degree 0.
    p = list(p)
    out = [0] * (len(p) - len(q) + 1)
    for i in range(len(out)):
        c = p[i]
        out[i] = c
        if c:
            for j, y in enumerate(q):
                p[i + j] -= c * y
    assert all(v == 0 for v in p[len(out):])
    return out


def u_distribution(n1, n2):
    # prod_{i=1..n1} (1 - q^(n2+i)) / (1 - q^i)
    poly = [1]
    for i in range(1, n1 + 1):
        poly = poly_mul(poly, [1] + [0] * (n2 + i - 1) + [-1])
    for i in range(1, n1 + 1):
        poly = poly_div_exact(poly, [1] + [0] * (i - 1) + [-1])
    return poly


def mann_whitney(a, b):
    n1, n2 = len(a), len(b)
    u = sum(1.0 if x > y else 0.5 if x == y else 0.0 for x in a for y in b)
    pooled = a + b
    ties = len(set(pooled)) < len(pooled)
    if not ties and n1 <= 20 and n2 <= 20:
        dist = u_distribution(n1, n2)
        total = sum(dist)
        k = int(u)
        lower = sum(dist[: k + 1])
        upper = sum(dist[k:])
        return u, min(1.0, 2 * min(lower, upper) / total), True
    n = n1 + n2
    counts = {}
    for v in pooled:
        counts[v] = counts.get(v, 0) + 1
    tie = sum(t ** 3 - t for t in counts.values())
    var = n1 * n2 / 12 * ((n + 1) - tie / (n * (n - 1)))
    if var <= 0:
        return u, 1.0, False
    z = max(0.0, abs(u - n1 * n2 / 2) - 0.5) / math.sqrt(var)
    return u, min(1.0, math.erfc(z / math.sqrt(2))), False


def main():
    pairs = json.load(open(sys.argv[1]))
    out = []
    for pair in pairs:
        a, b = pair["a"], pair["b"]
        u, p, exact = mann_whitney(a, b)
        out.append({
            "median_a": median(a), "median_b": median(b), "cv_a": cv(a),
            "outliers_a": outliers(a), "interval": bootstrap(a, b),
            "u": u, "p": p, "exact": exact,
        })
    json.dump(out, sys.stdout)


main()
