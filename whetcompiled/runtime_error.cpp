// SPDX-License-Identifier: MIT
#include "whetcompiled/runtime_error.h"

#include <cstdlib>

namespace whetcompiled {

namespace {
RuntimeErrorHandler installedHandler = nullptr;
}  // namespace

const char* runtimeErrorText(RuntimeError error) {
  switch (error) {
    case RuntimeError::Overflow:
      return "Overflow";
    case RuntimeError::DivisionByZero:
      return "Division by zero";
    case RuntimeError::IllegalFunctionCall:
      return "Illegal function call";
  }
  return "Internal error";
}

RuntimeErrorHandler setRuntimeErrorHandler(RuntimeErrorHandler handler) {
  RuntimeErrorHandler previous = installedHandler;
  installedHandler = handler;
  return previous;
}

// Kept out of line and cold: the arithmetic's normal path only tests and
// branches past the call.
__attribute__((noinline, cold)) void raiseRuntimeError(RuntimeError error) {
  if (installedHandler) installedHandler(error);
  std::abort();
}

}  // namespace whetcompiled
