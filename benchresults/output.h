// SPDX-License-Identifier: MIT
#pragma once
// The output of benchresults, written out piece by piece.

#include <cstddef>
#include <cstdio>
#include <string>

namespace benchresults {

// Formatters append to buffer(); it is written out in pieces of about a
// mebibyte. The first failure is reported once on stderr and remembered.
class Output {
 public:
  // A path, or "" or "-" for standard output; false when it cannot be
  // opened (reported).
  bool open(const std::string& path);
  std::string& buffer() { return buffer_; }
  void flushIfFull() {
    if (buffer_.size() >= kFlushSize) flush();
  }
  void flush();
  // False when anything could not be written.
  bool close();

 private:
  static constexpr std::size_t kFlushSize = 1 << 20;
  void fail(int error);
  std::FILE* stream_ = nullptr;
  bool toStdout_ = true;
  std::string name_;
  std::string buffer_;
  bool ok_ = true;
};

}  // namespace benchresults
