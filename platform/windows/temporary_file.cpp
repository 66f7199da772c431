// SPDX-License-Identifier: MIT
#include "platform/temporary_file.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>

namespace platform {

// The C runtime's tmpfile() makes its file in the root of the current
// drive, where a user may not write; this one uses the temporary folder.
std::FILE* temporaryFile() {
  wchar_t folder[MAX_PATH + 1];
  wchar_t path[MAX_PATH + 1];
  DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH || GetTempFileNameW(folder, L"brs", 0, path) == 0) {
    errno = ENOENT;
    return nullptr;
  }
  // T: kept in memory where it can be; D: deleted when closed.
  std::FILE* file = _wfopen(path, L"w+bTD");
  if (!file) DeleteFileW(path);
  return file;
}

bool seekTo(std::FILE* file, std::uint64_t offset) {
  return _fseeki64(file, static_cast<long long>(offset), SEEK_SET) == 0;
}

}  // namespace platform
