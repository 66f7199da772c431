#include "platform/machine.h"

namespace platform {

// No source is read on Windows yet: every field stays empty, as the
// interface allows.
MachineDetails detectMachine() { return {}; }

}  // namespace platform
