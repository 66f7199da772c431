// SPDX-License-Identifier: MIT
#pragma once
// What the operating system tells about the machine a program runs on, for
// the answers that --detect fills in. Every field is plain text; a field
// whose source is missing or unreadable is empty, and nothing fails.

#include <string>

namespace platform {

struct MachineDetails {
  std::string model;     // maker and model of the computer
  std::string cpu;       // the processor's model
  std::string clockMhz;  // the maximum clock in MHz where known, else the current one
  std::string cache;     // the largest cache level and its size, e.g. "L3 32 MB"
  std::string os;        // the system's name and version, and the kernel release
};

// On Linux the details come from /sys, /proc and /etc/os-release under the
// directory named by the environment variable BENCH_SYSROOT (default "/"),
// so that tests can point it at a tree of their own.
MachineDetails detectMachine();

}  // namespace platform
