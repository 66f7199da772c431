// SPDX-License-Identifier: MIT
#include "platform/signals.h"

#include <signal.h>
#include <unistd.h>

namespace platform {

namespace {
// Turns SIGINT, SIGFPE and SIGCONT into callbacks, and counts the continuations. A static object
// installs the SIGCONT handler before main, so counting does not depend on a hook being set; the
// other two are installed on request. The variables here are the link between ordinary code and
// the handlers.
FloatingPointTrapHandler trapHandler = nullptr;
volatile sig_atomic_t continued = 0;
void (*volatile continueHook)() = nullptr;

void onSigcont(int) {
  continued = continued + 1;
  // The hook is read once into a local, so clearing it between the test and the call cannot lead
  // to a null call.
  if (void (*hook)() = continueHook) hook();
}

// From program start: a suspension at any time must be counted. SA_RESTART,
// so that a read of an answer interrupted by the stop just goes on.
struct ContinueCounter {
  ContinueCounter() {
    struct sigaction action {};
    action.sa_handler = onSigcont;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGCONT, &action, nullptr);
  }
} continueCounter;

void onSigfpe(int, siginfo_t* info, void*) {
  FloatingPointTrap cause = FloatingPointTrap::Other;
  switch (info->si_code) {
    case FPE_FLTINV: cause = FloatingPointTrap::InvalidOperation; break;
    case FPE_FLTDIV: cause = FloatingPointTrap::DivisionByZero; break;
    case FPE_FLTOVF: cause = FloatingPointTrap::Overflow; break;
    default: break;
  }
  if (trapHandler) trapHandler(cause);
  // _exit skips atexit handlers and stdio flushing, which must not run in a signal handler.
  _exit(128 + SIGFPE);
}
}  // namespace

void onBreak(SignalHandler handler) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
}

void onFloatingPointTrap(FloatingPointTrapHandler handler) {
  // Stored before sigaction, so a trap straight afterwards finds it.
  trapHandler = handler;
  struct sigaction action {};
  action.sa_sigaction = onSigfpe;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(SIGFPE, &action, nullptr);
}

unsigned suspensionCount() { return static_cast<unsigned>(continued); }

void onContinue(void (*hook)()) { continueHook = hook; }

}  // namespace platform
