// SPDX-License-Identifier: MIT
#include "platform/console.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/text_chunks.h"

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

namespace {
// The first console write error of the run (0: none). A console that has
// gone away (a closed pipe, a full device) must not cost the run or its
// record, so the error is only remembered here and told once at the end.
int consoleFailure = 0;

void reportConsoleFailure() {
  if (consoleFailure == 0) return;
  errorWrite(format("Console output failed: %s\n", std::strerror(consoleFailure)).c_str());
}
}  // namespace

void consoleWriteRaw(std::string_view bytes) {
  errno = 0;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
  if ((std::fflush(stdout) != 0 || !written) && consoleFailure == 0)
    consoleFailure = errno != 0 ? errno : EIO;
  // Forget the stream's error state: the next write tries again.
  std::clearerr(stdout);
}

bool consoleFailed() { return consoleFailure != 0; }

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
}  // namespace

void writeTextModeInChunks(const char* text, void (*sink)(const char* bytes, std::size_t count)) {
  // Translated in small pieces on the stack: no allocation, no stdio.
  char buffer[256];
  std::size_t used = 0;
  for (const char* p = text; *p; ++p) {
    if (used + 2 > sizeof buffer) {
      sink(buffer, used);
      used = 0;
    }
    if (*p == '\n') buffer[used++] = '\r';
    buffer[used++] = *p;
  }
  if (used > 0) sink(buffer, used);
}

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

namespace {
// Before main: see ensureStandardDescriptors. Kept here, in the file every
// program links, so that no program can leave it out.
struct StandardDescriptorGuard {
  StandardDescriptorGuard() {
    ensureStandardDescriptors();
    keepRunningWhenConsoleFails();
    std::atexit(reportConsoleFailure);
  }
} standardDescriptorGuard;
}  // namespace

}  // namespace platform
