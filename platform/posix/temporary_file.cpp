// SPDX-License-Identifier: MIT
#include "platform/temporary_file.h"

#include <sys/types.h>

#include <cerrno>
#include <limits>

namespace platform {

// Provides a scratch stream and 64-bit absolute seeks on top of the C library.
std::FILE* temporaryFile() { return std::tmpfile(); }

bool seekTo(std::FILE* file, std::uint64_t offset) {
  // With a 32-bit off_t, 3000000000 would not survive the cast below.
  if (offset > std::uint64_t(std::numeric_limits<off_t>::max())) {
    errno = EFBIG;
    return false;
  }
  return fseeko(file, off_t(offset), SEEK_SET) == 0;
}

}  // namespace platform
