// SPDX-License-Identifier: MIT
#include "archive/token.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "results/text.h"

namespace archive {

// Reads a file in one go as raw bytes; for a token, the first line is cut out of that text and
// stripped of blanks at both ends.
bool readWholeFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  text = buffer.str();
  return !in.bad();
}

bool readToken(const std::string& path, std::string& token) {
  std::string text;
  if (!readWholeFile(path, text)) {
    results::complain("cannot read the token file " + path + ": " + std::strerror(errno));
    return false;
  }
  // Without a line break find gives npos and substr takes the whole text. The '\r' of a Windows
  // line end survives this cut and goes with the trailing blanks.
  token = text.substr(0, text.find('\n'));
  while (!token.empty() && std::isspace(static_cast<unsigned char>(token.back()))) token.pop_back();
  while (!token.empty() && std::isspace(static_cast<unsigned char>(token.front())))
    token.erase(0, 1);
  if (token.empty()) {
    results::complain("the token file " + path + " holds no token");
    return false;
  }
  return true;
}

}  // namespace archive
