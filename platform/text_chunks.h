// SPDX-License-Identifier: MIT
#pragma once
// For the operating-system parts of the platform layer: text-mode output
// that may run on a signal (or console control) handler.

#include <cstddef>

namespace platform {

// Hands text to sink in text mode ("\n" as CR LF), in pieces translated in
// a buffer on the stack: no allocation, no stdio.
void writeTextModeInChunks(const char* text, void (*sink)(const char* bytes, std::size_t count));

}  // namespace platform
