#pragma once
// The archive's HTTP server: carries the archive's routes (routes.h) over
// HTTP, within its limits on size and time.

#include <cstddef>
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
  int threads = 8;
  // A client that sends nothing for this long is dropped, and an upload
  // body must arrive within bodySeconds.
  int idleSeconds = 5;
  int bodySeconds = 60;
  bool logRequests = false;  // one line per request on stderr
  // The personal answers shown without the token (see RouteOptions).
  results::PersonalFields publicFields = results::kNoPersonalFields;
};

class Server {
 public:
  Server(Store& store, ServerOptions options);
  ~Server();
  // Binds the listening socket; throws std::runtime_error when it cannot.
  void bind();
  int port() const;
  // Serves until stop() (from any thread, or a signal handler's thread).
  void run();
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace archive
