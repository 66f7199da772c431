#include "archive/server.h"

#include <httplib.h>

#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "archive/routes.h"

namespace archive {

struct Server::Impl {
  ServerOptions options;
  RouteTable routes;
  httplib::Server http;
  int listener = -1;

  Impl(Store& store, ServerOptions o)
      : options(std::move(o)),
        routes(archiveRoutes(store, {options.token, options.maxUpload, options.logRequests, options.publicFields})) {
    configure();
  }

  static HttpRequest requestOf(const httplib::Request& req) {
    HttpRequest r;
    r.method = req.method;
    r.path = req.path;
    for (const auto& [key, value] : req.params) r.query.emplace_back(key, value);
    for (const auto& [key, value] : req.headers) r.headers.emplace_back(key, value);
    r.peer = r.client = req.remote_addr;
    return r;
  }

  static void send(const HttpResponse& answer, httplib::Response& res) {
    res.status = answer.status;
    for (const auto& [key, value] : answer.headers) res.set_header(key, value);
    res.set_content(answer.body, answer.contentType.empty() ? "text/plain" : answer.contentType);
  }

  // Finds the route and runs it; a route that takes a body gets it read
  // here, within the size limit and the body's deadline.
  void dispatch(const httplib::Request& req, httplib::Response& res,
                const httplib::ContentReader* reader) {
    HttpRequest request = requestOf(req);
    HttpResponse answer;
    std::string allowed;
    const Route* route = routes.find(request.method, request.path, request.captures, allowed);
    if (!route) {
      if (!allowed.empty()) answer.setHeader("Allow", allowed);
      routes.refuse(request, answer, allowed.empty() ? 404 : 405);
      return send(answer, res);
    }
    if (route->takesBody && reader) {
      if (route->admit && !route->admit(request, answer)) return send(answer, res);
      bool tooLarge = req.get_header_value<uint64_t>("Content-Length") > options.maxUpload;
      bool tooSlow = false;
      auto deadline =
          std::chrono::steady_clock::now() + std::chrono::seconds(options.bodySeconds);
      bool read = !tooLarge && (*reader)([&](const char* data, std::size_t size) {
        if (request.body.size() + size > options.maxUpload) return !(tooLarge = true);
        if (std::chrono::steady_clock::now() > deadline) return !(tooSlow = true);
        request.body.append(data, size);
        return true;
      });
      if (tooLarge || tooSlow || !read) {
        routes.refuse(request, answer, tooLarge ? 413 : tooSlow ? 408 : 400);
        return send(answer, res);
      }
    }
    route->handle(request, answer);
    send(answer, res);
  }

  void configure() {
    http.set_default_headers(httplib::Headers(routes.commonHeaders.begin(),
                                              routes.commonHeaders.end()));
    auto plain = [this](const httplib::Request& req, httplib::Response& res) {
      dispatch(req, res, nullptr);
    };
    auto withBody = [this](const httplib::Request& req, httplib::Response& res,
                           const httplib::ContentReader& reader) { dispatch(req, res, &reader); };
    http.Get(".*", plain);
    http.Delete(".*", plain);
    http.Options(".*", plain);
    http.Post(".*", withBody);
    http.Put(".*", withBody);
    http.Patch(".*", withBody);
    http.set_error_handler([this](const httplib::Request& req, httplib::Response& res) {
      // Only statuses that no handler answered reach here (413, 400, ...).
      if (!res.body.empty()) return;
      HttpResponse answer;
      routes.refuse(requestOf(req), answer, res.status);
      send(answer, res);
    });
    http.set_exception_handler(
        [this](const httplib::Request& req, httplib::Response& res, std::exception_ptr) {
          HttpResponse answer;
          routes.refuse(requestOf(req), answer, 500);
          send(answer, res);
        });
    if (options.logRequests)
      http.set_logger([](const httplib::Request& req, const httplib::Response& res) {
        std::fprintf(stderr, "benchresults: %s %s %d %s\n", req.method.c_str(), req.path.c_str(),
                     res.status, req.remote_addr.c_str());
      });
    // Answers are written in several pieces: without this, each waits for
    // the client's delayed acknowledgement (40 ms on Linux).
    http.set_tcp_nodelay(true);
    http.set_payload_max_length(options.maxUpload);
    http.set_read_timeout(options.idleSeconds, 0);
    http.set_write_timeout(options.idleSeconds * 2, 0);
    http.set_keep_alive_timeout(options.idleSeconds);
    http.set_keep_alive_max_count(100);
    // The library listens with a backlog of 5, too few for a burst of
    // uploads: the listening socket is noted here and its backlog raised
    // once it listens (listen() again only changes the backlog).
    http.set_socket_options([this](int fd) {
      int yes = 1;
      setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
      listener = fd;
    });
    int threads = options.threads;
    http.new_task_queue = [threads] { return new httplib::ThreadPool(std::size_t(threads)); };
  }
};

Server::Server(Store& store, ServerOptions options)
    : impl_(std::make_unique<Impl>(store, std::move(options))) {}
Server::~Server() = default;

void Server::bind() {
  ServerOptions& o = impl_->options;
  if (o.port == 0) {
    o.port = impl_->http.bind_to_any_port(o.host);
    if (o.port < 0) throw std::runtime_error("cannot listen on " + o.host);
  } else if (!impl_->http.bind_to_port(o.host, o.port)) {
    throw std::runtime_error("cannot listen on " + o.host + ":" + std::to_string(o.port));
  }
  if (impl_->listener >= 0) ::listen(impl_->listener, SOMAXCONN);
}

int Server::port() const { return impl_->options.port; }
void Server::run() { impl_->http.listen_after_bind(); }
void Server::stop() { impl_->http.stop(); }

}  // namespace archive
