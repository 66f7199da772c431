#pragma once
// The eight Whetstone modules as the benchmark defines them, shared by every
// Whetstone program of the suite: each module's loop count per unit of the
// loop scale (or multiplier), the operations credited to one iteration, and
// whether it is rated in MFLOPS or in MOPS. N1 is credited on its count, not
// on its ten repeats; N5 on N5, although its loop runs N5 - 1 times.

#include <cstdint>

namespace whetstone {

struct ModuleDefinition {
  std::int32_t countPerScale;
  std::int32_t opsPerIteration;
  bool ratedInMflops;
};

// Indexed by module number - 1.
constexpr ModuleDefinition kModuleDefinitions[8] = {
    {12, 16, true},    // N1 floating point
    {14, 96, true},    // N2 floating point (PA)
    {345, 3, false},   // N3 if then else
    {210, 15, false},  // N4 fixed point
    {32, 26, false},   // N5 sin, cos etc.
    {899, 6, true},    // N6 floating point (P3)
    {616, 3, false},   // N7 assignments (PO)
    {93, 4, false},    // N8 exp, sqrt etc.
};

}  // namespace whetstone
