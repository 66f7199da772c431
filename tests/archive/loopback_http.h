// SPDX-License-Identifier: MIT
#pragma once
// A scripted HTTP/1.1 server and a forwarding proxy on loopback, for the
// tests of the upload client: the server answers each request as the test
// says (any status and headers, a reset connection), over plain TCP or TLS,
// and counts connections and requests; the proxy serves CONNECT tunnels and
// absolute-URL requests to loopback addresses only. Both stop when they go
// out of scope; every wait is bounded.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace archivetest {

struct HttpExchange {
  std::string method, target;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string header(const std::string& name) const;  // "" when absent
};

struct ScriptedReply {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  bool reset = false;  // read the request, then reset the connection
};

// A server certificate (signed by a test authority) and its key, as PEM
// files; made with the openssl command.
struct TlsFiles {
  std::string authority;  // the CA certificate a client is told to trust
  std::string certificate, key;
};
// Makes a CA and a certificate for 127.0.0.1 signed by it in dir; false
// when openssl is not there.
bool makeTlsFiles(const std::string& dir, TlsFiles& files);

// A listening socket on 127.0.0.1 and a thread per accepted connection,
// all joined by stop(), which each owner's destructor calls first.
class LoopbackListener {
 public:
  int port() const { return port_; }

 protected:
  void start(std::function<void(int)> serve);
  void stop();
  std::atomic<bool> stopping_{false};

 private:
  int listener_ = -1, port_ = 0;
  std::mutex mutex_;
  std::vector<std::thread> threads_;
  std::thread acceptor_;
};

class ScriptedServer : public LoopbackListener {
 public:
  using Script = std::function<ScriptedReply(const HttpExchange&, int requestNumber)>;
  // TLS when tls.certificate is set.
  explicit ScriptedServer(Script script, const TlsFiles& tls = {});
  ~ScriptedServer();
  int connections() const { return connections_; }
  std::vector<HttpExchange> requests() const;

 private:
  void serve(int fd);
  Script script_;
  void* tls_ = nullptr;  // SSL_CTX
  std::atomic<int> connections_{0};
  mutable std::mutex mutex_;
  std::vector<HttpExchange> requests_;
};

class ForwardingProxy : public LoopbackListener {
 public:
  ForwardingProxy();
  ~ForwardingProxy();
  int tunnels() const { return tunnels_; }      // CONNECT requests served
  int forwarded() const { return forwarded_; }  // other requests served

 private:
  void serve(int fd);
  std::atomic<int> tunnels_{0}, forwarded_{0};
};

// A loopback port on which nothing listens: connections are refused.
int refusedPort();

}  // namespace archivetest
