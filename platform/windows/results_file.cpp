// SPDX-License-Identifier: MIT
#include "platform/results_file.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/console.h"

namespace platform {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// How long a file held unshared by another program is waited for: 100
// retries 20 ms apart, two seconds.
constexpr int kBusyRetries = 100;
constexpr DWORD kBusyRetryMilliseconds = 20;

// The handle is kept as a C runtime descriptor, which owns it.
HANDLE asHandle(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// The reason for a failure in the same words as on POSIX systems (the C
// runtime's texts for the matching errno), so that a user reads the same
// message on both; anything unusual in the system's own words.
std::string reason(DWORD error) {
  int e = 0;
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE: e = ENOENT; break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: e = EACCES; break;
    case ERROR_WRITE_PROTECT: e = EROFS; break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: e = ENOSPC; break;
    case ERROR_INVALID_HANDLE: e = EBADF; break;
    case ERROR_FILE_TOO_LARGE: e = EFBIG; break;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME: e = EINVAL; break;
    default: break;
  }
  if (e != 0) return std::strerror(e);
  char text[256] = {};
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text,
                           nullptr);
  while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == '.')) text[--n] = 0;
  return n > 0 ? std::string(text) : "error " + std::to_string(error);
}


}  // namespace

ResultsFile::~ResultsFile() { close(); }

bool ResultsFile::open(const char* name, ResultsAccess access) {
  error_.clear();
  name_ = name;
  access_ = access;
  return openName();
}

bool ResultsFile::openName() {
  const char* name = name_.c_str();
  // Other programs may read, append, rename or delete at the same time, as
  // on POSIX systems; the lock taken by append keeps their records apart.
  const DWORD rights =
      access_ == ResultsAccess::ReadAppend ? GENERIC_READ | FILE_APPEND_DATA : FILE_APPEND_DATA;
  HANDLE h = INVALID_HANDLE_VALUE;
  DWORD error = 0;
  for (int attempt = 0;; ++attempt) {
    h = CreateFileA(name, rights, kShareAll, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) break;
    error = GetLastError();
    // A virus scanner, an indexer or a backup may hold the file for a
    // moment without sharing it: wait for it a while before giving up.
    // Counted in sleeps, not read off the clock, which is the benchmark's.
    if (error != ERROR_SHARING_VIOLATION || attempt == kBusyRetries) break;
    Sleep(kBusyRetryMilliseconds);
  }
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD attributes = GetFileAttributesA(name);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
      error_ = std::strerror(EISDIR);
    else
      error_ = reason(error);
    return false;
  }
  const DWORD type = GetFileType(h);
  if (type != FILE_TYPE_DISK && type != FILE_TYPE_CHAR) {
    // A pipe under that name would swallow the records.
    CloseHandle(h);
    error_ = "not a regular file";
    return false;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_APPEND | _O_BINARY);
  if (fd < 0) {
    error_ = std::strerror(EMFILE);
    CloseHandle(h);
    return false;
  }
  handle_ = fd;
  regular_ = type == FILE_TYPE_DISK;
  return true;
}

bool ResultsFile::stillNamed() const {
  // A device has no file index to compare.
  if (!regular_) return true;
  const HANDLE h = asHandle(static_cast<int>(handle_));
  // A file deleted while it is open keeps its name, "delete pending", until
  // its last handle is closed, and no one can open it under that name.
  FILE_STANDARD_INFO standard{};
  if (GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof standard) &&
      standard.DeletePending)
    return false;
  BY_HANDLE_FILE_INFORMATION opened{}, named{};
  if (!GetFileInformationByHandle(h, &opened)) return true;  // cannot tell
  if (opened.nNumberOfLinks == 0) return false;              // no name at all
  const HANDLE byName = CreateFileA(name_.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (byName == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
  }
  const bool same = GetFileInformationByHandle(byName, &named) &&
                    named.dwVolumeSerialNumber == opened.dwVolumeSerialNumber &&
                    named.nFileIndexHigh == opened.nFileIndexHigh &&
                    named.nFileIndexLow == opened.nFileIndexLow;
  CloseHandle(byName);
  return same;
}

bool ResultsFile::lockWhole(std::string& error) {
  OVERLAPPED whole{};
  if (LockFileEx(asHandle(static_cast<int>(handle_)), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD,
                 MAXDWORD, &whole))
    return true;
  error = reason(GetLastError());
  return false;
}

AppendResult ResultsFile::append(std::string_view text) {
  AppendResult result;
  if (handle_ < 0) {
    result.error = std::strerror(EBADF);
    return result;
  }
  const std::string bytes = toTextMode(text);

  // The whole file, however long it grows, locked from before its length
  // is taken until after a rollback: another program's append can neither
  // land inside this record nor be cut off by the rollback.
  if (!takeNamedFile(result)) return result;
  const HANDLE h = asHandle(static_cast<int>(handle_));

  std::size_t done = 0;
  DWORD failure = 0;
  auto writeAll = [&] {
    while (done < bytes.size()) {
      DWORD written = 0;
      if (!WriteFile(h, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &written,
                     nullptr)) {
        failure = GetLastError();
        return false;
      }
      if (written == 0) {
        failure = ERROR_WRITE_FAULT;
        return false;
      }
      done += written;
    }
    return true;
  };

  if (!regular_) {
    // A device has no length to restore: it takes the record or not.
    result.saved = writeAll();
    if (!result.saved) result.error = reason(failure);
    return result;
  }

  LARGE_INTEGER before{};
  bool ok = GetFileSizeEx(h, &before) != 0;
  if (!ok) failure = GetLastError();
  const bool lengthKnown = ok;
  ok = ok && writeAll();
  if (ok && !FlushFileBuffers(h)) {
    failure = GetLastError();
    ok = false;
  }
  result.saved = ok;
  if (!ok && lengthKnown) {
    result.error = reason(failure);
    // Nothing of the record in the file (a disk full from its first byte):
    // nothing to take back.
    LARGE_INTEGER after{};
    const bool afterKnown = GetFileSizeEx(h, &after) != 0;
    if (!afterKnown || after.QuadPart > before.QuadPart) {
      // Put the file back to its length before the append. The handle only
      // appends, so the cut goes through a second handle with write access.
      bool restored = false;
      DWORD restoreFailure = 0;
      HANDLE cut = ReOpenFile(h, GENERIC_WRITE, kShareAll, 0);
      if (cut != INVALID_HANDLE_VALUE) {
        restored = SetFilePointerEx(cut, before, nullptr, FILE_BEGIN) && SetEndOfFile(cut);
        if (restored) FlushFileBuffers(cut);
        else restoreFailure = GetLastError();
        CloseHandle(cut);
      } else {
        restoreFailure = GetLastError();
      }
      if (!restored) {
        result.restoreError = reason(restoreFailure);
        result.partialBytesLeft =
            GetFileSizeEx(h, &after)
                ? std::uint64_t(std::max<LONGLONG>(after.QuadPart - before.QuadPart, 0))
                : done;
      }
    }
  } else if (!ok) {
    result.error = reason(failure);
  }
  OVERLAPPED whole{};
  UnlockFileEx(h, 0, MAXDWORD, MAXDWORD, &whole);
  return result;
}

bool ResultsFile::close() {
  if (handle_ < 0) return true;
  const int fd = static_cast<int>(handle_);
  handle_ = -1;
  if (_close(fd) != 0) {
    error_ = std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace platform
