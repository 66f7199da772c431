// SPDX-License-Identifier: MIT
#pragma once
// Ctrl-Break arrives here as SIGINT; floating-point traps as SIGFPE. On
// Windows, Ctrl-C and Ctrl-Break (console control events) act as SIGINT,
// and floating-point exceptions (structured exceptions) as SIGFPE.

namespace platform {

using SignalHandler = void (*)(int);

// Installs handler for SIGINT (Ctrl-Break / Ctrl-C). The handler runs on
// the signal (on Windows, on the console's control thread): it may only use
// async-signal-safe calls (errorWrite, consoleWriteFromSignal, std::_Exit).
void onBreak(SignalHandler handler);

// The cause of a floating-point trap, as the kernel reports it.
enum class FloatingPointTrap { InvalidOperation, DivisionByZero, Overflow, Other };

// Runs on the signal: it may only use async-signal-safe calls and should
// end the program; if it returns, the program ends with status 128 + SIGFPE
// (returning to the faulting instruction would trap for ever).
using FloatingPointTrapHandler = void (*)(FloatingPointTrap);

// Installs handler for SIGFPE (an unmasked floating-point exception).
void onFloatingPointTrap(FloatingPointTrapHandler handler);

// How many times the program has been continued after a stop (Ctrl-Z then
// fg, kill -STOP then -CONT) since it started; always 0 where the system
// has no job control (Windows).
unsigned suspensionCount();

// hook runs on the signal each time the program is continued (it may only
// use async-signal-safe calls); the key wait uses it to take the terminal
// back into raw mode. nullptr: none.
void onContinue(void (*hook)());

}  // namespace platform
