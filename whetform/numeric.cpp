// SPDX-License-Identifier: MIT
#include "whetform/numeric.h"

#include <cstdlib>

#include "platform/console.h"
#include "platform/signals.h"

namespace whetform {

namespace {
// Prepares the x87 unit for the benchmark and turns a floating-point trap into one error line and
// a fixed exit status.
void floatingPointError(platform::FloatingPointTrap cause) {
  const char* what = "floating-point exception";
  switch (cause) {
    case platform::FloatingPointTrap::InvalidOperation: what = "invalid operation"; break;
    case platform::FloatingPointTrap::DivisionByZero: what = "division by zero"; break;
    case platform::FloatingPointTrap::Overflow: what = "overflow"; break;
    case platform::FloatingPointTrap::Other: break;
  }
  platform::errorWrite("Floating-point error: ");
  platform::errorWrite(what);
  platform::errorWrite(" - Program terminated.\n");
  // _Exit skips atexit handlers and static destructors, and control never returns to the trapped
  // computation.
  std::_Exit(kFloatingPointErrorStatus);
}
}  // namespace

void enterNumericEnvironment() {
  // Installed before the control word is loaded, so a trap under the new settings already finds
  // its handler.
  platform::onFloatingPointTrap(floatingPointError);
  platform::setX87ControlWord(kControlWord);
}

}  // namespace whetform
