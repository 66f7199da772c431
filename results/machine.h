// SPDX-License-Identifier: MIT
#pragma once
// Which machine a record ran on. A machine is its hardware answers: PC
// model, CPU, clock MHz and cache. The OS and hardware-options answers are
// the machine's configuration: an OS or compiler upgrade (the build text
// that --detect files as the options answer) is the same machine in a new
// configuration. Answers are compared with their ends trimmed, runs of
// blanks as one blank and ASCII letters in either case as the same.

#include <string>
#include <string_view>

#include "results/record.h"

namespace results {

// An answer as compared: trimmed, runs of blanks (space, tab) one space,
// ASCII letters in lower case.
std::string normalizedAnswer(std::string_view answer);

// An answer as shown: trimmed, runs of blanks one space, case kept.
std::string tidiedAnswer(std::string_view answer);

struct MachineIdentity {
  // As first seen, tidied.
  std::string pcModel, cpu, clockMhz, cache;

  static MachineIdentity of(const Record& record);
  // Equal for the records of one machine, different for any two machines.
  std::string key() const;
  // 16 lower-case hex digits from the key: a short stable name for URLs
  // and files (the same on every platform).
  std::string id() const;
  // "PC model · CPU · 90 MHz · cache", empty answers left out, "MHz" added
  // to a clock answer that is a bare number; "(no answers)" when all four
  // are empty. Not made safe to show: the caller escapes it for its medium.
  std::string name() const;
};

struct MachineConfiguration {
  std::string hwOptions, osDos;  // as first seen, tidied

  static MachineConfiguration of(const Record& record);
  std::string key() const;
  // "OS · options", empty answers left out; "(no answers)" when both are.
  std::string name() const;
};

// The keys of a record's machine and of its configuration.
inline std::string machineKey(const Record& record) { return MachineIdentity::of(record).key(); }
inline std::string configurationKey(const Record& record) {
  return MachineConfiguration::of(record).key();
}

}  // namespace results
