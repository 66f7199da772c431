// SPDX-License-Identifier: MIT
#include "results/privacy.h"

#include <cstring>

#include "results/layouts.h"

namespace results {

namespace {

struct PersonalLabel {
  PersonalFields bit;
  std::string Record::*member;
  int detail;  // its place among a layout's detail lines
};

constexpr PersonalLabel kPersonal[] = {
    {kRunBy, &Record::runBy, 8},
    {kFrom, &Record::from, 9},
    {kEmail, &Record::email, 10},
};

const char* labelOf(const PersonalLabel& p, Program program) {
  return parsing::layoutOf(program).labels[p.detail];
}

bool isBlankByte(char c) { return c == ' ' || c == '\t'; }

}  // namespace

PersonalFields personalBit(const DetailField& field) {
  for (const PersonalLabel& p : kPersonal)
    if (field.member == p.member) return p.bit;
  return 0;
}

bool parsePersonalFields(std::string_view list, PersonalFields& fields, std::string& error) {
  fields = 0;
  while (!list.empty()) {
    std::size_t comma = list.find(',');
    std::string_view name = list.substr(0, comma);
    const DetailField* field = detailFieldNamed(name);
    PersonalFields bit = field ? personalBit(*field) : 0;
    if (!bit) {
      error = "no personal field \"" + std::string(name) + "\"; they are run_by, from and email";
      return false;
    }
    fields |= bit;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return true;
}

std::string hidePersonalText(std::string_view raw, Program program, PersonalFields shown) {
  std::string out(raw);
  PersonalFields done = shown;
  // Each answer's line is the first that starts with its label and a
  // blank: everything after the label up to the line end is the answer
  // (with the blanks that pad the label, which stay blanks).
  for (std::size_t begin = 0; begin < out.size() && done != kAllPersonalFields;) {
    std::size_t end = out.find('\n', begin);
    if (end == std::string::npos) end = out.size();
    for (const PersonalLabel& p : kPersonal) {
      if (done & p.bit) continue;
      const char* label = labelOf(p, program);
      std::size_t length = std::strlen(label);
      if (end - begin < length || out.compare(begin, length, label) != 0) continue;
      std::size_t at = begin + length;
      if (at < end && !isBlankByte(out[at]) && out[at] != '\r') continue;
      // The CR of a CR LF line end stays; any other byte is the answer's.
      std::size_t stop = end > at && out[end - 1] == '\r' ? end - 1 : end;
      for (std::size_t k = at; k < stop; ++k) out[k] = ' ';
      done |= p.bit;
      break;
    }
    begin = end + 1;
  }
  return out;
}

void hidePersonal(Record& record, PersonalFields shown) {
  if ((shown & kAllPersonalFields) == kAllPersonalFields) return;
  for (const PersonalLabel& p : kPersonal)
    if (!(shown & p.bit)) (record.*p.member).clear();
  record.raw = hidePersonalText(record.raw, record.program, shown);
}

}  // namespace results
