// SPDX-License-Identifier: MIT
#pragma once
// Which file a path or a standard stream is, so that a program can tell
// when its output would overwrite one of its inputs, or when it was given
// the same file twice.

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  bool operator==(const FileIdentity& other) const {
    return device == other.device && file == other.file;
  }
};

// The identity of the regular file at path; nullopt when there is none
// (missing, a directory, a device, a pipe) or it cannot be asked.
std::optional<FileIdentity> regularFileIdentity(const std::string& path);

enum class StandardStream { Input, Output };

// The same for standard input or output: a regular file it was
// redirected to or from.
std::optional<FileIdentity> regularFileIdentity(StandardStream stream);

// True when standard output is a terminal (a console on Windows).
bool standardOutputIsTerminal();

}  // namespace platform
