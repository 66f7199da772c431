/*
 * Installs plain handlers through sigaction without flags, so a handler stays in place after it
 * runs and its own signal is blocked meanwhile.
 */
#include "platform/signals.h"

#include <signal.h>

namespace platform {

namespace {
void install(int sig, SignalHandler handler) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(sig, &action, nullptr);
}
}  // namespace

void onBreak(SignalHandler handler) { install(SIGINT, handler); }

void onFloatingPointTrap(SignalHandler handler) { install(SIGFPE, handler); }

}  // namespace platform
