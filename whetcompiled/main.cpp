// whetcompiled: the compiled-label Whetstone benchmark in the program's own
// software floating point, with a clock of whole seconds. Calibrates a
// loop multiplier with check lines and run totals, runs the eight modules
// for about three minutes, prints each module's rate and the overall
// speed in MWIPS, and stops.

#include "whetcompiled/program.h"

int main() {
  whetcompiled::setRuntimeErrorHandler(whetcompiled::stopWithRuntimeError);
  return whetcompiled::runProgram();
}
