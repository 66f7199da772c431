// SPDX-License-Identifier: MIT
#include "platform/machine_text.h"

#include <cstring>

namespace platform {

// Shapes raw operating-system text into short one-line answers. The tidying pass adds no blank at
// the start or after another blank, so one pop at the end completes the trim. The name shortener
// filters word by word and falls back on tidying alone when its filters leave nothing.
std::string tidyMachineText(const std::string& raw) {
  std::string out;
  for (unsigned char c : raw) {
    const bool blank = c < 0x20 || c == 0x7f || c == ' ';
    if (blank) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += char(c);
    }
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string shortProcessorName(const std::string& name) {
  std::string text = name;
  for (const char* mark : {"(R)", "(r)", "(TM)", "(tm)"})
    for (std::size_t at; (at = text.find(mark)) != std::string::npos;) text.erase(at, std::strlen(mark));
  const std::size_t clock = text.find(" @ ");
  if (clock != std::string::npos) text.erase(clock);
  std::string kept;
  std::size_t start = 0;
  // Doubled blanks give empty words, which are dropped: "AMD Ryzen 9 5900X 12-Core Processor"
  // becomes "AMD Ryzen 9 5900X".
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    const bool coreCount = word.size() > 5 && word.compare(word.size() - 5, 5, "-Core") == 0;
    if (!word.empty() && word != "Processor" && !coreCount) kept += (kept.empty() ? "" : " ") + word;
    start = end + 1;
  }
  // "CPU" before the clock that was taken off; elsewhere it may be a name.
  if (clock != std::string::npos && kept.size() > 4 && kept.compare(kept.size() - 4, 4, " CPU") == 0)
    kept.erase(kept.size() - 4);
  return kept.empty() ? tidyMachineText(name) : kept;
}

std::string cacheDescription(long level, long long kilobytes) {
  // Only whole megabytes are shown as MB: 32768 gives "32 MB", while 1280 leaves a remainder and
  // stays "1280 KB".
  const std::string size = kilobytes % 1024 == 0 ? std::to_string(kilobytes / 1024) + " MB"
                                                 : std::to_string(kilobytes) + " KB";
  return "L" + std::to_string(level) + " " + size;
}

}  // namespace platform
