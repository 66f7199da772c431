// SPDX-License-Identifier: MIT
#include "platform/user_state.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {

std::string userStateDirectory(const std::string& program) {
  const char* state = std::getenv("XDG_STATE_HOME");
  // As the XDG base directories are defined, a relative path is ignored.
  if (state && state[0] == '/') return std::string(state) + "/" + program;
  const char* home = std::getenv("HOME");
  if (!home || !*home) return "";
  return std::string(home) + "/.local/state/" + program;
}

namespace {

// Makes the folders up to the file's, each new one for this user alone.
bool makeFolders(const std::string& path, std::string& reason) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    std::string folder = path.substr(0, slash);
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
      reason = "cannot make " + folder + ": " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

}  // namespace

bool appendPrivately(const std::string& path, const std::string& text, std::string& reason) {
  if (!makeFolders(path, reason)) return false;
  int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  // A file made by an older version, or by hand, is closed to others too.
  fchmod(fd, 0600);
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      reason = std::strerror(errno);
      close(fd);
      return false;
    }
    done += std::size_t(n);
  }
  if (fsync(fd) != 0 || close(fd) != 0) {
    reason = std::strerror(errno);
    return false;
  }
  return true;
}

bool readPrivate(const std::string& path, std::string& text, std::string& reason) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  text.clear();
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      reason = std::strerror(errno);
      close(fd);
      return false;
    }
    if (n == 0) break;
    text.append(buffer, std::size_t(n));
  }
  close(fd);
  return true;
}

}  // namespace platform
