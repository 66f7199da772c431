// SPDX-License-Identifier: MIT
#include "platform/user_state.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

// The length -1 makes both calls count the terminating zero, which is then dropped: "ab" converts
// to 3 units and leaves 2. A failed conversion gives an empty string.
std::wstring wide(const std::string& utf8) {
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
  std::wstring out(n > 0 ? std::size_t(n) : 0, L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &out[0], n);
  if (!out.empty()) out.pop_back();
  return out;
}

// Reads the thread's last error, so it must run before another system call replaces it. An error
// code without a message text gives an empty string.
std::string lastError() {
  char text[256];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           GetLastError(), 0, text, sizeof text, nullptr);
  while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == '.')) --n;
  return std::string(text, n);
}

}  // namespace

std::string userStateDirectory(const std::string& program) {
  const char* local = std::getenv("LOCALAPPDATA");
  if (!local || !*local) return "";
  return std::string(local) + "\\" + program;
}

bool appendPrivately(const std::string& path, const std::string& text, std::string& reason) {
  // The folders up to the file's: under the user's own profile folder,
  // which others cannot read.
  for (std::size_t slash = path.find_first_of("\\/", 3); slash != std::string::npos;
       slash = path.find_first_of("\\/", slash + 1)) {
    // The search starts at index 3, past a drive root such as C:\, so for C:\a\b.txt only C:\a is
    // made.
    std::string folder = path.substr(0, slash);
    if (!CreateDirectoryW(wide(folder).c_str(), nullptr) &&
        GetLastError() != ERROR_ALREADY_EXISTS) {
      reason = "cannot make " + folder + ": " + lastError();
      return false;
    }
  }
  // Append-only access puts each write at the file's end; sharing only reads makes a second
  // writer's open fail meanwhile.
  HANDLE file = CreateFileW(wide(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    reason = lastError();
    return false;
  }
  DWORD written = 0;
  bool ok = WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr) &&
            written == text.size() && FlushFileBuffers(file);
  if (!ok) reason = lastError();
  CloseHandle(file);
  return ok;
}

bool readPrivate(const std::string& path, std::string& text, std::string& reason) {
  // Sharing writes lets this open succeed while appendPrivately holds the file.
  HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    reason = lastError();
    return false;
  }
  text.clear();
  char buffer[65536];
  DWORD n = 0;
  // A successful read of 0 bytes is the end; a failed one leaves the earlier chunks in text.
  bool ok = true;
  while ((ok = ReadFile(file, buffer, sizeof buffer, &n, nullptr)) && n > 0) text.append(buffer, n);
  if (!ok) reason = lastError();
  CloseHandle(file);
  return ok;
}

}  // namespace platform
