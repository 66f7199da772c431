// SPDX-License-Identifier: MIT
#include "platform/file_identity.h"

#include <windows.h>
#include <io.h>

#include <cstdio>

namespace platform {

namespace {

// Identifies a file by its volume serial number and file index, so that a path and a standard
// stream can be compared whatever name was used. Both public overloads get a handle and pass it to
// one helper, which gives nullopt for pipes, consoles, directories and failed queries.
std::optional<FileIdentity> identityOf(HANDLE handle) {
  if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return std::nullopt;
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber,
                      (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

}  // namespace

std::optional<FileIdentity> regularFileIdentity(const std::string& path) {
  // Access 0 is enough to query attributes. The backup flag lets a directory open too; identityOf
  // then turns it away.
  HANDLE handle = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<FileIdentity> identity = identityOf(handle);
  CloseHandle(handle);
  return identity;
}

std::optional<FileIdentity> regularFileIdentity(StandardStream stream) {
  int descriptor = _fileno(stream == StandardStream::Input ? stdin : stdout);
  // This handle belongs to the C runtime's descriptor, so it is not closed here.
  return identityOf(reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)));
}

// A console, not just any character device (_isatty is true for NUL too).
bool standardOutputIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdout))), &mode) != 0;
}

}  // namespace platform
