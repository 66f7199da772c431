#pragma once
// Ctrl-Break arrives here as SIGINT; floating-point traps as SIGFPE.

namespace platform {

using SignalHandler = void (*)(int);

// Installs handler for SIGINT (Ctrl-Break / Ctrl-C). The handler runs on
// the signal: it may only use async-signal-safe calls (errorWrite,
// consoleWriteFromSignal, _exit).
void onBreak(SignalHandler handler);

// Installs handler for SIGFPE (an unmasked floating-point exception).
void onFloatingPointTrap(SignalHandler handler);

}  // namespace platform
