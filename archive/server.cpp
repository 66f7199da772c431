// SPDX-License-Identifier: MIT
#include "archive/server.h"

#include <microhttpd.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "platform/serving.h"
#include "results/text.h"

namespace archive {

namespace {

using Clock = std::chrono::steady_clock;

// Request heads beyond this are refused (431), whatever the library would
// take.
constexpr std::size_t kMaxHead = 8192;
// The library's memory per connection: the head and a window of the body.
constexpr std::size_t kConnectionMemory = 64 * 1024;
// Descriptors kept free for what is not a connection: the standard three,
// the listening socket, each event thread's own, the database's.
constexpr long kReservedFiles = 64;
constexpr unsigned kListenBacklog = 4096;
// How often the deadlines are checked; a deadline can pass by this much.
constexpr auto kWatchInterval = std::chrono::milliseconds(200);
// Refused connections are counted in one log line at most this often.
constexpr auto kRefusalLogInterval = std::chrono::seconds(10);

const std::string kTimedOut =
    "HTTP/1.1 408 Request Timeout\r\nConnection: close\r\nContent-Type: text/plain\r\n"
    "Content-Length: 26\r\n\r\nthe request took too long\n";

// What a connection waits for. The deadline holds in the first three; a
// connection that misses it is cut.
enum class Phase { Waiting, Head, Body, Answering, Cut };

struct Request;

struct Connection {
  int socket = -1;
  std::string peer;
  std::mutex mutex;  // guards what follows
  Phase phase = Phase::Waiting;
  Clock::time_point deadline;
  Request* request = nullptr;  // the one being received or answered
};

struct Request {
  explicit Request(Connection* c) : connection(c) {}
  Connection* connection;
  HttpRequest http;
  const Route* route = nullptr;
  bool started = false;  // the head is in and the route found
  bool answered = false;
  int status = 0;
  std::optional<HttpResponse> early;  // made from the head, sent once it is read
};

// An IPv4 client of a dual-stack socket as its plain IPv4 address.
std::string plainAddress(std::string address) {
  if (address.compare(0, 7, "::ffff:") == 0 && address.find('.') != std::string::npos)
    address.erase(0, 7);
  return address;
}

// A header as HTTP allows it: a name of token characters, a value without
// control characters but the tab (a NUL or CR in a value could split it
// differently for whoever reads it next).
bool validHeader(const std::string& name, const std::string& value) {
  static const std::string kTokenPunctuation = "!#$%&'*+-.^_`|~";
  if (name.empty()) return false;
  for (unsigned char c : name)
    if (!std::isalnum(c) && kTokenPunctuation.find(char(c)) == std::string::npos) return false;
  for (unsigned char c : value)
    if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
  return true;
}

MHD_Result collect(void* fields, MHD_ValueKind, const char* key, std::size_t keySize,
                   const char* value, std::size_t valueSize) {
  static_cast<HttpFields*>(fields)->emplace_back(std::string(key, keySize),
                                                 value ? std::string(value, valueSize) : "");
  return MHD_YES;
}

}  // namespace

std::string clientAddress(const std::string& peer, const std::string& forwardedFor,
                          const std::string& trustedProxy) {
  if (trustedProxy.empty() || plainAddress(peer) != plainAddress(trustedProxy)) return peer;
  // The proxy appends the address it took the request from: the last one
  // is the only one it vouches for.
  std::size_t comma = forwardedFor.rfind(',');
  std::string last = comma == std::string::npos ? forwardedFor : forwardedFor.substr(comma + 1);
  last.erase(0, last.find_first_not_of(" \t"));
  last.erase(last.find_last_not_of(" \t") + 1);
  bool address = !last.empty() && last.size() <= 45 &&
                 last.find_first_not_of("0123456789abcdefABCDEF.:") == std::string::npos;
  return address ? plainAddress(last) : peer;
}

RouteOptions routeOptions(const ServerOptions& o) {
  RouteOptions r;
  r.token = o.token;
  r.maxUpload = o.maxUpload;
  r.uploadsPerMinute = o.uploadsPerMinute;
  r.logRequests = o.logRequests;
  r.publicFields = o.publicFields;
  return r;
}

struct Server::Impl {
  ServerOptions options;
  RouteTable routes;
  MHD_Daemon* daemon = nullptr;
  int port = 0;
  int capacity = 0;

  // Every open connection, and how many each address holds.
  std::mutex connectionsMutex;
  std::unordered_set<Connection*> connections;
  std::unordered_map<std::string, int> perAddress;
  int total = 0;
  long refusedPerAddress = 0, refusedInAll = 0;

  // stop() and the end of the last request under way after it are
  // signalled under stateMutex; the count itself is kept without a lock,
  // as every request changes it.
  std::mutex stateMutex;
  std::condition_variable stateChanged;
  std::atomic<bool> stopping{false};
  bool finished = false;
  std::atomic<int> underWay{0};  // requests whose head is in, not yet answered
  std::thread watchdog;

  Impl(Store& store, ServerOptions o)
      : options(std::move(o)),
        routes(archiveRoutes(store, routeOptions(options))) {}

  ~Impl() { shutDown(); }

  void shutDown() {
    if (daemon) MHD_stop_daemon(daemon);
    daemon = nullptr;
    {
      std::lock_guard<std::mutex> lock(stateMutex);
      finished = true;
    }
    stateChanged.notify_all();
    if (watchdog.joinable()) watchdog.join();
  }

  // --- connections: counted per address, refused over the limits ---

  static MHD_Result admit(void* cls, const sockaddr* address, socklen_t) {
    Impl& s = *static_cast<Impl*>(cls);
    // A stopping server takes no new connection (the library's own way,
    // quiescing the daemon, races its epoll threads and can abort).
    if (s.stopping) return MHD_NO;
    std::string peer = plainAddress(platform::addressText(address));
    std::lock_guard<std::mutex> lock(s.connectionsMutex);
    if (s.total >= s.capacity) {
      ++s.refusedInAll;
      return MHD_NO;
    }
    auto [held, added] = s.perAddress.try_emplace(peer, 0);
    if (held->second >= s.options.maxPerAddress) {
      ++s.refusedPerAddress;
      return MHD_NO;
    }
    ++held->second;
    ++s.total;
    return MHD_YES;
  }

  static void notify(void* cls, MHD_Connection* connection, void** context,
                     MHD_ConnectionNotificationCode code) {
    Impl& s = *static_cast<Impl*>(cls);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
      auto* c = new Connection;
      c->socket = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD)->connect_fd;
      c->peer = plainAddress(platform::addressText(
          MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS)->client_addr));
      c->deadline = Clock::now() + std::chrono::seconds(s.options.headerSeconds);
      *context = c;
      std::lock_guard<std::mutex> lock(s.connectionsMutex);
      s.connections.insert(c);
      return;
    }
    auto* c = static_cast<Connection*>(*context);
    if (!c) return;
    {
      // The library closes the socket only after this: the watchdog, which
      // cuts under the same lock, never touches a descriptor reused since.
      std::lock_guard<std::mutex> lock(s.connectionsMutex);
      s.connections.erase(c);
      auto held = s.perAddress.find(c->peer);
      if (held != s.perAddress.end() && --held->second <= 0) s.perAddress.erase(held);
      --s.total;
    }
    if (c->request) s.finish(c->request);
    delete c;
    *context = nullptr;
  }

  // --- requests ---

  // The request line is in: the head's deadline starts (on a new
  // connection it started when the connection opened).
  static void* requestLine(void* cls, const char*, MHD_Connection* connection) {
    Impl& s = *static_cast<Impl*>(cls);
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    auto* c = info ? static_cast<Connection*>(info->socket_context) : nullptr;
    if (!c) return nullptr;  // the request is then refused by closing
    auto* r = new Request(c);
    std::lock_guard<std::mutex> lock(c->mutex);
    if (c->request) s.finish(c->request);  // one the library gave up on
    c->request = r;
    if (c->phase == Phase::Waiting) {
      c->phase = Phase::Head;
      c->deadline = std::min(c->deadline, Clock::now() + std::chrono::seconds(s.options.headerSeconds));
    }
    return r;
  }

  static void completed(void* cls, MHD_Connection*, void** context, MHD_RequestTerminationCode) {
    Impl& s = *static_cast<Impl*>(cls);
    auto* r = static_cast<Request*>(*context);
    if (!r) return;
    *context = nullptr;
    Connection* c = r->connection;
    {
      std::lock_guard<std::mutex> lock(c->mutex);
      if (c->request == r) c->request = nullptr;
      // The next request's head may start after an idle time, and must
      // then be in within the head's deadline of its request line.
      if (c->phase != Phase::Cut) {
        c->phase = Phase::Waiting;
        c->deadline = Clock::now() + std::chrono::seconds(s.options.idleSeconds) +
                      std::chrono::seconds(s.options.headerSeconds);
      }
    }
    s.finish(r);
  }

  void log(const std::string& line) const {
    if (options.log) {
      options.log(line);
      return;
    }
    std::string text = "benchresults: " + line + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
  }

  void finish(Request* r) {
    if (options.logRequests && r->answered)
      log(r->http.method + " " + results::displayText(r->http.path, "?") + " " +
          std::to_string(r->status) + " " + r->http.client);
    if (r->started) {
      if (--underWay == 0 && stopping) {
        std::lock_guard<std::mutex> lock(stateMutex);
        stateChanged.notify_all();
      }
    }
    delete r;
  }

  // Leaves the phases with deadlines: false when the watchdog cut the
  // connection first.
  static bool answering(Connection* c) {
    std::lock_guard<std::mutex> lock(c->mutex);
    if (c->phase == Phase::Cut) return false;
    c->phase = Phase::Answering;
    return true;
  }

  MHD_Result send(MHD_Connection* connection, Request& r, HttpResponse& answer) {
    if (!answering(r.connection)) return MHD_NO;
    auto* body = new std::string(std::move(answer.body));
    MHD_Response* response = MHD_create_response_from_buffer_with_free_callback_cls(
        body->size(), body->data(), [](void* text) { delete static_cast<std::string*>(text); },
        body);
    if (!response) {
      delete body;
      return MHD_NO;
    }
    for (const auto& [name, value] : routes.commonHeaders)
      MHD_add_response_header(response, name.c_str(), value.c_str());
    for (const auto& [name, value] : answer.headers)
      MHD_add_response_header(response, name.c_str(), value.c_str());
    if (!answer.contentType.empty())
      MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, answer.contentType.c_str());
    MHD_Result queued = MHD_queue_response(connection, unsigned(answer.status), response);
    MHD_destroy_response(response);
    r.answered = true;
    r.status = answer.status;
    return queued;
  }

  MHD_Result refuse(MHD_Connection* connection, Request& r, int status) {
    HttpResponse answer;
    routes.refuse(r.http, answer, status);
    return send(connection, r, answer);
  }

  // The head is in: the request as the routes see it, and its route. The
  // library keeps a connection open only when the answer comes after the
  // request was read whole, so an answer is given here (before the body)
  // only to refuse a body, and the connection then closes.
  MHD_Result begin(MHD_Connection* connection, Request& r, const char* url, const char* method) {
    ++underWay;
    r.started = true;
    HttpRequest& h = r.http;
    h.method = method;
    h.path = url;
    MHD_get_connection_values_n(connection, MHD_GET_ARGUMENT_KIND, collect, &h.query);
    MHD_get_connection_values_n(connection, MHD_HEADER_KIND, collect, &h.headers);
    h.peer = r.connection->peer;
    h.client = clientAddress(h.peer, h.header("X-Forwarded-For"), options.trustedProxy);

    const MHD_ConnectionInfo* head =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_REQUEST_HEADER_SIZE);
    if (head && head->header_size > kMaxHead) return refuse(connection, r, 431);
    for (const auto& [name, value] : h.headers)
      if (!validHeader(name, value)) return refuse(connection, r, 400);
    // Two lengths that differ leave the body's end in doubt: refused
    // rather than guessed (a proxy in front might guess otherwise).
    std::string length;
    for (const auto& [name, value] : h.headers)
      if (strcasecmp(name.c_str(), "Content-Length") == 0) {
        if (!length.empty() && value != length) return refuse(connection, r, 400);
        length = value;
      }
    bool body = std::strtoull(length.c_str(), nullptr, 10) > 0 ||
                !h.header("Transfer-Encoding").empty();

    std::string allowed;
    r.route = routes.find(h.method, h.path, h.captures, allowed);
    if (!r.route || !r.route->takesBody) {
      if (!r.route) {
        r.early.emplace();
        if (!allowed.empty()) r.early->setHeader("Allow", allowed);
        routes.refuse(h, *r.early, allowed.empty() ? 404 : 405);
      }
      // A body that no route reads is not waited for.
      if (body) return r.early ? send(connection, r, *r.early) : refuse(connection, r, 400);
      return headIn(r.connection, Phase::Answering) ? MHD_YES : MHD_NO;
    }
    HttpResponse answer;
    if (r.route->admit && !r.route->admit(h, answer)) return send(connection, r, answer);
    if (std::strtoull(length.c_str(), nullptr, 10) > options.maxUpload)
      return refuse(connection, r, 413);
    return headIn(r.connection, Phase::Body) ? MHD_YES : MHD_NO;
  }

  // The head is in: the body's deadline starts, or none holds while the
  // answer is made. False when the watchdog cut the connection first.
  bool headIn(Connection* c, Phase next) {
    std::lock_guard<std::mutex> lock(c->mutex);
    if (c->phase == Phase::Cut) return false;
    c->phase = next;
    c->deadline = Clock::now() + std::chrono::seconds(options.bodySeconds);
    return true;
  }

  MHD_Result run(MHD_Connection* connection, Request& r) {
    if (r.early) return send(connection, r, *r.early);
    HttpResponse answer;
    try {
      r.route->handle(r.http, answer);
    } catch (const std::exception& e) {
      log(e.what());
      answer = HttpResponse();
      routes.refuse(r.http, answer, 500);
    }
    return send(connection, r, answer);
  }

  static MHD_Result access(void* cls, MHD_Connection* connection, const char* url,
                           const char* method, const char*, const char* data, std::size_t* size,
                           void** context) {
    Impl& s = *static_cast<Impl*>(cls);
    auto* r = static_cast<Request*>(*context);
    if (!r) return MHD_NO;
    if (!r->started) return s.begin(connection, *r, url, method);
    if (r->answered) {  // a refused body is not read
      *size = 0;
      return MHD_YES;
    }
    if (*size > 0) {
      std::size_t piece = *size;
      *size = 0;
      if (r->http.body.size() + piece > s.options.maxUpload) return s.refuse(connection, *r, 413);
      r->http.body.append(data, piece);
      return MHD_YES;
    }
    return s.run(connection, *r);
  }

  // --- deadlines and the log of refusals ---

  void watch() {
    Clock::time_point lastRefusalLog = Clock::now() - kRefusalLogInterval;
    std::unique_lock<std::mutex> state(stateMutex);
    while (!stateChanged.wait_for(state, kWatchInterval, [&] { return finished; })) {
      state.unlock();
      Clock::time_point now = Clock::now();
      long perAddressRefused = 0, inAllRefused = 0;
      {
        std::lock_guard<std::mutex> lock(connectionsMutex);
        for (Connection* c : connections) {
          std::lock_guard<std::mutex> one(c->mutex);
          bool timed = c->phase == Phase::Waiting || c->phase == Phase::Head ||
                       c->phase == Phase::Body;
          if (timed && now >= c->deadline) {
            c->phase = Phase::Cut;
            platform::cutConnection(c->socket, kTimedOut);
          }
        }
        if (now - lastRefusalLog >= kRefusalLogInterval) {
          std::swap(perAddressRefused, refusedPerAddress);
          std::swap(inAllRefused, refusedInAll);
        }
      }
      if (perAddressRefused + inAllRefused > 0) {
        lastRefusalLog = now;
        log("connections refused: " + std::to_string(perAddressRefused) + " over " +
            std::to_string(options.maxPerAddress) + " from one address, " +
            std::to_string(inAllRefused) + " over " + std::to_string(capacity) + " in all");
      }
      state.lock();
    }
  }
};

Server::Server(Store& store, ServerOptions options)
    : impl_(std::make_unique<Impl>(store, std::move(options))) {}
Server::~Server() = default;

void Server::bind() {
  Impl& s = *impl_;
  const ServerOptions& o = s.options;
  platform::ListenAddress address;
  std::string reason;
  if (!platform::listenAddress(o.host, o.port, address, reason))
    throw std::runtime_error("cannot listen on " + o.host + " (" + reason + ")");
  long files = platform::raiseOpenFileLimit();
  s.capacity = files < 0 ? o.maxConnections
                         : int(std::max(1L, std::min<long>(o.maxConnections, files - kReservedFiles)));
  unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_ITC;
  if (address.ipv6) flags |= address.anyAddress ? MHD_USE_DUAL_STACK : MHD_USE_IPv6;
  // The library's own limit only backs ours up (it splits it among the
  // threads, where ours is for the server as a whole).
  unsigned backstop = unsigned(files < 0 ? o.maxConnections : std::max(1L, files - kReservedFiles));
  MHD_OptionItem settings[] = {
      {MHD_OPTION_SOCK_ADDR, 0, address.bytes.data()},
      {MHD_OPTION_CONNECTION_TIMEOUT, o.idleSeconds, nullptr},
      {MHD_OPTION_CONNECTION_LIMIT, backstop, nullptr},
      {MHD_OPTION_CONNECTION_MEMORY_LIMIT, intptr_t(kConnectionMemory), nullptr},
      {MHD_OPTION_LISTEN_BACKLOG_SIZE, kListenBacklog, nullptr},
      {MHD_OPTION_STRICT_FOR_CLIENT, 1, nullptr},
      {MHD_OPTION_NOTIFY_CONNECTION, intptr_t(&Impl::notify), &s},
      {MHD_OPTION_NOTIFY_COMPLETED, intptr_t(&Impl::completed), &s},
      {MHD_OPTION_URI_LOG_CALLBACK, intptr_t(&Impl::requestLine), &s},
      {o.threads > 1 ? MHD_OPTION_THREAD_POOL_SIZE : MHD_OPTION_END, o.threads, nullptr},
      {MHD_OPTION_END, 0, nullptr},
  };
  s.daemon = MHD_start_daemon(flags, std::uint16_t(o.port), &Impl::admit, &s, &Impl::access, &s,
                              MHD_OPTION_ARRAY, settings, MHD_OPTION_END);
  if (!s.daemon)
    throw std::runtime_error("cannot listen on " + o.host + ":" + std::to_string(o.port));
  s.port = MHD_get_daemon_info(s.daemon, MHD_DAEMON_INFO_BIND_PORT)->port;
  s.watchdog = std::thread([&s] { s.watch(); });
}

int Server::port() const { return impl_->port; }
int Server::capacity() const { return impl_->capacity; }
int Server::requestsUnderWay() const { return impl_->underWay; }

void Server::run() {
  Impl& s = *impl_;
  std::unique_lock<std::mutex> lock(s.stateMutex);
  s.stateChanged.wait(lock, [&] { return s.stopping.load(); });
  // No new connections (admit() refuses them now); what is under way is
  // answered (the deadlines still hold, so this ends), then every
  // connection is closed.
  s.stateChanged.wait_for(lock, std::chrono::seconds(s.options.headerSeconds + s.options.bodySeconds),
                          [&] { return s.underWay == 0; });
  lock.unlock();
  s.shutDown();
}

void Server::stop() {
  {
    std::lock_guard<std::mutex> lock(impl_->stateMutex);
    impl_->stopping = true;
  }
  impl_->stateChanged.notify_all();
}

}  // namespace archive
