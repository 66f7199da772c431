// SPDX-License-Identifier: MIT
#pragma once
// Where a program keeps what it must remember for its user between runs
// (the upload command's delete keys), readable by that user alone.

#include <string>

namespace platform {

// $XDG_STATE_HOME/<program>, by default ~/.local/state/<program>; on
// Windows %LOCALAPPDATA%\<program>. Empty when the system names no home.
std::string userStateDirectory(const std::string& program);

// Appends text to the file, creating it (and the folders up to it) for
// this user alone: mode 0600 in a folder of 0700 on POSIX systems, the
// user's own profile folder on Windows. False with the reason.
bool appendPrivately(const std::string& path, const std::string& text, std::string& reason);

// The whole file; false with the reason (a missing file among them).
bool readPrivate(const std::string& path, std::string& text, std::string& reason);

}  // namespace platform
