#pragma once
// Floating-point traps with their cause: an unmasked x87 exception arrives
// as SIGFPE, and the kernel says which exception it was.

namespace platform {

enum class FloatingPointTrap { InvalidOperation, DivisionByZero, Overflow, Other };

// Runs on the signal: it may only use async-signal-safe calls (errorWrite,
// consoleWriteFromSignal, _exit) and must not return.
using FloatingPointTrapHandler = void (*)(FloatingPointTrap);

// Installs handler for SIGFPE, told the cause of the trap.
void onFloatingPointTrapCause(FloatingPointTrapHandler handler);

}  // namespace platform
