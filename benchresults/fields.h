#pragma once
// The record fields in the order that the CSV and JSON outputs give them.

#include <string>

#include "benchresults/record.h"

namespace benchresults {

struct DetailField {
  const char* name;
  std::string Record::*member;
};

// The run details and build texts, in the order they are filed.
inline constexpr DetailField kDetailFields[] = {
    {"pc_model", &Record::pcModel}, {"cpu", &Record::cpu},         {"clock_mhz", &Record::clockMhz},
    {"cache", &Record::cache},      {"hw_options", &Record::hwOptions}, {"os_dos", &Record::osDos},
    {"compiler", &Record::compiler}, {"options", &Record::options}, {"run_by", &Record::runBy},
    {"from", &Record::from},        {"email", &Record::email},
};

// "N1" ... "N8" as field prefixes: "n1_result", "n1_mflops" ...
inline std::string modulePrefix(int index) { return "n" + std::to_string(index + 1) + "_"; }

}  // namespace benchresults
