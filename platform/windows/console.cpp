// SPDX-License-Identifier: MIT
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>

#include "platform/console.h"
#include "platform/text_chunks.h"

namespace platform {

namespace {
template <DWORD which>
void writeAll(const char* bytes, std::size_t count) {
  const HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  std::size_t done = 0;
  while (done < count) {
    DWORD written = 0;
    if (!WriteFile(handle, bytes + done, static_cast<DWORD>(count - done), &written, nullptr) ||
        written == 0)
      break;
    done += written;
  }
}
}  // namespace

void errorWrite(const char* text) { writeTextModeInChunks(text, writeAll<STD_ERROR_HANDLE>); }

void consoleWriteFromSignal(const char* text) {
  writeTextModeInChunks(text, writeAll<STD_OUTPUT_HANDLE>);
}

bool stdoutIsTerminal() { return _isatty(_fileno(stdout)) != 0; }

namespace {
HANDLE consoleOutput = INVALID_HANDLE_VALUE;
DWORD consoleModeFound = 0;
void restoreConsoleMode() { SetConsoleMode(consoleOutput, consoleModeFound); }
}  // namespace

void ensureStandardDescriptors() {
  // A results file is opened as a handle of its own and can never take the
  // place of a standard stream here; what needs doing is binary mode.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  // A console shows the clear-screen sequence of whetcompiled as a clear
  // screen, not as text: its escape sequences are switched on for the run
  // and the mode is put back at the end.
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (consoleOutput == INVALID_HANDLE_VALUE && GetConsoleMode(out, &mode)) {
    consoleOutput = out;
    consoleModeFound = mode;
    if (SetConsoleMode(out, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING))
      std::atexit(restoreConsoleMode);
  }
}

void keepRunningWhenConsoleFails() {}

}  // namespace platform
