#include "platform/console.h"

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace platform {

std::string toTextMode(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16 + 2);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

void consoleWriteRaw(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

void consoleWrite(std::string_view text) { consoleWriteRaw(toTextMode(text)); }

namespace {
std::string vformat(const char* fmt, va_list args) {
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  if (n <= 0) return std::string();
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(&out[0], out.size(), fmt, args);
  out.resize(static_cast<size_t>(n));
  return out;
}

void writeAllFromSignal(int fd, const char* text) {
  // Translate in small chunks on the stack: no allocation, no stdio.
  char buffer[256];
  size_t used = 0;
  auto flush = [&] {
    size_t done = 0;
    while (done < used) {
      ssize_t w = ::write(fd, buffer + done, used - done);
      if (w < 0) {
        if (errno == EINTR) continue;
        break;
      }
      done += static_cast<size_t>(w);
    }
    used = 0;
  };
  for (const char* p = text; *p; ++p) {
    if (used + 2 > sizeof buffer) flush();
    if (*p == '\n') buffer[used++] = '\r';
    buffer[used++] = *p;
  }
  flush();
}
}  // namespace

std::string format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string out = vformat(fmt, args);
  va_end(args);
  return out;
}

void consolePrintf(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string out = vformat(fmt, args);
  va_end(args);
  consoleWrite(out);
}

void errorWrite(const char* text) { writeAllFromSignal(STDERR_FILENO, text); }

void consoleWriteFromSignal(const char* text) { writeAllFromSignal(STDOUT_FILENO, text); }

}  // namespace platform

#include <fcntl.h>

namespace platform {

void ensureStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      ::close(opened);
    }
  }
}

namespace {
// Before main: a program started with a standard descriptor closed would
// otherwise write its console text into the results file it opens.
struct StandardDescriptorGuard {
  StandardDescriptorGuard() { ensureStandardDescriptors(); }
} standardDescriptorGuard;
}  // namespace

}  // namespace platform
