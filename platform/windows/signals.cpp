// SPDX-License-Identifier: MIT
#include "platform/signals.h"

#include <windows.h>

#include <csignal>
#include <cstdlib>

namespace platform {

namespace {
SignalHandler breakHandler = nullptr;
FloatingPointTrapHandler trapHandler = nullptr;

// Ctrl-C and Ctrl-Break reach a console program as control events, run on
// a thread of their own; both act as SIGINT does on a POSIX system.
BOOL WINAPI onConsoleControl(DWORD event) {
  if ((event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) && breakHandler) {
    breakHandler(SIGINT);
    return TRUE;
  }
  return FALSE;  // closing the window, logging off: the system's default
}

// An unmasked floating-point exception arrives as a structured exception.
LONG CALLBACK onException(EXCEPTION_POINTERS* pointers) {
  FloatingPointTrap cause = FloatingPointTrap::Other;
  switch (pointers->ExceptionRecord->ExceptionCode) {
    case EXCEPTION_FLT_INVALID_OPERATION: cause = FloatingPointTrap::InvalidOperation; break;
    case EXCEPTION_FLT_DIVIDE_BY_ZERO: cause = FloatingPointTrap::DivisionByZero; break;
    case EXCEPTION_FLT_OVERFLOW: cause = FloatingPointTrap::Overflow; break;
    case EXCEPTION_FLT_DENORMAL_OPERAND:
    case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_STACK_CHECK:
    case EXCEPTION_FLT_UNDERFLOW:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case STATUS_FLOAT_MULTIPLE_FAULTS:
    case STATUS_FLOAT_MULTIPLE_TRAPS: break;
    default: return EXCEPTION_CONTINUE_SEARCH;  // not an arithmetic trap
  }
  if (trapHandler) trapHandler(cause);
  // The same status as a program ended by SIGFPE reports on POSIX.
  std::_Exit(128 + SIGFPE);
}
}  // namespace

void onBreak(SignalHandler handler) {
  breakHandler = handler;
  SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

void onFloatingPointTrap(FloatingPointTrapHandler handler) {
  trapHandler = handler;
  AddVectoredExceptionHandler(1, onException);
}

// No job control: a console program is never stopped and continued.
unsigned suspensionCount() { return 0; }

void onContinue(void (*)()) {}

}  // namespace platform
