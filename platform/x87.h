// SPDX-License-Identifier: MIT
#pragma once
// The x87 numeric coprocessor: its control word (precision, rounding,
// exception masks) governs every long double operation.

#include <cstdint>

namespace platform {

// Control word bits.
constexpr std::uint16_t kX87InvalidMask = 0x0001;
constexpr std::uint16_t kX87DenormalMask = 0x0002;
constexpr std::uint16_t kX87ZeroDivideMask = 0x0004;
constexpr std::uint16_t kX87OverflowMask = 0x0008;
constexpr std::uint16_t kX87UnderflowMask = 0x0010;
constexpr std::uint16_t kX87PrecisionMask = 0x0020;
constexpr std::uint16_t kX87PrecisionControl = 0x0300;  // 0x300 = 64-bit significand
constexpr std::uint16_t kX87RoundingControl = 0x0C00;   // 0 = to nearest

std::uint16_t x87ControlWord();
// Loads the control word (clearing pending exceptions first, so that
// unmasking one does not fire a stale flag).
void setX87ControlWord(std::uint16_t word);

// Waits for the unit: an unmasked exception of an earlier instruction is
// delivered here, as at the next floating-point instruction that waits.
void waitForX87();

// Whether a numeric coprocessor is present (the equipment check of the PC).
bool coprocessorPresent();

}  // namespace platform
