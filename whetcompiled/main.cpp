// SPDX-License-Identifier: MIT
// whetcompiled: the compiled-label Whetstone benchmark in the program's own
// software floating point, with a clock of whole seconds. Calibrates a
// loop multiplier with check lines and run totals, runs the eight modules
// for about three minutes, prints each module's rate and the overall
// speed in MWIPS, and stops.

#include "platform/console.h"
#include "whetcompiled/program.h"
#include "whetcompiled/usage.h"

int main(int argc, char** argv) {
  // --help, --version and usage errors are answered before anything else.
  const common::CommandLine commandLine =
      common::parseCommandLine(whetcompiled::kCommandLine, argc, argv);
  if (commandLine.action != common::CommandAction::kRun)
    return common::answerCommandLine(whetcompiled::kCommandLine, commandLine);
  whetcompiled::screen.setTerminal(platform::stdoutIsTerminal());
  whetcompiled::setRuntimeErrorHandler(whetcompiled::stopWithRuntimeError);
  return whetcompiled::runProgram();
}
