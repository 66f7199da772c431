// SPDX-License-Identifier: MIT
// Linked whole into every program of the platform layer (an object, not a
// member of the library that the linker may leave out): runs before main.
#include "platform/console.h"

namespace {
// See ensureStandardDescriptors: no results file may become a standard
// stream (POSIX), and the standard streams are binary (Windows).
struct StandardDescriptorGuard {
  StandardDescriptorGuard() { platform::ensureStandardDescriptors(); }
} standardDescriptorGuard;
}  // namespace
