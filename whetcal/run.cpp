// SPDX-License-Identifier: MIT
#include "whetcal/run.h"

#include "common/clock.h"
#include "whetcal/modules.h"
#include "whetstone/definition.h"

namespace whetcal {

namespace {
using Loop = void (*)(ModuleVariables&, std::int32_t, std::int32_t);
// Indexed by module number minus 1, so the order must match N1 to N8 and the definitions table.
constexpr Loop kLoops[8] = {loopN1, loopN2, loopN3, loopN4, loopN5, loopN6, loopN7, loopN8};

// Modules 1 and 2 have no case: N1 uses the E1 values set by runModules, and N2 goes on from N1's
// results.
void setBeforePasses(int module, ModuleVariables& v) {
  switch (module) {
    case 3: v.J = 1; break;
    case 4: v.J = 1, v.K = 2, v.L = 3; break;
    case 5: v.X = 0.5f, v.Y = 0.5f; break;
    case 6: v.X = 1.0f, v.Y = 1.0f, v.Z = 1.0f; break;
    case 7: v.E1[0] = 1.0f, v.E1[1] = 2.0f, v.E1[2] = 3.0f; break;
    case 8: v.X = 0.75f; break;
    default: break;
  }
}

// The on-exit action, and the module's check value.
float finish(int module, ModuleVariables& v, float T0) {
  switch (module) {
    // An odd number of passes leaves T flipped, so it is put back for the modules that follow.
    case 1: case 2: v.T = T0; return v.E1[3];
    case 3: return float(v.J);
    // N4 stores 6 in both elements, so the check value is 12 once a pass has run.
    case 4: v.X = float(double(v.E1[0]) + v.E1[1]); return v.X;
    case 5: v.T = T0; return v.Y;
    case 6: return v.Z;
    case 7: return v.E1[2];
    default: return v.X;
  }
}
}  // namespace

// Each call starts from fresh module variables, so calibration steps do not influence one another.
// With passes = 0 the loops do nothing, but the modules are still recorded.
RunTotals runModules(std::int32_t passes, std::int32_t loopScale, std::int16_t calibrationStep) {
  RunTotals totals;
  const float T0 = kT;
  ModuleVariables v{};
  v.T = T0;
  v.E1[0] = 1.0f, v.E1[1] = -1.0f, v.E1[2] = -1.0f, v.E1[3] = -1.0f;

  for (int module = 1; module <= 8; ++module) {
    const whetstone::ModuleDefinition& d = whetstone::kModuleDefinitions[module - 1];
    const std::int32_t count = d.countPerScale * loopScale;
    setBeforePasses(module, v);
    // Only the loop call lies between the two clock readings; the setup and the printing in
    // recordModule are not timed.
    const float start = float(common::clockSeconds());
    kLoops[module - 1](v, passes, count);
    const double now = common::clockSeconds();
    // N1 runs its statements ten times per counted iteration.
    const float seconds = module == 1 ? float((now - start) / 10) : float(now - start);
    const float check = finish(module, v, T0);
    // The pass count enters as a double, so a long run cannot overflow an integer product.
    const float ops = float(double(count * d.opsPerIteration) * double(passes));
    recordModule(d.label, ops, whetstone::kindOf(d), check, seconds, calibrationStep,
                 std::int16_t(module));
    totals.checkSum = float(double(totals.checkSum) + check);
    totals.timeUsed = float(double(totals.timeUsed) + seconds);
  }
  return totals;
}

}  // namespace whetcal
