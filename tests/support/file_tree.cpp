// SPDX-License-Identifier: MIT
#include "tests/support/file_tree.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace testsupport {

// Creates the files in list order, so a path listed twice ends with its later content; the first
// failure throws and leaves earlier files in place.
void writeFiles(const std::string& root,
                const std::vector<std::pair<std::string, std::string>>& files) {
  for (const auto& [path, content] : files) {
    // An absolute path would replace root here.
    const std::filesystem::path full = std::filesystem::path(root) / path;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary);
    out << content;
    if (!out) throw std::runtime_error("cannot write " + full.string());
  }
}

}  // namespace testsupport
