// SPDX-License-Identifier: MIT
#pragma once
// Query texts in URLs, for the server's links and the client's requests.

#include <string>

namespace archive {

// RFC 3986 percent-encoding of everything but the unreserved characters.
std::string urlEncode(const std::string& text);

}  // namespace archive
