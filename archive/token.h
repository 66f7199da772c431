// SPDX-License-Identifier: MIT
#pragma once
// The upload token shared by a server and its uploaders, kept in a file
// so that it never appears on a command line.

#include <string>

namespace archive {

// Reads the first line of a token file, without its line end and blanks;
// false (with a message on stderr) when it cannot be read or is empty.
bool readToken(const std::string& path, std::string& token);

// A whole file's bytes; false (errno set) when it cannot be read.
bool readWholeFile(const std::string& path, std::string& text);

}  // namespace archive
