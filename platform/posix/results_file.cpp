#include "platform/results_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/console.h"

namespace platform {

ResultsFile::~ResultsFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool ResultsFile::open(const char* name) {
  error_.clear();
  do {
    // Read and append access, as a results file is opened: a file the user
    // may not read is refused, not written blind.
    fd_ = ::open(name, O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) {
    error_ = std::strerror(errno);
    return false;
  }
  return true;
}

bool ResultsFile::appendText(std::string_view text) {
  error_.clear();
  if (fd_ < 0) {
    error_ = std::strerror(EBADF);
    return false;
  }
  const std::string bytes = toTextMode(text);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error_ = std::strerror(errno);
      return false;
    }
    if (n == 0) {
      error_ = std::strerror(EIO);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

bool ResultsFile::close() {
  if (fd_ < 0) return true;
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) {
    error_ = std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace platform
