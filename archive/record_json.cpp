// SPDX-License-Identifier: MIT
#include "archive/record_json.h"

#include <charconv>
#include <vector>

#include "results/fields.h"
#include "results/plausibility.h"

namespace archive {

namespace {

// What goes before a member of a page's record, and after its last one.
constexpr std::string_view kMemberStart = "\n      \"";
constexpr std::string_view kPageRecordEnd = "\n    }";

// The record's members after "id", with the personal answers in `shown`.
void writeMembers(results::JsonWriter& w, const results::Record& record,
                  const std::string& uploaded, results::PersonalFields shown) {
  w.key("uploaded");
  w.string(uploaded);
  w.recordMembers(record, [shown](std::string_view key) {
    const results::DetailField* field = results::detailFieldNamed(key);
    results::PersonalFields bit = field ? results::personalBit(*field) : 0;
    return !bit || (shown & bit);
  });
  std::vector<std::string> reasons = results::inconsistencies(record);
  w.key("consistent");
  w.boolean(reasons.empty());
  if (!reasons.empty()) {
    w.key("inconsistencies");
    w.startArray();
    for (const std::string& reason : reasons) w.string(reason);
    w.endArray();
  }
}

}  // namespace

void writeRecord(results::JsonWriter& w, const StoredRecord& row, bool withRaw,
                 results::PersonalFields shown) {
  w.startObject();
  w.key("id");
  w.number(row.id);
  writeMembers(w, row.record, row.uploaded, shown);
  if (withRaw) {
    w.key("raw");
    w.string(row.raw);
  }
}

std::string pageMembers(const results::Record& record, const std::string& uploaded) {
  // A page of one record, whose member text is cut out between its id
  // and the record's end.
  std::string page;
  results::JsonWriter w(page, 2);
  w.startObject();
  w.key("records");
  w.startArray();
  w.startObject();
  w.key("id");
  w.number(0LL);
  std::size_t start = page.size();
  writeMembers(w, record, uploaded, results::kAllPersonalFields);
  w.endObject();
  return page.substr(start, page.size() - start - kPageRecordEnd.size());
}

std::string pageMembers(const NewRecord& record) {
  return record.members.empty() ? pageMembers(record.record, record.uploaded) : record.members;
}

void appendPageRecord(std::string& out, long long id, std::string_view members,
                      results::PersonalFields shown) {
  out += "{\n      \"id\": ";
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, id).ptr);
  // Each member is a line of its own, and no string holds a line end: a
  // hidden answer's member is its line, from the line end before it (the
  // comma after it goes with it; a personal answer is never the last).
  static const std::vector<std::pair<results::PersonalFields, std::string>> kPersonal = [] {
    std::vector<std::pair<results::PersonalFields, std::string>> starts;
    for (const results::DetailField& field : results::kDetailFields)
      if (results::PersonalFields bit = results::personalBit(field))
        starts.emplace_back(bit, std::string(kMemberStart) + field.name + "\": ");
    return starts;
  }();
  std::size_t from = 0;
  if ((shown & results::kAllPersonalFields) != results::kAllPersonalFields) {
    for (const auto& [bit, start] : kPersonal) {
      if (shown & bit) continue;
      std::size_t at = members.find(start, from);
      if (at == std::string_view::npos) continue;
      std::size_t end = members.find('\n', at + 1);
      out.append(members.data() + from, at - from);
      from = end == std::string_view::npos ? members.size() : end;
    }
  }
  out.append(members.data() + from, members.size() - from);
  out += kPageRecordEnd;
}

}  // namespace archive
