// SPDX-License-Identifier: MIT
#pragma once
// The elementary functions SIN, COS, ATN, LOG, EXP and SQR on singles.
// Each takes its argument exactly as a host double (every single is one),
// calls the C library's double-precision function and rounds the result
// to the nearest single of the number format, ties to even, as every
// other conversion rounds. Their last bits show in the check lines.

#include <cmath>

#include "whetcompiled/mbf.h"

namespace whetcompiled {

inline Single SIN(Single x) { return Single::fromHostDouble(std::sin(x.toHostDouble())); }
inline Single COS(Single x) { return Single::fromHostDouble(std::cos(x.toHostDouble())); }
inline Single ATN(Single x) { return Single::fromHostDouble(std::atan(x.toHostDouble())); }

// The logarithm of 0 or of a negative number is an illegal function call.
inline Single LOG(Single x) {
  if (__builtin_expect(x.isZero() || x.isNegative(), 0))
    raiseRuntimeError(RuntimeError::IllegalFunctionCall);
  return Single::fromHostDouble(std::log(x.toHostDouble()));
}

// Too large a result is an overflow; too small a one becomes 0.
inline Single EXP(Single x) { return Single::fromHostDouble(std::exp(x.toHostDouble())); }

inline Single SQR(Single x) {
  if (__builtin_expect(x.isNegative(), 0)) raiseRuntimeError(RuntimeError::IllegalFunctionCall);
  return Single::fromHostDouble(std::sqrt(x.toHostDouble()));
}

}  // namespace whetcompiled
