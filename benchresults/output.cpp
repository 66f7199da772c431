// SPDX-License-Identifier: MIT
#include "benchresults/output.h"

#include <cerrno>
#include <cstring>

#include "results/text.h"

namespace benchresults {

bool Output::open(const std::string& path) {
  toStdout_ = path.empty() || path == "-";
  name_ = toStdout_ ? "standard output" : path;
  // "wb" empties an existing file at once, so main must rule out an output that is also an input
  // before this call.
  stream_ = toStdout_ ? stdout : std::fopen(path.c_str(), "wb");
  if (!stream_) {
    results::complain("cannot write " + path + ": " + std::strerror(errno));
    return false;
  }
  return true;
}

void Output::flush() {
  if (ok_ && !buffer_.empty() &&
      std::fwrite(buffer_.data(), 1, buffer_.size(), stream_) != buffer_.size())
    fail(errno);
  // Emptied after a failed write too, so the buffer cannot grow without limit while formatters go
  // on appending.
  buffer_.clear();
}

bool Output::close() {
  flush();
  if (ok_ && std::fflush(stream_) != 0) fail(errno);
  // fclose comes before the ok_ test, so the file is closed even after an earlier failure, which
  // is not reported twice.
  if (!toStdout_ && std::fclose(stream_) != 0 && ok_) fail(errno);
  return ok_;
}

void Output::fail(int error) {
  ok_ = false;
  results::complain("cannot write " + name_ + ": " + std::strerror(error));
}

}  // namespace benchresults
