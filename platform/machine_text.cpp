#include "platform/machine_text.h"

namespace platform {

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

std::string cacheDescription(long level, long long kilobytes) {
  const std::string size = kilobytes % 1024 == 0 ? std::to_string(kilobytes / 1024) + " MB"
                                                 : std::to_string(kilobytes) + " KB";
  return "L" + std::to_string(level) + " " + size;
}

}  // namespace platform
