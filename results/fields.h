// SPDX-License-Identifier: MIT
#pragma once
// The record fields in the order that the CSV and JSON outputs give them.

#include <string>
#include <string_view>

#include "results/record.h"

namespace results {

struct DetailField {
  const char* name;
  std::string Record::*member;
  // Typed by the user, as opposed to the compiler and options texts that
  // the programs file themselves.
  bool answer;
};

// The run details and build texts, in the order they are filed.
inline constexpr DetailField kDetailFields[] = {
    {"pc_model", &Record::pcModel, true},    {"cpu", &Record::cpu, true},
    {"clock_mhz", &Record::clockMhz, true},  {"cache", &Record::cache, true},
    {"hw_options", &Record::hwOptions, true}, {"os_dos", &Record::osDos, true},
    {"compiler", &Record::compiler, false},  {"options", &Record::options, false},
    {"run_by", &Record::runBy, true},        {"from", &Record::from, true},
    {"email", &Record::email, true},
};

// The field of that name ("cpu", "clock_mhz" ...), or nullptr.
inline const DetailField* detailFieldNamed(std::string_view name) {
  for (const DetailField& field : kDetailFields)
    if (name == field.name) return &field;
  return nullptr;
}

// "N1" ... "N8" as field prefixes: "n1_result", "n1_mflops" ...
inline std::string modulePrefix(int index) { return "n" + std::to_string(index + 1) + "_"; }

}  // namespace results
