// SPDX-License-Identifier: MIT
// The HTTP client on Windows: WinHTTP, the system's own client, with the
// system's proxy settings (or HTTPS_PROXY, HTTP_PROXY, ALL_PROXY and
// NO_PROXY when they are set, as on the other systems) and the Windows
// certificate store. WinHTTP keeps the connections of one session open
// between requests.
#include <winsock2.h>
#include <windows.h>
#include <winhttp.h>

#include <cstdlib>
#include <string>

#include "platform/http_client.h"

namespace platform {

namespace {

// Carries out HTTP requests through WinHTTP and reduces the result to a response or a failure kind
// with a reason. For each request, send parses the URL, takes the session of its scheme, reuses or
// replaces that session's connection handle, then sends and reads the answer to its end. Text is
// UTF-8 outside and UTF-16 towards WinHTTP, converted at the boundary. Sessions and connection
// handles last as long as the client, request handles only for one send. The sessions are changed
// without a lock, so calls on one client must not overlap.
std::wstring wide(const std::string& text) {
  if (text.empty()) return std::wstring();
  int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n);
  return out;
}

// Measures with a first call and fills with a second. The length is explicit, so text needs no
// terminating null; length 0 returns early because the conversion call treats it as an error.
std::string narrow(const wchar_t* text, std::size_t length) {
  if (length == 0) return std::string();
  int n = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr,
                              nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), &out[0], n, nullptr, nullptr);
  return out;
}

// An empty value counts as unset. Windows ignores case in variable names, so both lookups normally
// find the same variable.
std::string environment(const char* upper, const char* lower) {
  const char* value = std::getenv(lower);
  if (!value || !*value) value = std::getenv(upper);
  return value ? value : "";
}

// The proxy the environment names for this scheme ("host:port"), or empty.
std::string proxyFromEnvironment(bool https) {
  std::string proxy = https ? environment("HTTPS_PROXY", "https_proxy")
                            : environment("HTTP_PROXY", "http_proxy");
  if (proxy.empty()) proxy = environment("ALL_PROXY", "all_proxy");
  if (proxy.empty()) return proxy;
  // A bare "proxy:3128" gets a scheme put in front, so that parseUrl is given a whole URL.
  UrlParts parts = parseUrl(proxy.find("://") == std::string::npos ? "http://" + proxy : proxy);
  // An unusable value counts as no proxy at all, and open() then falls back to the system's
  // settings.
  if (!parts.valid) return std::string();
  if (proxy.find(':', proxy.find("://") == std::string::npos ? 0 : proxy.find("://") + 3) ==
      std::string::npos)
    parts.port = 1080;  // a proxy named without a port, as curl takes it
  return hostAndPort(parts);
}

// NO_PROXY ("example.com,.corp,127.0.0.1") as WinHTTP's bypass list: a
// name stands for itself and the names below it.
std::string bypassFromEnvironment() {
  std::string list = environment("NO_PROXY", "no_proxy"), out;
  std::size_t from = 0;
  while (from <= list.size()) {
    std::size_t comma = list.find(',', from);
    std::string item = list.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    // After the last item, from becomes size + 1, which ends the loop. A trailing comma leaves
    // from equal to size, giving one more, empty item that is skipped.
    from = comma == std::string::npos ? list.size() + 1 : comma + 1;
    while (!item.empty() && item.front() == ' ') item.erase(0, 1);
    while (!item.empty() && item.back() == ' ') item.pop_back();
    if (item.empty()) continue;
    // A lone star anywhere in the list replaces all the other items, those already collected
    // included.
    if (item == "*") return "*";
    if (item.front() == '.') item.erase(0, 1);
    // "example.com,.corp" becomes "example.com;*.example.com;corp;*.corp".
    out += (out.empty() ? "" : ";") + item + ";*." + item;
  }
  return out;
}

std::string systemText(DWORD code) {
  wchar_t* text = nullptr;
  // WinHTTP's own codes have their texts in winhttp.dll, others in the system's table, so both are
  // searched. IGNORE_INSERTS leaves placeholders alone, as there are no arguments to fill them.
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE |
                               FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           GetModuleHandleW(L"winhttp.dll"), code, 0,
                           reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string out = n ? narrow(text, n) : "error " + std::to_string(code);
  // FormatMessageW allocated this buffer itself, and LocalFree is the matching release.
  if (text) LocalFree(text);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == '.' ||
                          out.back() == ' '))
    out.pop_back();
  return out;
}

// What WinHTTP found wrong with a certificate, from its secure-failure
// callback (WINHTTP_CALLBACK_STATUS_FLAG_*); 0 when it said nothing.
void CALLBACK onStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD length) {
  // context is the address of certificateFlags in send. A later report overwrites an earlier one.
  if (status == WINHTTP_CALLBACK_STATUS_SECURE_FAILURE && context && info && length >= sizeof(DWORD))
    *reinterpret_cast<DWORD*>(context) = *static_cast<DWORD*>(info);
}

// Closes its handle on each way out of the scope, so the early returns in send need no cleanup of
// their own. Do not copy one: two owners would close the same handle twice.
struct Handle {
  HINTERNET h = nullptr;
  ~Handle() {
    if (h) WinHttpCloseHandle(h);
  }
};

}  // namespace

// In step with send, which refuses to run when the options name a CA file.
bool httpClientTakesCaFile() { return false; }

// A WinHTTP session per scheme, since the environment may name a proxy
// for one and not the other (WinHTTP takes a named proxy per session).
struct Session {
  HINTERNET session = nullptr;
  HINTERNET connection = nullptr;
  std::string connectedTo;  // host:port of `connection`
  std::string proxy;        // host:port from the environment, or empty
  bool opened = false;
};

struct HttpClient::Impl {
  HttpClientOptions options;
  Session sessions[2];  // http, https

  // Returns the scheme's session, making it on the first call. The environment is read only then,
  // so later changes to it do not reach this client. The session handle may be null, which the
  // caller has to check.
  Session& open(bool https) {
    Session& s = sessions[https];
    if (s.opened) return s;
    s.opened = true;
    s.proxy = proxyFromEnvironment(https);
    if (!s.proxy.empty()) {
      std::wstring name = wide(s.proxy), bypass = wide(bypassFromEnvironment());
      s.session = WinHttpOpen(L"benchresults", WINHTTP_ACCESS_TYPE_NAMED_PROXY, name.c_str(),
                              bypass.empty() ? WINHTTP_NO_PROXY_BYPASS : bypass.c_str(), 0);
      return s;
    }
    // The system's proxy settings (Windows 8.1 and later), else those of
    // WinHTTP's own configuration.
    s.session = WinHttpOpen(L"benchresults", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                            WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    if (!s.session)
      s.session = WinHttpOpen(L"benchresults", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                              WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    return s;
  }
};

HttpClient::HttpClient(const HttpClientOptions& options) : impl_(std::make_unique<Impl>()) {
  impl_->options = options;
}

HttpClient::~HttpClient() {
  for (Session& s : impl_->sessions) {
    // The connection is closed before the session it was made from.
    if (s.connection) WinHttpCloseHandle(s.connection);
    if (s.session) WinHttpCloseHandle(s.session);
  }
}

// Works in stages, most of which can end the call through fail. The caller gets either a complete
// response or a failure with an empty one. An HTTP error status such as 404 is still a response,
// not a failure.
HttpOutcome HttpClient::send(const HttpRequest& request) {
  HttpOutcome outcome;
  // Resets the response, so that a failure in the middle of the body does not hand out the part
  // already read.
  auto fail = [&](HttpFailure kind, std::string reason) {
    outcome.failure = kind;
    outcome.reason = std::move(reason);
    outcome.response = HttpResponse();
    return outcome;
  };
  UrlParts url = parseUrl(request.url);
  if (!url.valid) return fail(HttpFailure::BadUrl, "not an http:// or https:// URL with a host");
  if (!impl_->options.caFile.empty())
    return fail(HttpFailure::Other, "a CA file cannot be given to WinHTTP");
  Session& session = impl_->open(url.https);
  if (!session.session) return fail(HttpFailure::Other, systemText(GetLastError()));
  const HttpClientOptions& o = impl_->options;
  const std::string& proxy = session.proxy;

  std::string where = hostAndPort(url);
  // One connection handle is kept per scheme: the same host and port reuse it, another target
  // replaces it. If connecting fails, connectedTo is left empty, so the next call tries again.
  if (session.connectedTo != where) {
    if (session.connection) WinHttpCloseHandle(session.connection);
    // This only records the target. The network is first used by WinHttpSendRequest, so an
    // unreachable host shows up there.
    session.connection = WinHttpConnect(session.session, wide(url.host).c_str(),
                                        static_cast<INTERNET_PORT>(url.port), 0);
    session.connectedTo = session.connection ? where : std::string();
    if (!session.connection) return fail(HttpFailure::Other, systemText(GetLastError()));
  }
  Handle req;
  req.h = WinHttpOpenRequest(session.connection, wide(request.method).c_str(),
                             wide(url.path).c_str(), nullptr, WINHTTP_NO_REFERER,
                             WINHTTP_DEFAULT_ACCEPT_TYPES, url.https ? WINHTTP_FLAG_SECURE : 0);
  if (!req.h) return fail(HttpFailure::Other, systemText(GetLastError()));
  int connectMs = o.connectTimeoutSeconds * 1000, idleMs = o.idleTimeoutSeconds * 1000;
  // The order is resolve, connect, send, receive. The connect limit therefore applies to the name
  // lookup and to the connection separately.
  WinHttpSetTimeouts(req.h, connectMs, connectMs, idleMs, idleMs);

  DWORD certificateFlags = 0;
  DWORD_PTR context = reinterpret_cast<DWORD_PTR>(&certificateFlags);
  // The option's value is the pointer itself. It must be set before the send, since the callback
  // fires during it.
  WinHttpSetOption(req.h, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context);
  WinHttpSetStatusCallback(req.h, onStatus, WINHTTP_CALLBACK_FLAG_SECURE_FAILURE, 0);
  // Redirects are answers to show, not to follow with the body and token.
  DWORD never = WINHTTP_DISABLE_REDIRECTS;
  WinHttpSetOption(req.h, WINHTTP_OPTION_DISABLE_FEATURE, &never, sizeof never);

  std::wstring headers;
  // Each header brings its own line end: "A: 1" and "B: 2" are joined as "A: 1\r\nB: 2\r\n".
  for (const HttpHeader& h : request.headers) headers += wide(h.name + ": " + h.value + "\r\n");
  // WinHTTP takes the length as a 32-bit DWORD. 4294967295 bytes still fit; one more would wrap to
  // 0.
  if (request.body.size() > 0xFFFFFFFFu) return fail(HttpFailure::Other, "the body is too large");
  DWORD size = static_cast<DWORD>(request.body.size());
  // A header length of -1 makes WinHTTP measure the null-terminated string. The whole body goes
  // with this call, so its size is given both as the part sent now and as the total.
  BOOL sent = WinHttpSendRequest(req.h, headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                                 static_cast<DWORD>(-1L),
                                 size ? const_cast<char*>(request.body.data()) : WINHTTP_NO_REQUEST_DATA,
                                 size, size, 0);
  // A failure may appear in either call; both leave their code in GetLastError, so one switch
  // serves for both.
  if (sent) sent = WinHttpReceiveResponse(req.h, nullptr);
  if (!sent) {
    // Fetched first, because later system calls may overwrite it.
    DWORD code = GetLastError();
    // Only a proxy from the environment is known here. With one from the system's settings proxy
    // is empty, and failures are reported as the target's own.
    std::string through = proxy.empty() ? "" : "the proxy " + proxy + ": ";
    switch (code) {
      case ERROR_WINHTTP_NAME_NOT_RESOLVED:
        return proxy.empty() ? fail(HttpFailure::NameNotResolved, "name not resolved")
                             : fail(HttpFailure::Proxy, "the proxy's name not resolved");
      case ERROR_WINHTTP_CANNOT_CONNECT:
        return fail(proxy.empty() ? HttpFailure::ConnectionRefused : HttpFailure::Proxy,
                    through + "connection refused");
      case ERROR_WINHTTP_TIMEOUT:
        // WinHTTP says the same for a connection never made and an answer
        // that never came.
        return fail(HttpFailure::TimedOut,
                    "no connection within " + std::to_string(o.connectTimeoutSeconds) +
                        " s or no answer within " + std::to_string(o.idleTimeoutSeconds) + " s");
      case ERROR_WINHTTP_CONNECTION_ERROR:
      case WSAECONNRESET:  // as Wine passes the socket's error on
      case WSAECONNABORTED:
        return fail(HttpFailure::ConnectionReset, "connection reset");
      case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
      case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
      case ERROR_WINHTTP_SECURE_INVALID_CA:
      case ERROR_WINHTTP_SECURE_INVALID_CERT:
      case ERROR_WINHTTP_SECURE_CERT_REVOKED:
      case ERROR_WINHTTP_SECURE_FAILURE:
      case ERROR_WINHTTP_SECURE_CHANNEL_ERROR: {
        // The code may be only the general secure failure, so the flags from onStatus are
        // consulted too. The name is tested before the date: a certificate wrong in both is
        // reported for its name.
        if (code == ERROR_WINHTTP_SECURE_CERT_CN_INVALID ||
            (certificateFlags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_CN_INVALID))
          return fail(HttpFailure::TlsNotTrusted, "TLS certificate is for another name");
        if (code == ERROR_WINHTTP_SECURE_CERT_DATE_INVALID ||
            (certificateFlags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_DATE_INVALID))
          return fail(HttpFailure::TlsNotTrusted, "TLS certificate expired");
        // Only a channel error without any flag goes on to the probe below.
        if (code != ERROR_WINHTTP_SECURE_CHANNEL_ERROR || certificateFlags)
          return fail(HttpFailure::TlsNotTrusted, "TLS certificate not trusted");
        // Some WinHTTPs (Wine's) report a certificate they refused as a
        // failed handshake. A handshake that works with the certificate's
        // checks off tells the two apart; that probe sends nothing but
        // "HEAD /" (no token, no body) and its answer is thrown away.
        Handle probe;
        probe.h = WinHttpOpenRequest(session.connection, L"HEAD", L"/", nullptr,
                                     WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                     WINHTTP_FLAG_SECURE);
        DWORD unchecked = SECURITY_FLAG_IGNORE_UNKNOWN_CA | SECURITY_FLAG_IGNORE_CERT_CN_INVALID |
                          SECURITY_FLAG_IGNORE_CERT_DATE_INVALID |
                          SECURITY_FLAG_IGNORE_CERT_WRONG_USAGE;
        if (probe.h) {
          // The connect limit serves for all four stages, so the probe does not wait out the idle
          // limit.
          WinHttpSetTimeouts(probe.h, connectMs, connectMs, connectMs, connectMs);
          // Set on the probe's own handle, so the checks stay on for other requests of this
          // session.
          WinHttpSetOption(probe.h, WINHTTP_OPTION_SECURITY_FLAGS, &unchecked, sizeof unchecked);
        }
        // Sending is enough, as the handshake comes before the request goes out. An error other
        // than the two TLS codes also counts as a completed handshake.
        bool handshakes = probe.h &&
                          (WinHttpSendRequest(probe.h, WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                                              WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
                           (GetLastError() != ERROR_WINHTTP_SECURE_CHANNEL_ERROR &&
                            GetLastError() != ERROR_WINHTTP_SECURE_FAILURE));
        return handshakes ? fail(HttpFailure::TlsNotTrusted, "TLS certificate not trusted")
                          : fail(HttpFailure::TlsFailed, "TLS handshake failed");
      }
      case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
        // Also what a reset connection gives under Wine.
        return fail(HttpFailure::ConnectionReset, "connection reset or no HTTP answer");
      case ERROR_WINHTTP_INVALID_URL:
      case ERROR_WINHTTP_UNRECOGNIZED_SCHEME:
        return fail(HttpFailure::BadUrl, "not an http:// or https:// URL with a host");
      default:
        return fail(HttpFailure::Other, systemText(code));
    }
  }

  DWORD status = 0, length = sizeof status;
  // FLAG_NUMBER delivers the status as a DWORD instead of text.
  WinHttpQueryHeaders(req.h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                      WINHTTP_HEADER_NAME_BY_INDEX, &status, &length, WINHTTP_NO_HEADER_INDEX);
  outcome.response.status = static_cast<int>(status);
  length = 0;
  // Without a buffer this call fails by design and only stores the size needed, in bytes, in
  // length.
  WinHttpQueryHeaders(req.h, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                      WINHTTP_NO_OUTPUT_BUFFER, &length, WINHTTP_NO_HEADER_INDEX);
  if (length > 0) {
    // length counts bytes and a Windows wchar_t takes two: 200 bytes give 100 characters, plus one
    // spare.
    std::wstring raw(length / sizeof(wchar_t) + 1, L'\0');
    if (WinHttpQueryHeaders(req.h, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                            &raw[0], &length, WINHTTP_NO_HEADER_INDEX)) {
      // After success length no longer includes the terminating null.
      std::string text = narrow(raw.c_str(), length / sizeof(wchar_t));
      std::size_t from = text.find("\r\n");  // after the status line
      // from stands on the line end before the next header. In "HTTP/1.1 200 OK\r\nA: b\r\n\r\n"
      // it is 15, the line "A: b" starts at 17, and from moves to 21. The blank line then moves it
      // to 23, where 23 + 2 equals the size and the loop ends.
      while (from != std::string::npos && from + 2 < text.size()) {
        std::size_t end = text.find("\r\n", from + 2);
        std::string line = text.substr(from + 2, end == std::string::npos ? std::string::npos
                                                                          : end - from - 2);
        // Moved on before the checks below, so that continue cannot meet the same line again.
        from = end;
        std::size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0) continue;
        std::size_t value = line.find_first_not_of(" \t", colon + 1);
        std::string v = value == std::string::npos ? "" : line.substr(value);
        while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.pop_back();
        // Repeated headers stay separate entries, in the order received.
        outcome.response.headers.push_back({line.substr(0, colon), v});
      }
    }
  }
  // The idle limit applies to each wait, not to the whole body, so a long answer may take its time
  // while data keeps coming.
  for (;;) {
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(req.h, &available)) {
      DWORD code = GetLastError();
      // Stalled rather than TimedOut, since the headers had already arrived.
      return code == ERROR_WINHTTP_TIMEOUT
                 ? fail(HttpFailure::Stalled,
                        "no progress for " + std::to_string(o.idleTimeoutSeconds) + " s")
                 : fail(HttpFailure::ConnectionReset, "connection reset");
    }
    if (available == 0) break;
    // Tested before the body grows. With a limit of 100, 90 bytes plus 10 pass and 90 plus 11
    // fail.
    if (outcome.response.body.size() + available > o.maxResponseBytes)
      return fail(HttpFailure::Other,
                  "the answer is larger than " + std::to_string(o.maxResponseBytes) + " bytes");
    std::size_t at = outcome.response.body.size();
    outcome.response.body.resize(at + available);
    DWORD read = 0;
    if (!WinHttpReadData(req.h, &outcome.response.body[at], available, &read))
      return fail(HttpFailure::ConnectionReset, "connection reset");
    // A read may bring less than was announced: at 1000 with 500 available and 300 read, the body
    // shrinks from 1500 to 1300.
    outcome.response.body.resize(at + read);
  }
  return outcome;
}

}  // namespace platform
