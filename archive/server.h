// SPDX-License-Identifier: MIT
#pragma once
// The archive's HTTP server: carries the archive's routes (routes.h) over
// HTTP on a few event threads, each serving many connections, within its
// limits on size, time and connections. An idle or slow client costs a
// file descriptor, never a thread.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "archive/routes.h"
#include "archive/store.h"

namespace archive {

struct ServerOptions {
  std::string host = "127.0.0.1";
  int port = 8080;    // 0: any free port (see Server::port)
  std::string token;  // empty: uploads from loopback only
  std::size_t maxUpload = 4 << 20;
  int threads = 8;  // event threads
  // Deadlines: a keep-alive connection that sends nothing for idleSeconds
  // is closed; a request's head must be complete headerSeconds after the
  // connection opened (or, on a kept-alive connection, after its request
  // line came), its body bodySeconds after its head (else 408).
  int idleSeconds = 5;
  int headerSeconds = 10;
  int bodySeconds = 60;
  // Connections over these limits are refused at once (and counted in the
  // log).
  int maxConnections = 4096;
  int maxPerAddress = 64;
  int uploadsPerMinute = 0;  // per client address; 0: no limit
  // The proxy whose X-Forwarded-For names the client; empty: none is
  // believed.
  std::string trustedProxy;
  bool logRequests = false;  // one line per request on stderr
  // Where the server's lines go (each without "benchresults: " and line
  // end); empty: stderr.
  std::function<void(const std::string&)> log;
  // The personal answers shown without the token (see RouteOptions).
  results::PersonalFields publicFields = results::kNoPersonalFields;
};

class Server {
 public:
  Server(Store& store, ServerOptions options);
  ~Server();
  // Binds the listening socket and starts taking connections; throws
  // std::runtime_error when it cannot.
  void bind();
  int port() const;
  // How many connections it can hold at once: maxConnections, or fewer
  // when the system lets it open fewer files.
  int capacity() const;
  // Requests whose head is in and that are not answered yet.
  int requestsUnderWay() const;
  // Serves until stop() (from any thread), then answers the requests
  // already under way before it returns.
  void run();
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The client a request is from: the connection's peer, or, when the peer
// is the trusted proxy, the last address its X-Forwarded-For names.
std::string clientAddress(const std::string& peer, const std::string& forwardedFor,
                          const std::string& trustedProxy);

}  // namespace archive
