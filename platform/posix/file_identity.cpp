// SPDX-License-Identifier: MIT
#include "platform/file_identity.h"

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Identifies a regular file by device and inode number, so that two names, or a name and a stream,
// can be compared. A failed query or another kind of file gives nullopt.
std::optional<FileIdentity> identityOf(const struct stat& info) {
  if (!S_ISREG(info.st_mode)) return std::nullopt;
  return FileIdentity{std::uint64_t(info.st_dev), std::uint64_t(info.st_ino)};
}

}  // namespace

std::optional<FileIdentity> regularFileIdentity(const std::string& path) {
  struct stat info;
  // stat follows symbolic links, so a link has its target's identity.
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  return identityOf(info);
}

std::optional<FileIdentity> regularFileIdentity(StandardStream stream) {
  struct stat info;
  if (fstat(stream == StandardStream::Input ? STDIN_FILENO : STDOUT_FILENO, &info) != 0)
    return std::nullopt;
  return identityOf(info);
}

bool standardOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

}  // namespace platform
