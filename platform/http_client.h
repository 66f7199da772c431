// SPDX-License-Identifier: MIT
#pragma once
// The one HTTP client of the suite, for whatever sends requests to an
// archive server. Each system has its own side: libcurl on POSIX systems
// (the proxies of http_proxy, https_proxy, no_proxy and ALL_PROXY read as
// curl reads them, the system's CA store), WinHTTP on Windows (the system's
// proxy settings or HTTPS_PROXY/HTTP_PROXY/NO_PROXY, the Windows
// certificate store). A failure comes back as a kind that callers can act
// on (retry, stop) and a reason in words that names no library.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct HttpHeader {
  std::string name, value;
};

struct HttpRequest {
  std::string method = "GET";
  std::string url;  // http:// or https://, with its path and query
  std::vector<HttpHeader> headers;
  std::string body;  // sent as it is (give its Content-Type in headers)
};

struct HttpResponse {
  int status = 0;
  std::vector<HttpHeader> headers;
  std::string body;
  // The value of the first header of this name (in any case), or nullptr.
  const std::string* header(std::string_view name) const;
};

enum class HttpFailure {
  None,
  BadUrl,             // not http:// or https://, or no host
  NameNotResolved,    // the server's name (or the proxy's) is not known
  ConnectionRefused,  // nothing listens there, or a firewall said no
  ConnectionReset,    // the connection broke before a whole answer came
  TimedOut,           // no connection (or, where that cannot be told, no answer) in time
  Stalled,            // connected, then nothing sent or received for the idle time
  TlsNotTrusted,      // the server's certificate is not trusted (or not its name's)
  TlsFailed,          // no TLS connection (e.g. https:// to a plain HTTP port)
  Proxy,              // the proxy could not be used
  Other,
};

struct HttpOutcome {
  HttpFailure failure = HttpFailure::None;
  // What went wrong, in words ("connection refused", "name not resolved"),
  // without the server's name; empty when an answer came.
  std::string reason;
  HttpResponse response;  // the answer, whatever its status, when failure == None
  bool answered() const { return failure == HttpFailure::None; }
};

struct HttpClientOptions {
  int connectTimeoutSeconds = 10;
  // A request fails when nothing is sent or received for this long (a
  // large upload over a slow line takes as long as it takes).
  int idleTimeoutSeconds = 120;
  // PEM file of the certificate authorities that https:// servers are
  // checked against in place of the system's store; empty: the system's.
  std::string caFile;
  // Answers larger than this fail (a server cannot fill our memory).
  std::size_t maxResponseBytes = 64u << 20;
};

class HttpClient {
 public:
  explicit HttpClient(const HttpClientOptions& options = {});
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Sends one request and waits for the whole answer. A connection left
  // open by an earlier request to the same server is used again (HTTP/1.1
  // keep-alive), so the files of one upload share one connection.
  HttpOutcome send(const HttpRequest& request);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Whether HttpClientOptions::caFile is taken here. WinHTTP checks
// certificates against the Windows certificate store alone: a private
// authority is added there (certutil -user -addstore Root FILE).
bool httpClientTakesCaFile();

// The URL's parts as a failure names them.
struct UrlParts {
  bool valid = false;  // http:// or https:// and a host
  bool https = false;
  std::string host;    // without the brackets of an IPv6 address
  int port = 0;        // the scheme's default when the URL gives none
  std::string path;    // from the first '/' on (query included), or "/"
};
UrlParts parseUrl(std::string_view url);

// "host:port" ("[::1]:8080" for IPv6) of a URL, as failures name it.
std::string hostAndPort(const UrlParts& url);

}  // namespace platform
