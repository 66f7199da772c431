#pragma once
// Sorting records of any number: each record's bytes go to a temporary
// file and only its place in the order stays in memory (32 bytes a
// record); replay() reads the records back in order and parses them again.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "benchresults/record.h"
#include "benchresults/select.h"

namespace benchresults {

class SortingSpool {
 public:
  SortingSpool(SortKey key, bool reverse);
  ~SortingSpool();
  SortingSpool(const SortingSpool&) = delete;
  SortingSpool& operator=(const SortingSpool&) = delete;

  // Throws std::runtime_error when the temporary file cannot be written.
  void add(const Record& record);
  // Calls show with each record in order. Throws std::runtime_error when
  // the temporary file cannot be read back.
  void replay(const std::function<void(const Record&)>& show);

 private:
  struct Entry {
    double primary;
    std::uint64_t offset;  // in the temporary file; also the order read
    long line;
    std::uint32_t length;
    std::uint32_t file;  // index into files_
    std::uint8_t kind;
  };
  SortKey key_;
  bool reverse_;
  std::FILE* spool_ = nullptr;
  std::uint64_t written_ = 0;
  std::vector<Entry> entries_;
  std::vector<std::string> files_;
};

}  // namespace benchresults
