// SPDX-License-Identifier: MIT
#include "tests/archive/loopback_http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "tests/support/run_program.h"

namespace archivetest {

namespace {

// Nothing in these tests waits longer than this for a peer.
constexpr int kPeerSeconds = 30;

// The port in the address stays 0, so the kernel picks a free one and getsockname reads it back
// into `port`. Tests running side by side therefore need no agreed port numbers. The caller owns
// the returned descriptor.
int listenOnLoopback(int& port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 64) != 0)
    throw std::runtime_error(std::string("loopback listen: ") + std::strerror(errno));
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  port = ntohs(a.sin_port);
  return fd;
}

// Waits until fd can be read, the stop flag is set or the peer has been
// silent for kPeerSeconds.
bool readable(int fd, const std::atomic<bool>& stopping) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kPeerSeconds);
  while (!stopping && std::chrono::steady_clock::now() < until) {
    // Waiting in slices of 50 ms lets a set stop flag be noticed soon, instead of after the full
    // time limit.
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) > 0) return true;
  }
  return false;
}

int connectTo(const std::string& host, int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  // Loopback only: the tests never reach beyond this machine.
  if (inet_pton(AF_INET, host.c_str(), &a.sin_addr) != 1 || (ntohl(a.sin_addr.s_addr) >> 24) != 127)
    return -1;
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// send may take only part of the bytes, so the loop goes on from `sent`. MSG_NOSIGNAL makes a peer
// that has gone away an error return here instead of a SIGPIPE that would end the test program.
bool sendAll(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// One side of a connection: plain or TLS.
struct Peer {
  // Borrowed, like `ssl`: Peer has no destructor, and the serve function that made it frees both.
  int fd;
  SSL* ssl = nullptr;
  const std::atomic<bool>& stopping;
  long read(char* buffer, int size) {
    // Bytes that OpenSSL has already decrypted no longer make the socket readable, so polling
    // first could wait for data that is already here. A stop or a silent peer gives -1, which
    // callers treat like a closed connection.
    if (!(ssl && SSL_pending(ssl) > 0) && !readable(fd, stopping)) return -1;
    return ssl ? SSL_read(ssl, buffer, size) : ::recv(fd, buffer, static_cast<std::size_t>(size), 0);
  }
  bool write(const std::string& bytes) {
    if (!ssl) return sendAll(fd, bytes);
    // An empty string counts as written without a call, because SSL_write with a length of 0 does
    // not report success with a positive result.
    return bytes.empty() || SSL_write(ssl, bytes.data(), static_cast<int>(bytes.size())) > 0;
  }
};

// Reads until the buffer holds a whole head ("\r\n\r\n"); its length with
// the blank line, or 0 when the peer went away first.
std::size_t readHead(Peer& peer, std::string& buffer) {
  char chunk[16384];
  for (;;) {
    // The search comes before the read because the buffer may already hold the next request. It
    // starts from the beginning each time, so a blank line split between two reads is still found.
    std::size_t end = buffer.find("\r\n\r\n");
    if (end != std::string::npos) return end + 4;
    // A peer that sends more than 1 MiB (1 << 20 bytes) without a blank line is given up, which
    // bounds the buffer.
    if (buffer.size() > (1 << 20)) return 0;
    long n = peer.read(chunk, sizeof chunk);
    if (n <= 0) return 0;
    buffer.append(chunk, static_cast<std::size_t>(n));
  }
}

const char* reasonOf(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 413: return "Payload Too Large";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

// Copies bytes both ways without interpreting them, so it carries TLS as well as plain HTTP. It
// returns when either side closes or fails, on a stop, or when the time counted from entry is
// over. Both descriptors stay open for the caller to close.
void relay(int a, int b, const std::atomic<bool>& stopping) {
  char chunk[16384];
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kPeerSeconds);
  while (!stopping && std::chrono::steady_clock::now() < until) {
    pollfd p[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
    if (poll(p, 2, 50) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      // poll reports POLLHUP and POLLERR without being asked. Letting them through makes recv
      // return 0 or -1, which ends the relay; skipping them would spin the loop.
      if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = recv(p[i].fd, chunk, sizeof chunk, 0);
      if (n <= 0 || !sendAll(p[1 - i].fd, std::string(chunk, static_cast<std::size_t>(n)))) return;
    }
  }
}

}  // namespace

// Names match without regard to case, as HTTP requires, and the first match wins. A missing header
// and an empty one both give "".
std::string HttpExchange::header(const std::string& name) const {
  for (const auto& [n, v] : headers) {
    if (n.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < n.size() && same; ++i)
      same = std::tolower(static_cast<unsigned char>(n[i])) ==
             std::tolower(static_cast<unsigned char>(name[i]));
    if (same) return v;
  }
  return "";
}

// The paths in `files` are set before any step runs, so they name usable files only when this
// returns true.
bool makeTlsFiles(const std::string& dir, TlsFiles& files) {
  const std::string openssl = "/usr/bin/openssl";
  if (access(openssl.c_str(), X_OK) != 0) return false;
  files.authority = dir + "/ca.pem";
  files.certificate = dir + "/server.pem";
  files.key = dir + "/server.key";
  // The temporary stream closes at the end of this statement, so the text is on file before
  // openssl reads it. Clients connect by address, hence the IP entry in subjectAltName.
  std::ofstream(dir + "/server.ext") << "subjectAltName=IP:127.0.0.1\n"
                                        "basicConstraints=CA:FALSE\n"
                                        "extendedKeyUsage=serverAuth\n";
  // The order matters: the first step makes the authority and its key, the second the server's key
  // and request, and the third signs that request with the authority. -nodes leaves the keys
  // unencrypted, so nothing asks for a passphrase.
  const std::vector<std::vector<std::string>> steps = {
      {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
       "-keyout", dir + "/ca.key", "-out", files.authority, "-days", "2", "-subj",
       "/CN=Archive test authority", "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
       "keyUsage=critical,keyCertSign,cRLSign"},
      {"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
       files.key, "-out", dir + "/server.csr", "-subj", "/CN=127.0.0.1"},
      {"x509", "-req", "-in", dir + "/server.csr", "-CA", files.authority, "-CAkey",
       dir + "/ca.key", "-CAcreateserial", "-out", files.certificate, "-days", "2", "-extfile",
       dir + "/server.ext"},
  };
  for (const auto& args : steps) {
    testsupport::RunOptions run;
    run.args = args;
    run.hostProgram = true;
    run.stdinMode = testsupport::StdinMode::DevNull;
    run.workDir = dir;
    run.timeoutSeconds = 60;
    testsupport::RunResult r = testsupport::runProgram(openssl, run);
    if (r.exitCode != 0) {
      std::fprintf(stderr, "openssl %s: %s\n", args[0].c_str(), r.err.c_str());
      return false;
    }
  }
  return true;
}

// One thread accepts, and each connection gets a thread of its own running `serve`, which takes
// over the descriptor and must close it. `port_` is set before the acceptor starts, so it can be
// used once start returns.
void LoopbackListener::start(std::function<void(int)> serve) {
  listener_ = listenOnLoopback(port_);
  acceptor_ = std::thread([this, serve] {
    while (!stopping_) {
      pollfd p{listener_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      int one = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      std::lock_guard<std::mutex> lock(mutex_);
      threads_.emplace_back(serve, fd);
    }
  });
}

// The acceptor is joined first; after that nothing adds to `threads_`, and the loop can walk it
// without the lock. A second call finds `listener_` at -1 and returns.
void LoopbackListener::stop() {
  if (listener_ < 0) return;
  stopping_ = true;
  acceptor_.join();
  for (std::thread& t : threads_) t.join();
  close(listener_);
  listener_ = -1;
}

ScriptedServer::ScriptedServer(Script script, const TlsFiles& tls) : script_(std::move(script)) {
  if (!tls.certificate.empty()) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx || SSL_CTX_use_certificate_chain_file(ctx, tls.certificate.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, tls.key.c_str(), SSL_FILETYPE_PEM) != 1)
      throw std::runtime_error("the test server's certificate cannot be used");
    tls_ = ctx;
  }
  // Started last, because a connection may call serve at once, and that needs `script_` and
  // `tls_`.
  start([this](int fd) { serve(fd); });
}

ScriptedServer::~ScriptedServer() {
  // The connection threads use `tls_` and `script_`, so they must have ended before the context is
  // freed and the members go.
  stop();
  if (tls_) SSL_CTX_free(static_cast<SSL_CTX*>(tls_));
}

std::vector<HttpExchange> ScriptedServer::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

// Answers the requests of one connection in turn: read a head, parse it, read the body, record the
// exchange, ask the script, send its reply. The loop ends when the peer goes away, a body stays
// short, a write fails or the script asks for a reset.
void ScriptedServer::serve(int fd) {
  ++connections_;
  Peer peer{fd, nullptr, stopping_};
  if (tls_) {
    peer.ssl = SSL_new(static_cast<SSL_CTX*>(tls_));
    SSL_set_fd(peer.ssl, fd);
    // A client that does not trust the certificate ends the handshake.
    if (!readable(fd, stopping_) || SSL_accept(peer.ssl) != 1) {
      SSL_free(peer.ssl);
      close(fd);
      return;
    }
  }
  std::string buffer;
  bool reset = false;
  for (;;) {
    std::size_t headLength = readHead(peer, buffer);
    if (headLength == 0) break;
    HttpExchange exchange;
    std::string head = buffer.substr(0, headLength - 4);
    buffer.erase(0, headLength);
    std::size_t lineEnd = head.find("\r\n");
    std::string requestLine = head.substr(0, lineEnd);
    // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the method is the first 3 characters and
    // the target the 2 from position 4.
    std::size_t sp1 = requestLine.find(' '), sp2 = requestLine.rfind(' ');
    exchange.method = requestLine.substr(0, sp1);
    exchange.target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    // `at` stands on the line end before a header, hence the + 2. The head was cut before its
    // blank line, so the last header has no line end and `next` becomes npos, which ends the loop.
    for (std::size_t at = lineEnd; at != std::string::npos && at < head.size();) {
      std::size_t next = head.find("\r\n", at + 2);
      std::string line = head.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
      at = next;
      std::size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      std::size_t value = line.find_first_not_of(' ', colon + 1);
      exchange.headers.emplace_back(line.substr(0, colon),
                                    value == std::string::npos ? "" : line.substr(value));
    }
    std::size_t length = 0;
    if (!exchange.header("Content-Length").empty())
      length = std::stoul(exchange.header("Content-Length"));
    // Such a client holds its body back until it gets this interim answer; it is not needed when
    // the body has already arrived.
    if (buffer.size() < length && exchange.header("Expect") == "100-continue")
      peer.write("HTTP/1.1 100 Continue\r\n\r\n");
    char chunk[16384];
    while (buffer.size() < length) {
      long n = peer.read(chunk, sizeof chunk);
      if (n <= 0) break;
      buffer.append(chunk, static_cast<std::size_t>(n));
    }
    if (buffer.size() < length) break;
    exchange.body = buffer.substr(0, length);
    // What remains in the buffer belongs to the next request on this connection.
    buffer.erase(0, length);
    int number;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(exchange);
      // Taken under the same lock as the push, so the number is unique across connections; the
      // first request is 1. The script runs after the lock is released, and may run on several
      // connections at once.
      number = static_cast<int>(requests_.size());
    }
    ScriptedReply reply = script_(exchange, number);
    if (reply.reset) {
      reset = true;
      break;
    }
    std::string answer = "HTTP/1.1 " + std::to_string(reply.status) + " " +
                         reasonOf(reply.status) + "\r\nContent-Length: " +
                         std::to_string(reply.body.size()) + "\r\n";
    for (const auto& [name, value] : reply.headers) answer += name + ": " + value + "\r\n";
    answer += "\r\n" + reply.body;
    if (!peer.write(answer)) break;
  }
  if (reset) {
    // SO_LINGER of 0: close sends a reset, not an orderly end.
    linger l{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  } else if (peer.ssl) {
    // Tells the client that the TLS stream ended on purpose; a reset skips it.
    SSL_shutdown(peer.ssl);
  }
  if (peer.ssl) SSL_free(peer.ssl);
  close(fd);
}

ForwardingProxy::ForwardingProxy() { start([this](int fd) { serve(fd); }); }

ForwardingProxy::~ForwardingProxy() { stop(); }

// Only the first head is read, to choose the server; after that relay passes everything on unread.
// An unreadable head, a target without a port or a server that cannot be reached is answered with
// 502.
void ForwardingProxy::serve(int fd) {
  Peer peer{fd, nullptr, stopping_};
  std::string buffer;
  std::size_t headLength = readHead(peer, buffer);
  std::string line = buffer.substr(0, buffer.find("\r\n"));
  std::size_t sp1 = line.find(' '), sp2 = line.rfind(' ');
  std::string method = line.substr(0, sp1), target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  std::string hostPort, path;
  if (method == "CONNECT") {
    hostPort = target;
  } else if (target.compare(0, 7, "http://") == 0) {
    std::size_t slash = target.find('/', 7);
    hostPort = target.substr(7, slash == std::string::npos ? std::string::npos : slash - 7);
    path = slash == std::string::npos ? "/" : target.substr(slash);
  } else if (!target.empty() && target.front() == '/') {
    // Wine's WinHTTP sends a proxy the path alone, not the whole URL: the
    // Host header names the server then.
    std::string head = buffer.substr(0, headLength);
    for (std::size_t at = head.find("\r\n"); at != std::string::npos; at = head.find("\r\n", at + 2)) {
      std::string l = head.substr(at + 2, head.find("\r\n", at + 2) - at - 2);
      if (l.size() > 5 && strncasecmp(l.c_str(), "host:", 5) == 0)
        hostPort = l.substr(l.find_first_not_of(' ', 5));
    }
    path = target;
  }
  std::size_t colon = hostPort.rfind(':');
  int upstream = headLength == 0 || colon == std::string::npos
                     ? -1
                     : connectTo(hostPort.substr(0, colon), std::atoi(hostPort.c_str() + colon + 1));
  if (upstream < 0) {
    sendAll(fd, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    close(fd);
    return;
  }
  if (method == "CONNECT") {
    ++tunnels_;
    sendAll(fd, "HTTP/1.1 200 Connection established\r\n\r\n");
    // The client may have sent tunnel bytes right behind its CONNECT head; they were read with it
    // and would otherwise be lost.
    sendAll(upstream, buffer.substr(headLength));
  } else {
    ++forwarded_;
    // Only the target is rewritten, to the path alone. `line.substr(sp2)` starts with the space
    // before the version, and the buffer from `line.size()` on brings the headers and any body
    // read so far.
    sendAll(upstream, method + " " + path + line.substr(sp2) + buffer.substr(line.size()));
  }
  relay(fd, upstream, stopping_);
  close(upstream);
  close(fd);
}

// Listening first makes the kernel name a port that was free; once it is closed nothing listens
// there, so a connection is refused at once.
int refusedPort() {
  int port = 0;
  int fd = listenOnLoopback(port);
  close(fd);
  return port;
}

}  // namespace archivetest
