#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Independent model of whetcompiled, used to work out the expected screen
texts of the end-to-end tests (whetcompiled_e2e_test.cpp holds them as
literals). It shares no code with the program: every value is an exact
Fraction, rounded to 24 or 56 significant bits (nearest, ties to even) after
each operation; the elementary functions are Python's math functions, which
call the same C library double functions; the clock is simulated from the
libfaketime schedule (start time, fixed step per clock read).

Usage: expected_outputs.py [name ...]   prints each schedule's text as a C++
raw string literal (CR LF shown as line breaks; the test adds the CRs).
"""

import math
import sys
from fractions import Fraction as F

DAY_NS = 86400 * 10**9


class RuntimeErrorLine(Exception):
    pass


def rnd(q, precision):
    if q == 0:
        return F(0)
    neg = q < 0
    a = -q if neg else q
    e = a.numerator.bit_length() - a.denominator.bit_length()
    if a >= F(2) ** e:
        e += 1
    # now 2^(e-1) <= a < 2^e
    scaled = a * F(2) ** (precision - e)
    m = scaled.numerator // scaled.denominator
    rest = scaled - m
    if rest > F(1, 2) or (rest == F(1, 2) and m % 2 == 1):
        m += 1
    if m == 2**precision:
        m //= 2
        e += 1
    if e + 128 > 255:
        raise RuntimeErrorLine("Overflow")
    if e + 128 < 1:
        return F(0)
    v = m * F(2) ** (e - precision)
    return -v if neg else v


def S(q):
    return rnd(q, 24)


def D(q):
    return rnd(q, 56)


def host(fn, x):
    return S(F(fn(float(x))))


def sdiv(a, b):
    if b == 0:
        raise RuntimeErrorLine("Division by zero")
    return S(a / b)


T = S(F("0.499975"))
T1 = S(F("0.50025"))
T2 = F(2)
RATE_FACTOR = S(F("0.000001"))


# ---- clock: libfaketime returns start + k * step at the k-th read ----

class FakeClock:
    def __init__(self, start_ns, step_ns):
        self.t = start_ns
        self.step = step_ns

    def read(self):
        t = self.t
        self.t += self.step
        tod = t % DAY_NS
        hund = tod // 10**7
        h, rest = divmod(hund, 360000)
        m, rest = divmod(rest, 6000)
        s, hh = divmod(rest, 100)
        if hh >= 50:
            s += 1
            if s == 60:
                s = 0
                m += 1
                if m == 60:
                    m = 0
                    h += 1
        return h, m, s

    def CLOCK(self):
        s = self.read()[2]
        m = self.read()[1]
        h = self.read()[0]
        return S(s + S(S(3600 * h) + S(60 * m)))


# ---- print rules ----

class Screen:
    def __init__(self):
        self.out = []
        self.col = 0

    def text(self, s):
        for c in s:
            if self.col == 80:
                self.out.append("\n")
                self.col = 0
            self.out.append(c)
            self.col += 1

    def line_end(self):
        self.out.append("\n")
        self.col = 0

    def clear(self):
        self.out.append("\x1b[2J\x1b[H")
        self.col = 0

    def comma(self):
        nxt = (self.col // 14 + 1) * 14
        if nxt >= 80:
            self.line_end()
        else:
            self.out.append(" " * (nxt - self.col))
            self.col = nxt

    def plain(self, v):
        r = math.floor(abs(v) + F(1, 2))
        self.text(("-" if v < 0 else " ") + str(r) + " ")

    def picture(self, pic, v):
        first = min(i for i, c in enumerate(pic) if c in "#.")
        prefix, field = pic[:first], pic[first:]
        width = len(field)
        places = len(field.split(".")[1]) if "." in field else 0
        r = math.floor(abs(v) * 10**places + F(1, 2))
        digits = str(r).rjust(places + 1, "0")
        body = ("-" if v < 0 else "") + digits[: len(digits) - places]
        if "." in field:
            body += "." + digits[len(digits) - places:]
        self.text(prefix + (body.rjust(width) if len(body) <= width else "%" + body))

    def result(self):
        return "".join(self.out)


# ---- the program ----

LINES = [
    ("     N1  FLOATING POINT        ", 12, 16, "MFLOPS"),
    ("     N2  FLOATING POINT        ", 14, 96, "MFLOPS"),
    ("     N3  IF THEN ELSE          ", 345, 3, "MOPS"),
    ("     N4  FIXED POINT           ", 210, 15, "MOPS"),
    ("     N5  SIN,COS,ATN,FL.PT.    ", 32, 26, "MOPS"),
    ("     N6  FLOATING POINT        ", 899, 6, "MFLOPS"),
    ("     N7  ASSIGNS               ", 616, 3, "MOPS"),
    ("     N8  EXP,SQRT,LOG,FL.PT.   ", 93, 4, "MOPS"),
]

check_cache = {}


def check_values(loop):
    """The eight check values after one run of the modules with `loop`."""
    if loop in check_cache:
        return check_cache[loop]
    counts = [D(f * loop) for f, in [(l[1],) for l in LINES]]
    checks = []
    E1 = [None, F(1), F(-1), F(-1), F(-1)]
    for _ in range(int(counts[0])):
        E1[1] = S(S(S(S(E1[1] + E1[2]) + E1[3]) - E1[4]) * T)
        E1[2] = S(S(S(S(E1[1] - E1[3]) + E1[2]) + E1[4]) * T)
        E1[3] = S(S(S(S(E1[1] - E1[2]) + E1[3]) + E1[4]) * T)
        E1[4] = S(S(S(S(-E1[1] + E1[2]) + E1[3]) + E1[4]) * T)
    checks.append(E1[4])
    for _ in range(int(counts[1])):
        for _ in range(6):
            E1[1] = S(S(S(S(E1[1] + E1[2]) - E1[4]) + E1[3]) * T)
            E1[2] = S(S(S(S(E1[1] - E1[3]) + E1[2]) + E1[4]) * T)
            E1[3] = S(S(S(S(E1[1] - E1[2]) + E1[3]) + E1[4]) * T)
            E1[4] = sdiv(S(S(S(-E1[1] + E1[2]) + E1[3]) + E1[4]), T2)
    checks.append(E1[4])
    J = 1
    for _ in range(int(counts[2])):
        J = 2 if J == 1 else 3
        J = 0 if J > 2 else 1
        J = 1 if J < 1 else 0
    checks.append(F(J))
    J, K, L = 1, 2, 3
    for _ in range(int(counts[3])):
        J = J * (K - J) * (L - K)
        K = L * K - (L - J) * K
        L = (L - K) * (K + J)
        E1[L - 1] = F(J + K + L)
        E1[K - 1] = F(J * K * L)
    checks.append(E1[1])
    X = Y = F(1, 2)
    for _ in range(int(counts[4])):
        den = S(S(host(math.cos, S(X - Y)) + host(math.cos, S(X + Y))) - 1)
        num = S(host(math.sin, X) * host(math.cos, X))
        X = S(T * host(math.atan, S(T2 * sdiv(num, den))))
        den = S(S(host(math.cos, S(X - Y)) + host(math.cos, S(X + Y))) - 1)
        num = S(host(math.sin, Y) * host(math.cos, Y))
        Y = S(T * host(math.atan, S(T2 * sdiv(num, den))))
    checks.append(X)
    # N6: P3 reads X = Y = 1 and only changes Z; the check value is X.
    checks.append(F(1))
    # N7: PO moves E1(1..3) round; E1(4) is still N2's.
    checks.append(E1[4])
    X = F(3, 4)
    for _ in range(int(counts[7])):
        X = host(math.sqrt, host(math.exp, sdiv(host(math.log, X), T1)))
    checks.append(X)
    check_cache[loop] = (counts, checks)
    return counts, checks


def modules(screen, clock, loop, mode, final_counts_only=False):
    screen.line_end()
    counts = [D(l[1] * loop) for l in LINES]
    checks = None if final_counts_only else check_values(loop)[1]
    time = F(0)
    for k, (label, _, ops, kind) in enumerate(LINES):
        ts = clock.CLOCK()
        tm = S(clock.CLOCK() - ts)
        time = S(tm + time)
        if mode == 1:
            screen.text("    ")
            screen.plain(counts[k])
            screen.comma()
            screen.picture("   ###.###", checks[k])
            screen.picture("   ###.###", tm)
            screen.line_end()
        else:
            r = S(D(counts[k] * ops))
            r = F(0) if tm <= 0 else sdiv(S(RATE_FACTOR * r), tm)
            screen.text(label)
            if kind == "MFLOPS":
                screen.picture("  ###.####", r)
                screen.text("          ")
            else:
                screen.text("          ")
                screen.picture("  ###.####", r)
            screen.picture("    ######", tm)
            screen.line_end()
    screen.line_end()
    return time


SCALE = {
    2: (F(6), 0), 3: (F(4), 0), 5: (S(F("2.4")), 0), 7: (S(F("1.7")), 1),
    8: (F(3, 2), 1), 9: (S(F("1.2")), 1),
}


def trunc(v):
    return F(math.trunc(v))


def program(start_ns, step_ns):
    screen = Screen()
    clock = FakeClock(start_ns, step_ns)
    screen.clear()
    screen.text("     COMPILED BASIC WHETSTONE BENCHMARK")
    screen.line_end()
    screen.line_end()
    LOOP = L2 = F(1)
    loops = []
    while True:
        loops.append(LOOP)
        TT = modules(screen, clock, LOOP, 1)
        screen.text("     TIME = ")
        screen.plain(TT)
        screen.line_end()
        screen.line_end()
        if TT <= 1:
            LOOP = trunc(D(12 * LOOP))
        elif TT in SCALE:
            factor, plus = SCALE[TT]
            LOOP = trunc(D(factor * LOOP))
            if plus:
                LOOP = D(LOOP + 1)
        else:
            break
        L2 = LOOP
    LOOP = trunc(D(180 * D(L2 / TT)))
    loops.append(LOOP)
    screen.clear()
    screen.text("               COMPILED BASIC WHETSTONE BENCHMARK")
    screen.line_end()
    screen.line_end()
    screen.text("                  Running time about 3 Minutes")
    screen.line_end()
    screen.line_end()
    screen.text("     LOOP CONTENT                  MFLOPS      MOPS     SECONDS")
    screen.line_end()
    L3 = LOOP
    TF = modules(screen, clock, LOOP, 2, final_counts_only=True)
    screen.line_end()
    try:
        SPEED = sdiv(S(D(S(F("0.1")) * D(L3 - L2))), S(TF - TT))
    except RuntimeErrorLine as error:
        screen.line_end()
        screen.text(str(error) + " at address 0000:0000")
        screen.line_end()
        screen.line_end()
        return screen.result(), 1, loops
    screen.text("     SPEED = ")
    screen.picture("####.####", SPEED)
    screen.text(" MILLION WHETSTONE INSTRUCTIONS PER SECOND")
    screen.line_end()
    screen.line_end()
    screen.line_end()
    screen.text("STOP at address 0000:0000")
    screen.line_end()
    screen.line_end()
    return screen.result(), 0, loops


def at(hms, hundredths=0):
    h, m, s = hms
    return ((h * 60 + m) * 60 + s) * 10**9 + hundredths * 10**7


# name: (FAKETIME value, start of day in ns, step in ns)
SCHEDULES = {
    "DivisionByZero": ("@2026-03-05 10:00:00 i0.5", at((10, 0, 0)), 500 * 10**6),
    "TwelveThenEleven": ("@2026-03-05 10:00:47 i0.405", at((10, 0, 47)), 405 * 10**6),
    "FiveThenEight": ("@2026-03-05 10:00:50.60 i0.244", at((10, 0, 50), 60), 244 * 10**6),
    "SevenAtTwelve": ("@2026-03-05 10:00:50.90 i0.233", at((10, 0, 50), 90), 233 * 10**6),
    "TwoSevenThree": ("@2026-03-05 10:00:00.45 i0.179", at((10, 0, 0), 45), 179 * 10**6),
    "AcrossMidnight": ("@2026-03-05 23:59:00.10 i0.405", at((23, 59, 0), 10), 405 * 10**6),
}


def main(names):
    for name in names or SCHEDULES:
        faketime, start, step = SCHEDULES[name]
        text, status, loops = program(start, step)
        print("// %s: FAKETIME=\"%s\", multipliers %s, exit status %d"
              % (name, faketime, [int(l) for l in loops], status))
        print('R"(' + text.replace("\x1b[2J\x1b[H", "{CLS}") + ')"')
        print()


if __name__ == "__main__":
    main(sys.argv[1:])
