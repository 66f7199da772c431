// SPDX-License-Identifier: MIT
#pragma once
// JSON written as it goes, without a tree of values: the records' JSON of
// the command line and of the archive's API. Its bytes are those of
// nlohmann-json's dump of the same values (which the JSON outputs were
// first written with and the tests compare against): keys as given, ", "
// and ": " only when indented, numbers in the shortest form that reads
// back (100.0 for a whole double), strings as UTF-8 with control
// characters escaped and invalid bytes as U+FFFD.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "results/record.h"

namespace results {

class JsonWriter {
 public:
  // indent 0: one line; otherwise pretty, indented by that many blanks.
  JsonWriter(std::string& out, int indent = 0);
  ~JsonWriter();
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;

  void startObject();
  void endObject();
  void startArray();
  void endArray();
  void key(std::string_view name);
  void string(std::string_view text);
  void number(long long value);
  void number(double value);  // null when not finite
  void null();
  void boolean(bool value);
  // Starts a value that the caller appends, as JSON text already written
  // for this place (indented for its depth), to the string returned.
  std::string& rawValue();

  // The record's members, as recordJson holds them, into the object the
  // caller has started; with keep, only the record's own keys it keeps.
  void recordMembers(const Record& record,
                     const std::function<bool(std::string_view key)>& keep = {});

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace results
