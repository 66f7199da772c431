// SPDX-License-Identifier: MIT
#include <windows.h>
#include <conio.h>

#include <cstdio>

#include "platform/input.h"

namespace platform {

void waitForKey() {
  std::fflush(stdout);
  DWORD mode = 0;
  // Only a console has keys; redirected input (a file, a pipe) does not
  // wait, so a run without a keyboard never hangs.
  if (standardInputEnded() || !GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode)) return;
  // The console's own one-key read: no echo, no Enter needed. A key that
  // sends two codes (arrows, function keys) sends its second one too.
  const int key = _getch();
  if (key == 0 || key == 0xE0) _getch();
}

}  // namespace platform
