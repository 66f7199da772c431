#include "platform/results_file.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstring>

#include "platform/console.h"

namespace platform {

namespace {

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

bool ResultsFile::open(const char* name) {
  error_.clear();
  // Read and append access, as a results file is opened: a file the user
  // may not read is refused, not written blind. Other programs may read and
  // append at the same time; the lock below keeps their records apart.
  HANDLE h = CreateFileA(name, GENERIC_READ | FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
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
  fd_ = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_APPEND | _O_BINARY);
  if (fd_ < 0) {
    error_ = std::strerror(EMFILE);
    CloseHandle(h);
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
  const HANDLE h = asHandle(fd_);
  const std::string bytes = toTextMode(text);
  auto writeAll = [&](DWORD& failure) {
    std::size_t done = 0;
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

  DWORD failure = 0;
  if (GetFileType(h) != FILE_TYPE_DISK) {
    // A device has no length to restore: it takes the record or not.
    if (writeAll(failure)) return true;
    error_ = reason(failure);
    return false;
  }

  // The whole file, however long it grows, locked from before its length
  // is taken until after a rollback: another program's append can neither
  // land inside this record nor be cut off by the rollback.
  OVERLAPPED whole{};
  if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
    error_ = reason(GetLastError());
    return false;
  }
  LARGE_INTEGER before{};
  bool ok = GetFileSizeEx(h, &before) != 0;
  if (!ok) failure = GetLastError();
  ok = ok && writeAll(failure);
  if (ok && !FlushFileBuffers(h)) {
    failure = GetLastError();
    ok = false;
  }
  if (!ok) {
    error_ = reason(failure);
    // Put the file back to its length before the append. The handle only
    // appends, so the cut goes through a second handle with write access.
    // (A rollback that cannot be done leaves what was written.)
    if (before.QuadPart >= 0) {
      HANDLE cut = ReOpenFile(h, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, 0);
      if (cut != INVALID_HANDLE_VALUE) {
        if (SetFilePointerEx(cut, before, nullptr, FILE_BEGIN) && SetEndOfFile(cut))
          FlushFileBuffers(cut);
        CloseHandle(cut);
      }
    }
  }
  UnlockFileEx(h, 0, MAXDWORD, MAXDWORD, &whole);
  return ok;
}

bool ResultsFile::close() {
  if (fd_ < 0) return true;
  const int fd = fd_;
  fd_ = -1;
  if (_close(fd) != 0) {
    error_ = std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace platform
