// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/console.h"
#include "platform/text_chunks.h"

namespace platform {

namespace {
// Sends text to the standard descriptors through bare write calls, past the stdio buffers. Short
// writes are continued and interrupted ones retried; on another error the rest of the chunk is
// dropped silently.
template <int fd>
void writeAll(const char* bytes, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    ssize_t w = ::write(fd, bytes + done, count - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      break;
    }
    done += static_cast<std::size_t>(w);
  }
}
}  // namespace

void errorWrite(const char* text) { writeTextModeInChunks(text, writeAll<STDERR_FILENO>); }

void consoleWriteFromSignal(const char* text) { writeTextModeInChunks(text, writeAll<STDOUT_FILENO>); }

bool stdoutIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

void ensureStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open returns the lowest free number, and the loop goes upwards, so the new descriptor is
    // normally fd itself and needs no dup2.
    int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      ::close(opened);
    }
  }
}

void keepRunningWhenConsoleFails() { signal(SIGPIPE, SIG_IGN); }

}  // namespace platform
