// SPDX-License-Identifier: MIT
#pragma once
// Small directory trees for tests: a fake /sys, /proc and /etc.

#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// Writes each (relative path, content) under root, making the folders.
void writeFiles(const std::string& root,
                const std::vector<std::pair<std::string, std::string>>& files);

}  // namespace testsupport
