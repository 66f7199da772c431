// SPDX-License-Identifier: MIT
// The parts of the HTTP client that every system shares.
#include "platform/http_client.h"

#include <cctype>

namespace platform {

namespace {

// Compares without regard to case. Equal lengths are checked first, so b[i] stays in range; the
// casts matter because tolower is undefined for negative char values.
bool sameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

// The pointer refers into this response's own headers, so it must not be used after they change or
// the response is gone.
const std::string* HttpResponse::header(std::string_view name) const {
  for (const HttpHeader& h : headers)
    if (sameLetters(h.name, name)) return &h.value;
  return nullptr;
}

// valid turns true only at the very end. An early return can leave host, path or port already
// filled in, so callers must test valid before using them.
UrlParts parseUrl(std::string_view url) {
  UrlParts parts;
  std::size_t colon = url.find("://");
  if (colon == std::string_view::npos) return parts;
  std::string_view scheme = url.substr(0, colon);
  if (sameLetters(scheme, "https"))
    parts.https = true;
  else if (!sameLetters(scheme, "http"))
    return parts;
  std::string_view rest = url.substr(colon + 3);
  std::size_t end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  parts.path = end == std::string_view::npos ? "/" : std::string(rest.substr(end));
  if (parts.path.front() != '/') parts.path.insert(0, "/");
  // A name and password in the URL would be shown in every message and
  // kept in shell histories: such URLs are refused.
  if (authority.find('@') != std::string_view::npos) return parts;
  std::string_view port;
  // Brackets are handled apart because the colons inside an IPv6 address would be taken for the
  // port's: "[::1]:8080" gives host "::1" and port "8080".
  if (!authority.empty() && authority.front() == '[') {
    std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return parts;
    parts.host = std::string(authority.substr(1, close - 1));
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return parts;
      port = after.substr(1);
      if (port.empty()) return parts;
    }
  } else {
    std::size_t c = authority.rfind(':');
    parts.host = std::string(authority.substr(0, c));
    if (c != std::string_view::npos) {
      port = authority.substr(c + 1);
      if (port.empty()) return parts;
    }
  }
  if (parts.host.empty()) return parts;
  parts.port = parts.https ? 443 : 80;
  if (!port.empty()) {
    // Five digits at most keep value at 99999 or below, so it cannot overflow before the range
    // check.
    if (port.size() > 5) return parts;
    int value = 0;
    for (char ch : port) {
      if (ch < '0' || ch > '9') return parts;
      value = value * 10 + (ch - '0');
    }
    if (value < 1 || value > 65535) return parts;
    parts.port = value;
  }
  parts.valid = true;
  return parts;
}

std::string hostAndPort(const UrlParts& url) {
  bool ipv6 = url.host.find(':') != std::string::npos;
  return (ipv6 ? "[" + url.host + "]" : url.host) + ":" + std::to_string(url.port);
}

}  // namespace platform
