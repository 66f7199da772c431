// SPDX-License-Identifier: MIT
#include "platform/x87.h"

namespace platform {

std::uint16_t x87ControlWord() {
  std::uint16_t word;
  asm volatile("fnstcw %0" : "=m"(word));
  return word;
}

void setX87ControlWord(std::uint16_t word) {
  asm volatile("fnclex\n\tfldcw %0" : : "m"(word));
}

void waitForX87() { asm volatile("fwait"); }

bool coprocessorPresent() {
#if defined(__x86_64__) || defined(__i386__)
  // Every x86-64 processor has the x87 unit; the equipment word of a PC
  // would report it the same way.
  return true;
#else
  return false;
#endif
}

}  // namespace platform
