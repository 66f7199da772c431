// SPDX-License-Identifier: MIT
#pragma once
// Run-time errors of the program: an overflow, a division by zero or an
// invalid function argument ends the run with an error line. The number
// format raises them from deep inside an expression, so the program
// installs the handler that prints the line and exits; tests install one
// that throws.

namespace whetcompiled {

enum class RuntimeError { Overflow, DivisionByZero, IllegalFunctionCall };

// "Overflow", "Division by zero", "Illegal function call".
const char* runtimeErrorText(RuntimeError error);

// A handler must not return.
using RuntimeErrorHandler = void (*)(RuntimeError error);

// Installs a handler and returns the previous one (initially none).
RuntimeErrorHandler setRuntimeErrorHandler(RuntimeErrorHandler handler);

// Calls the installed handler; aborts if there is none or it returns.
[[noreturn]] void raiseRuntimeError(RuntimeError error);

}  // namespace whetcompiled
