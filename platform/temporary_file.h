// SPDX-License-Identifier: MIT
#pragma once
// A scratch file that nobody else can open and that the system removes
// when it is closed (or the program ends), and seeking in files beyond
// 2 GiB on every system.

#include <cstdint>
#include <cstdio>

namespace platform {

// Opened for reading and writing in binary mode; nullptr (errno set) when
// none can be made. POSIX: tmpfile() in TMPDIR's file system; Windows: a
// file in the user's temporary folder, deleted on close.
std::FILE* temporaryFile();

// fseek to an absolute offset of any size; false on failure (errno set).
bool seekTo(std::FILE* file, std::uint64_t offset);

}  // namespace platform
