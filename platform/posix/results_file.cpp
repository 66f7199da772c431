// SPDX-License-Identifier: MIT
#include "platform/results_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/console.h"

namespace platform {

namespace {

std::string reason(int error) { return std::strerror(error); }

// An exclusive advisory lock on the whole file, held from before the
// length is taken until after a rollback: another program's append can
// neither land inside this record nor be cut off by its rollback.
bool lockFile(int fd, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // to the end of the file, however long it grows
  int r;
  do {
    r = fcntl(fd, F_SETLKW, &lock);
  } while (r != 0 && errno == EINTR);
  return r == 0;
}

// Writes all of bytes at the end of the file; false with errno on the
// first failure (a short write is followed by one more attempt, which
// tells why).
bool writeAll(int fd, const std::string& bytes, std::uint64_t& written) {
  written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;
      return false;
    }
    written += static_cast<std::uint64_t>(n);
  }
  return true;
}

// Flushes the file's data to storage. A file system that cannot flush
// (EINVAL) has nothing more to do.
bool flushed(int fd) {
  int r;
  do {
    r = fsync(fd);
  } while (r != 0 && errno == EINTR);
  return r == 0 || errno == EINVAL;
}

}  // namespace

ResultsFile::~ResultsFile() { close(); }

bool ResultsFile::open(const char* name, ResultsAccess access) {
  error_.clear();
  name_ = name;
  access_ = access;
  // A record that would take the file past the file-size limit must fail
  // as a write (EFBIG), reported and rolled back, not kill the program.
  signal(SIGXFSZ, SIG_IGN);
  return openName();
}

bool ResultsFile::openName() {
  const char* name = name_.c_str();
  const int mode = access_ == ResultsAccess::ReadAppend ? O_RDWR : O_WRONLY;
  // Non-blocking only for the open: a FIFO without a reader would block it
  // for ever. The flag is cleared again at once.
  int fd;
  do {
    fd = ::open(name, mode | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int openError = errno;
    struct stat st {};
    // A write-only open of a FIFO without a reader fails with ENXIO; say
    // what the name really is.
    if (openError == ENXIO && ::stat(name, &st) == 0 && !S_ISREG(st.st_mode))
      error_ = "not a regular file";
    else
      error_ = reason(openError);
    return false;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    error_ = reason(errno);
    ::close(fd);
    return false;
  }
  if (!S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode)) {
    error_ = "not a regular file";
    ::close(fd);
    return false;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    error_ = reason(errno);
    ::close(fd);
    return false;
  }
  handle_ = fd;
  regular_ = S_ISREG(st.st_mode);
  return true;
}

bool ResultsFile::stillNamed() const {
  struct stat opened {}, named {};
  if (fstat(static_cast<int>(handle_), &opened) != 0) return true;  // cannot tell
  if (opened.st_nlink == 0) return false;                            // no name at all
  if (::stat(name_.c_str(), &named) != 0) return errno != ENOENT && errno != ENOTDIR;
  return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

bool ResultsFile::lockWhole(std::string& error) {
  if (lockFile(static_cast<int>(handle_), F_WRLCK)) return true;
  error = reason(errno);
  return false;
}

AppendResult ResultsFile::append(std::string_view text) {
  AppendResult result;
  if (handle_ < 0) {
    result.error = reason(EBADF);
    return result;
  }
  const std::string bytes = toTextMode(text);

  if (!takeNamedFile(result)) return result;
  const int fd = static_cast<int>(handle_);

  if (!regular_) {
    // A device has no length to restore: either it takes the whole record
    // or the record is not saved.
    std::uint64_t written = 0;
    if (!writeAll(fd, bytes, written)) {
      result.error = reason(errno);
      return result;
    }
    result.saved = true;
    return result;
  }

  struct stat before {};
  if (fstat(fd, &before) != 0) {
    result.error = reason(errno);
    lockFile(fd, F_UNLCK);
    return result;
  }
  // From the first byte written to the end of a rollback, no signal may
  // end the program half way; one that arrives meanwhile acts afterwards.
  sigset_t all, previous;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &previous);
  std::uint64_t written = 0;
  bool ok = writeAll(fd, bytes, written) && flushed(fd);
  if (ok) {
    result.saved = true;
  } else {
    result.error = reason(errno);
    struct stat after {};
    if (fstat(fd, &after) == 0 && after.st_size <= before.st_size) {
      // Nothing of the record reached the file: nothing to take back.
    } else {
      int r;
      do {
        r = ftruncate(fd, before.st_size);
      } while (r != 0 && errno == EINTR);
      if (r == 0) {
        flushed(fd);
      } else {
        result.restoreError = reason(errno);
        result.partialBytesLeft =
            fstat(fd, &after) != 0 ? written
            : after.st_size > before.st_size
                ? static_cast<std::uint64_t>(after.st_size - before.st_size)
                : 0;
      }
    }
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  lockFile(fd, F_UNLCK);
  return result;
}

bool ResultsFile::close() {
  if (handle_ < 0) return true;
  const int fd = static_cast<int>(handle_);
  handle_ = -1;
  if (::close(fd) != 0 && errno != EINTR) {
    error_ = reason(errno);
    return false;
  }
  return true;
}

}  // namespace platform
