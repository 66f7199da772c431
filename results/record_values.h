// SPDX-License-Identifier: MIT
#pragma once
// The values of a record's JSON, in key order, for the writers of the
// JSON outputs (a tree of values or a stream).

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "results/fields.h"
#include "results/record.h"

namespace results {

// A clock answer such as "200" or " 66.7 ": its value, if it is a number.
inline std::optional<double> answerNumber(const std::string& answer) {
  std::size_t first = answer.find_first_not_of(' ');
  if (first == std::string::npos) return std::nullopt;
  std::size_t last = answer.find_last_not_of(' ');
  std::string_view text(answer.data() + first, last - first + 1);
  if (text.find_first_not_of("0123456789.") != std::string_view::npos) return std::nullopt;
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Every value of a record's JSON, in key order: put(object, key, value),
// where object is 0 for the record and 1 to 8 for its modules. One list
// serves building a record's object and refilling one already built.
template <class Put>
inline void visitRecord(const Record& r, Put&& put) {
  auto number = [&](int object, const char* key, const char* textKey, const Number& n) {
    if (n.finite())
      put(object, key, n.value);
    else
      put(object, key, nullptr);
    if (n.present)
      put(object, textKey, n.text);
    else
      put(object, textKey, nullptr);
  };
  put(0, "file", r.file);
  put(0, "line", r.line);
  put(0, "program", programName(r.program));
  put(0, "month", r.month);
  put(0, "year", r.year);
  for (const DetailField& field : kDetailFields) {
    if (field.member == &Record::clockMhz) {
      if (std::optional<double> clock = answerNumber(r.clockMhz))
        put(0, field.name, *clock);
      else
        put(0, field.name, nullptr);
      put(0, "clock_mhz_text", r.clockMhz);
    } else {
      put(0, field.name, r.*field.member);
    }
  }
  if (r.isWhetstone()) {
    number(0, "mwips", "mwips_text", r.mwips);
    number(0, "seconds", "seconds_text", r.seconds);
    static const Number kNone;
    for (int k = 0; k < 8; ++k) {
      const ModuleEntry& m = r.modules[k];
      put(k + 1, "label", m.label);
      number(k + 1, "result", "result_text", m.result);
      number(k + 1, "mflops", "mflops_text", m.ratedInMflops ? m.rate : kNone);
      number(k + 1, "mops", "mops_text", m.ratedInMflops ? kNone : m.rate);
      number(k + 1, "seconds", "seconds_text", m.seconds);
    }
  } else {
    put(0, "check", r.checkOk ? "O.K." : "WRONG");
    put(0, "check_value", r.checkValue);
    number(0, "microseconds", "microseconds_text", r.microseconds);
    number(0, "dhrystones_per_second", "dhrystones_per_second_text", r.dhrystonesPerSecond);
    number(0, "vax_mips", "vax_mips_text", r.vaxMips);
  }
}

}  // namespace results
