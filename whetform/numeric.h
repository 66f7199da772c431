// SPDX-License-Identifier: MIT
#pragma once
// whetform's numeric environment: the x87 unit with 64-bit significands and
// rounding to nearest; an invalid operation, a division by zero or an
// overflow traps and ends the program with a floating-point error message.

#include <cstdint>

#include "platform/x87.h"

namespace whetform {

// Underflow, denormal and precision exceptions stay masked; invalid,
// zero-divide and overflow are unmasked.
constexpr std::uint16_t kControlWord = platform::kX87PrecisionControl | platform::kX87DenormalMask |
                                       platform::kX87UnderflowMask | platform::kX87PrecisionMask;

// Exit status after a floating-point trap.
constexpr int kFloatingPointErrorStatus = 2;

// Installs the trap message and loads the control word.
void enterNumericEnvironment();

}  // namespace whetform
