// SPDX-License-Identifier: MIT
// The HTTP client on POSIX systems: libcurl, which reads the proxy
// variables (http_proxy, https_proxy, ALL_PROXY, no_proxy) and uses the
// system's CA store as the curl command does.
#include "platform/http_client.h"

#include <curl/curl.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace platform {

namespace {

// Sends one HTTP request at a time over a libcurl handle that is kept between calls, and turns the
// result into an HttpOutcome. While the transfer runs, libcurl calls the two callbacks, which fill
// the outcome's response through a shared Received. Afterwards send either adds the status or
// throws the partial response away and maps libcurl's code to a failure kind and a readable
// reason. Options are set anew for each request, since the handle is reset first.
struct Received {
  HttpResponse* response;
  std::size_t limit;
  bool tooLarge = false;
};

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* r = static_cast<Received*>(user);
  std::size_t n = size * count;
  // Checked before appending, so the stored body never exceeds the limit; a body of exactly the
  // limit passes.
  if (r->response->body.size() + n > r->limit) {
    r->tooLarge = true;
    return 0;  // ends the transfer
  }
  r->response->body.append(data, n);
  return n;
}

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* r = static_cast<Received*>(user);
  std::size_t n = size * count;
  // The header data has no terminating NUL, so the view takes its length from the arguments.
  std::string_view line(data, n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  // Each answer's status line starts its headers afresh: an interim
  // "100 Continue" leaves none of its own behind.
  if (line.compare(0, 5, "HTTP/") == 0) {
    r->response->headers.clear();
    return n;
  }
  std::size_t colon = line.find(':');
  // Skips the empty line that ends the headers and lines without a name. Returning n matters: any
  // other count makes libcurl abort the transfer.
  if (colon == std::string_view::npos || colon == 0) return n;
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  // Repeated headers stay separate entries, in the order received.
  r->response->headers.push_back({std::string(line.substr(0, colon)), std::string(value)});
  return n;
}

std::string errnoText(long osErrno) {
  switch (osErrno) {
    case ECONNREFUSED: return "connection refused";
    case ECONNRESET: return "connection reset";
    case ENETUNREACH: return "network unreachable";
    case EHOSTUNREACH: return "host unreachable";
    case ETIMEDOUT: return "timed out";
    case EPIPE: return "connection reset";
    default: break;
  }
  std::string text = std::strerror(static_cast<int>(osErrno));
  // System messages start with a capital; lower case matches the fixed reasons and reads well
  // after "the proxy HOST: ".
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

}  // namespace

bool httpClientTakesCaFile() { return true; }

struct HttpClient::Impl {
  HttpClientOptions options;
  CURL* easy = nullptr;
};

HttpClient::HttpClient(const HttpClientOptions& options) : impl_(std::make_unique<Impl>()) {
  static std::once_flag once;
  // Global initialisation is process-wide, so it runs once however many clients are made, even
  // from several threads.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  impl_->options = options;
  // May be null; the constructor does not report it, send does.
  impl_->easy = curl_easy_init();
}

HttpClient::~HttpClient() {
  if (impl_->easy) curl_easy_cleanup(impl_->easy);
}

HttpOutcome HttpClient::send(const HttpRequest& request) {
  HttpOutcome outcome;
  UrlParts url = parseUrl(request.url);
  if (!url.valid) {
    outcome.failure = HttpFailure::BadUrl;
    outcome.reason = "not an http:// or https:// URL with a host";
    return outcome;
  }
  CURL* easy = impl_->easy;
  if (!easy) {
    outcome.failure = HttpFailure::Other;
    outcome.reason = "out of memory";
    return outcome;
  }
  const HttpClientOptions& o = impl_->options;
  // A reset keeps the open connections (and the DNS cache) for the next
  // request.
  curl_easy_reset(easy);
  // Starts empty, so that a later look at it tells whether libcurl left a message.
  char error[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  // CURLOPT_NOSIGNAL stays off: libcurl then ignores SIGPIPE while it
  // sends (a server that closes mid-upload is a failure to report, not a
  // death), and the threaded resolver needs no alarm signal.
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, static_cast<long>(o.connectTimeoutSeconds));
  // Together with the next option: less than 1 byte per second for idleTimeoutSeconds ends the
  // transfer as timed out. There is no limit on the total time, so a slow but steady transfer may
  // finish.
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(o.idleTimeoutSeconds));
  // Keeps the headers of a proxy's CONNECT answer away from onHeader, which would otherwise mix
  // them into the response.
  curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  if (!o.caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, o.caFile.c_str());

  if (request.method == "GET" && request.body.empty()) {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  } else if (request.method == "HEAD") {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else {
    if (!request.body.empty() || request.method == "POST" || request.method == "PUT") {
      // libcurl keeps this pointer and does not copy the body, so the request must stay unchanged
      // until the transfer ends. The explicit size lets the body hold NUL bytes.
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(request.body.size()));
    }
    // POSTFIELDS makes the request a POST; any other method, such as PUT, DELETE or a GET with a
    // body, needs its name set here.
    if (request.method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  curl_slist* headers = nullptr;
  bool typed = false;
  for (const HttpHeader& h : request.headers) {
    typed = typed || h.name == "Content-Type";
    headers = curl_slist_append(headers, (h.name + ": " + h.value).c_str());
  }
  // libcurl would call a body without a type a form.
  if (!typed && !request.body.empty())
    headers = curl_slist_append(headers, "Content-Type: application/octet-stream");
  // libcurl uses the list without copying it, so it is freed only after the transfer.
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);

  Received received{&outcome.response, o.maxResponseBytes};
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &received);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &received);

  CURLcode code = curl_easy_perform(easy);
  curl_slist_free_all(headers);
  long status = 0, osErrno = 0, verify = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &osErrno);
  curl_easy_getinfo(easy, CURLINFO_SSL_VERIFYRESULT, &verify);
  // Any complete answer counts as success here, a 404 included. Redirects are not followed, so a
  // 302 reaches the caller as it is.
  if (code == CURLE_OK) {
    outcome.response.status = static_cast<int>(status);
    return outcome;
  }
  // Drops headers and body received before the failure, so no caller takes a partial answer for a
  // whole one.
  outcome.response = HttpResponse();
  auto fail = [&](HttpFailure kind, std::string reason) {
    outcome.failure = kind;
    outcome.reason = std::move(reason);
  };
  switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      fail(HttpFailure::BadUrl, "not an http:// or https:// URL with a host");
      break;
    case CURLE_COULDNT_RESOLVE_HOST:
      fail(HttpFailure::NameNotResolved, "name not resolved");
      break;
    case CURLE_COULDNT_RESOLVE_PROXY:
      fail(HttpFailure::Proxy, "the proxy's name not resolved");
      break;
    case CURLE_COULDNT_CONNECT: {
      // When the connection that failed was the proxy's, say so: the
      // server itself may be fine. libcurl names the address it could not
      // reach in its message ("Failed to connect to HOST port N ...").
      std::string reason = osErrno ? errnoText(osErrno) : "connection refused";
      std::string_view text(error);
      std::size_t at = text.find("connect to "), port = text.find(" port ");
      // "connect to " is 11 characters and " port " is 6. In "Failed to connect to proxy.example
      // port 3128" they are found at 10 and 34, which gives the 13 characters "proxy.example" and
      // then the digits 3128.
      if (at != std::string_view::npos && port != std::string_view::npos && port > at) {
        std::string host(text.substr(at + 11, port - at - 11));
        std::string number;
        for (std::size_t i = port + 6; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
          number += text[i];
        // An address other than the URL's own host and port must be the proxy's. Without a
        // readable port the failure is reported as the server's.
        if (!number.empty() && (host != url.host || std::stoi(number) != url.port)) {
          UrlParts proxy;
          proxy.host = host;
          proxy.port = std::stoi(number);
          fail(HttpFailure::Proxy, "the proxy " + hostAndPort(proxy) + ": " + reason);
          break;
        }
      }
      fail(osErrno == ETIMEDOUT ? HttpFailure::TimedOut : HttpFailure::ConnectionRefused, reason);
      break;
    }
    case CURLE_OPERATION_TIMEDOUT: {
      curl_off_t connected = 0;  // microseconds until connected; 0: never
      curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connected);
      if (connected == 0)
        fail(HttpFailure::TimedOut,
             "no connection within " + std::to_string(o.connectTimeoutSeconds) + " s");
      else
        fail(HttpFailure::Stalled, "no progress for " + std::to_string(o.idleTimeoutSeconds) + " s");
      break;
    }
    case CURLE_PEER_FAILED_VERIFICATION:
      // X509_V_ERR_HOSTNAME_MISMATCH (62), X509_V_ERR_CERT_HAS_EXPIRED (10).
      fail(HttpFailure::TlsNotTrusted, verify == 62   ? "TLS certificate is for another name"
                                       : verify == 10 ? "TLS certificate expired"
                                                      : "TLS certificate not trusted");
      break;
    case CURLE_SSL_CACERT_BADFILE:
      fail(HttpFailure::Other, "cannot read the CA file " + o.caFile);
      break;
    case CURLE_SSL_CONNECT_ERROR:
      fail(HttpFailure::TlsFailed, "TLS handshake failed");
      break;
    case CURLE_PROXY: {
      long proxyCode = 0;
      curl_easy_getinfo(easy, CURLINFO_PROXY_ERROR, &proxyCode);
      long proxyStatus = 0;
      curl_easy_getinfo(easy, CURLINFO_HTTP_CONNECTCODE, &proxyStatus);
      fail(HttpFailure::Proxy, proxyStatus ? "the proxy answered " + std::to_string(proxyStatus)
                                           : std::string("the proxy failed: ") + error);
      break;
    }
    case CURLE_GOT_NOTHING:
      fail(HttpFailure::ConnectionReset, "connection closed without an answer");
      break;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
      fail(HttpFailure::ConnectionReset, osErrno ? errnoText(osErrno) : "connection reset");
      break;
    case CURLE_WEIRD_SERVER_REPLY:
      fail(HttpFailure::Other, "the answer is not HTTP");
      break;
    case CURLE_WRITE_ERROR:
      // onBody's refusal and other write errors share this code; the flag tells them apart.
      if (received.tooLarge) {
        fail(HttpFailure::Other,
             "the answer is larger than " + std::to_string(o.maxResponseBytes) + " bytes");
        break;
      }
      [[fallthrough]];
    default:
      // libcurl's detailed message is preferred; its general text for the code serves when the
      // buffer is empty.
      fail(HttpFailure::Other, *error ? std::string(error) : curl_easy_strerror(code));
      break;
  }
  {
    // A failed proxy tunnel (CONNECT answered with an error) comes as a
    // receive error in older libcurl, with the proxy's status kept.
    long proxyStatus = 0;
    curl_easy_getinfo(easy, CURLINFO_HTTP_CONNECTCODE, &proxyStatus);
    // Runs after the switch to override its choice: a receive error after a 407 becomes "the proxy
    // answered 407". A failure already put down to the proxy keeps its reason.
    if (proxyStatus >= 300 && outcome.failure != HttpFailure::Proxy)
      fail(HttpFailure::Proxy, "the proxy answered " + std::to_string(proxyStatus));
  }
  return outcome;
}

}  // namespace platform
