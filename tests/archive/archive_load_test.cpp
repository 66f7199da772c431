// SPDX-License-Identifier: MIT
// The archive's server under idle, slow and hostile clients: many idle
// keep-alive connections, heads that trickle in, too many connections from
// one address, uploads in a loop, pipelined requests and malformed ones.
// Other clients are other loopback addresses (127.0.0.2 upwards).

#include "tests/archive/archive_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <regex>

#include "archive/commands.h"
#include "archive/rate_limit.h"
#include "platform/serving.h"

namespace archivetest {
namespace {

using Clock = std::chrono::steady_clock;

std::string loopback(int n) { return "127.0." + std::to_string(n / 256) + "." + std::to_string(n % 256); }

// One raw connection to the server, from a chosen loopback address.
class Connection {
 public:
  Connection(int port, const std::string& from = "127.0.0.1") {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from.c_str(), &local.sin_addr);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(std::uint16_t(port));
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
                 connect(fd_, reinterpret_cast<sockaddr*>(&server), sizeof server) == 0;
  }
  ~Connection() {
    if (fd_ >= 0) close(fd_);
  }
  Connection(const Connection&) = delete;
  bool connected() const { return connected_; }

  bool send(const std::string& bytes) {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
  }

  // The next answer (head and Content-Length body): its status, or 0 when
  // the server closed the connection first, or -1 when nothing came
  // within seconds.
  int answer(double seconds = 30, std::string* whole = nullptr) {
    auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      std::size_t end = buffer_.find("\r\n\r\n");
      if (end != std::string::npos) {
        std::smatch m;
        std::string head = buffer_.substr(0, end);
        std::size_t length = 0;
        if (std::regex_search(head, m, std::regex("\r\nContent-Length: *([0-9]+)", std::regex::icase)))
          length = std::stoul(m[1]);
        if (buffer_.size() >= end + 4 + length) {
          if (whole) *whole = buffer_.substr(0, end + 4 + length);
          buffer_.erase(0, end + 4 + length);
          return std::atoi(head.c_str() + head.find(' ') + 1);
        }
      }
      int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
      pollfd p{fd_, POLLIN, 0};
      if (left <= 0 || poll(&p, 1, left) <= 0) return -1;
      char chunk[65536];
      ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) return 0;
      buffer_.append(chunk, std::size_t(n));
    }
  }

  // True when the server has closed the connection (whatever it sent
  // before) within seconds.
  bool closedWithin(double seconds) {
    auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
      pollfd p{fd_, POLLIN, 0};
      if (left <= 0 || poll(&p, 1, left) <= 0) return false;
      char chunk[4096];
      ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) return true;
      buffer_.append(chunk, std::size_t(n));
    }
  }
  const std::string& received() const { return buffer_; }

 private:
  int fd_ = -1;
  bool connected_ = false;
  std::string buffer_;
};

const std::string kGet = "GET /api/records?limit=1 HTTP/1.1\r\nHost: archive\r\n\r\n";

std::string uploadRequest(const std::string& body, const std::string& extraHeaders = "") {
  return "POST /api/records?file=Dhry.txt HTTP/1.1\r\nHost: archive\r\nContent-Type: text/plain\r\n" +
         extraHeaders + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Each test's connections and the server's in one process: the soft limit
// of open files must allow them.
bool enoughFiles(long needed) { return platform::raiseOpenFileLimit() >= needed; }

class ArchiveLoad : public ArchiveTest {};
class ArchiveAbuse : public ArchiveTest {};

TEST_P(ArchiveLoad, AThousandIdleKeepAliveConnectionsDelayNoOtherRequest) {
  constexpr int kIdle = 1000;
  if (!enoughFiles(2 * kIdle + 200)) GTEST_SKIP() << "too few open files allowed here";
  archive::ServerOptions options;
  options.idleSeconds = 120;  // longer than the test: no connection is closed for idling
  serve(options);
  ASSERT_EQ(upload(fixtures::kDhry, "Dhry.txt").first, 200);
  // Each makes one request and then stays open, idle: 63 from each of
  // addresses 127.0.0.2 upwards (the limit per address is 64).
  std::vector<std::unique_ptr<Connection>> idle;
  for (int k = 0; k < kIdle; ++k) {
    idle.push_back(std::make_unique<Connection>(server_->port(), loopback(2 + k / 63)));
    ASSERT_TRUE(idle.back()->connected()) << k;
    ASSERT_TRUE(idle.back()->send(kGet));
  }
  for (auto& c : idle) ASSERT_EQ(c->answer(), 200);
  // A waiting request would run into the client's read timeout (30 s), far
  // below the server's idle time.
  for (int k = 0; k < 100; ++k) {
    auto [status, answer] = get(k % 2 ? "/api/records?limit=1" : "/api/records?program=dhry");
    ASSERT_EQ(status, 200) << "request " << k;
    ASSERT_EQ(answer["records"].size(), 1u);
  }
  // And every idle connection is still open and served.
  for (auto& c : idle) ASSERT_TRUE(c->send(kGet));
  for (auto& c : idle) EXPECT_EQ(c->answer(), 200);
}

TEST_P(ArchiveLoad, SixtyUploadsAMinutePerAddressThenTooManyRequests) {
  archive::ServerOptions options;
  options.uploadsPerMinute = 60;
  serve(options);
  std::string body = fixtures::kDhry;
  for (int k = 0; k < 60; ++k) {
    Connection c(server_->port(), "127.0.0.2");
    ASSERT_TRUE(c.send(uploadRequest(body)));
    ASSERT_EQ(c.answer(), 200) << "upload " << k;
  }
  std::string refused;
  Connection again(server_->port(), "127.0.0.2");
  ASSERT_TRUE(again.send(uploadRequest(body)));
  ASSERT_EQ(again.answer(30, &refused), 429);
  std::smatch wait;
  ASSERT_TRUE(std::regex_search(refused, wait, std::regex("\r\nRetry-After: ([0-9]+)\r\n"))) << refused;
  EXPECT_GE(std::stoi(wait[1]), 1);
  EXPECT_LE(std::stoi(wait[1]), 60);
  // Reading is not limited; another address still uploads, and a header
  // that claims another client changes nothing without a trusted proxy.
  Connection reader(server_->port(), "127.0.0.2");
  ASSERT_TRUE(reader.send(kGet));
  EXPECT_EQ(reader.answer(), 200);
  Connection forged(server_->port(), "127.0.0.2");
  ASSERT_TRUE(forged.send(uploadRequest(body, "X-Forwarded-For: 127.0.0.9\r\n")));
  EXPECT_EQ(forged.answer(), 429);
  Connection other(server_->port(), "127.0.0.3");
  ASSERT_TRUE(other.send(uploadRequest(body)));
  EXPECT_EQ(other.answer(), 200);
  EXPECT_EQ(store_->count(), 1);
}

TEST(ArchiveClientAddress, XForwardedForCountsOnlyFromTheTrustedProxy) {
  const struct {
    const char* peer;
    const char* forwarded;
    const char* trusted;
    const char* client;
  } cases[] = {
      {"10.0.0.5", "192.0.2.7", "", "10.0.0.5"},  // no proxy is trusted
      {"10.0.0.5", "192.0.2.7", "10.0.0.9", "10.0.0.5"},
      {"10.0.0.9", "192.0.2.7", "10.0.0.9", "192.0.2.7"},
      // Only the entry the proxy added: the ones before it are the client's word.
      {"10.0.0.9", "198.51.100.1, 192.0.2.7", "10.0.0.9", "192.0.2.7"},
      {"10.0.0.9", " 2001:db8::1 ", "10.0.0.9", "2001:db8::1"},
      {"::ffff:127.0.0.1", "192.0.2.7", "127.0.0.1", "192.0.2.7"},
      {"10.0.0.9", "", "10.0.0.9", "10.0.0.9"},
      {"10.0.0.9", "<script>", "10.0.0.9", "10.0.0.9"},  // not an address
      {"10.0.0.9", "192.0.2.7, unknown", "10.0.0.9", "10.0.0.9"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(archive::clientAddress(c.peer, c.forwarded, c.trusted), c.client)
        << c.peer << " / " << c.forwarded << " / " << c.trusted;
}

TEST(ArchiveRateLimit, TheOptionTakesNPerMinuteOrZero) {
  const std::pair<const char*, int> cases[] = {
      {"60/min", 60}, {"0", 0},      {"0/min", 0},     {"999999/min", 999999},
      {"5", -1},      {"", -1},      {"/min", -1},     {"-1/min", -1},
      {"5/minute", -1}, {"1000000/min", -1}, {" 5/min", -1}, {"5/min ", -1},
  };
  for (const auto& [text, rate] : cases) EXPECT_EQ(archive::uploadsPerMinute(text), rate) << text;
}

TEST(ArchiveRateLimit, CountsOverASlidingMinutePerAddress) {
  archive::RateLimit limit(3);
  auto t = archive::RateLimit::Clock::time_point() + std::chrono::hours(1);
  using std::chrono::milliseconds;
  const struct {
    int atMs;
    const char* address;
    int wait;  // what take() answers
  } steps[] = {
      {0, "a", 0},      {10000, "a", 0},  {20000, "a", 0},
      {30000, "a", 30},  // the first leaves the window at 60 s
      {30000, "b", 0},   // another address has its own
      {59500, "a", 1},  {60000, "a", 0},  {60001, "a", 10},
      {200000, "a", 0},
  };
  for (const auto& s : steps)
    EXPECT_EQ(limit.take(s.address, t + milliseconds(s.atMs)), s.wait) << s.atMs << " " << s.address;
  archive::RateLimit none(0);
  for (int k = 0; k < 1000; ++k) ASSERT_EQ(none.take("a", t), 0);
}

TEST_P(ArchiveAbuse, SlowHeadsAreCutAtTheirDeadlineAndStopNobodyElse) {
  constexpr int kSlow = 200;
  if (!enoughFiles(2 * kSlow + 200)) GTEST_SKIP() << "too few open files allowed here";
  archive::ServerOptions options;
  options.headerSeconds = 3;
  serve(options);
  std::vector<std::unique_ptr<Connection>> slow;
  for (int k = 0; k < kSlow; ++k) {
    slow.push_back(std::make_unique<Connection>(server_->port(), loopback(2 + k)));
    ASSERT_TRUE(slow.back()->connected());
  }
  // One byte every 2 s each, from a thread of their own, until cut off.
  std::atomic<bool> done{false};
  std::thread trickle([&] {
    const std::string head = kGet;
    for (std::size_t at = 0; !done && at < head.size(); ++at) {
      for (auto& c : slow) c->send(head.substr(at, 1));
      for (int w = 0; w < 20 && !done; ++w) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  for (int k = 0; k < 50; ++k) ASSERT_EQ(get("/api/records?limit=1").first, 200) << k;
  // Each is closed after the head's deadline (with 408, or at once); none
  // was answered otherwise.
  for (auto& c : slow) {
    EXPECT_TRUE(c->closedWithin(options.headerSeconds + 10));
    const std::string& said = c->received();
    EXPECT_TRUE(said.empty() || said.compare(0, 13, "HTTP/1.1 408 ") == 0) << said.substr(0, 40);
  }
  done = true;
  trickle.join();
  EXPECT_EQ(get("/api/records?limit=1").first, 200);
}

// The server's log lines, as a test reads them.
class Log {
 public:
  std::function<void(const std::string&)> sink() {
    return [this](const std::string& line) {
      std::lock_guard<std::mutex> lock(mutex_);
      lines_.push_back(line);
    };
  }
  std::vector<std::string> lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

TEST_P(ArchiveAbuse, ConnectionsOverTheLimitsAreRefusedAtOnceAndCounted) {
  archive::ServerOptions options;
  options.maxPerAddress = 64;
  options.maxConnections = 100;
  Log log;
  options.log = log.sink();
  serve(options);
  auto open = [&](const std::string& from, int count) {
    std::vector<std::unique_ptr<Connection>> held;
    for (int k = 0; k < count; ++k) {
      held.push_back(std::make_unique<Connection>(server_->port(), from));
      EXPECT_TRUE(held.back()->send(kGet));
      EXPECT_EQ(held.back()->answer(), 200) << from << " " << k;
    }
    return held;
  };
  auto refused = [&](const std::string& from) {
    Connection c(server_->port(), from);
    c.send(kGet);
    return c.answer(10) == 0;  // closed without an answer
  };
  auto first = open("127.0.0.2", 64);
  EXPECT_TRUE(refused("127.0.0.2"));  // the 65th from one address
  auto second = open("127.0.0.3", 36);
  EXPECT_TRUE(refused("127.0.0.4"));  // the 101st in all
  // A place freed is taken again (once the server has seen the close:
  // until then a try is refused, and counted).
  first.pop_back();
  second.pop_back();
  auto deadline = Clock::now() + std::chrono::seconds(10);
  bool served = false;
  int refusedTries = 0;
  while (!served && Clock::now() < deadline) {
    Connection c(server_->port(), "127.0.0.2");
    c.send(kGet);
    served = c.answer(10) == 200;
    refusedTries += served ? 0 : 1;
  }
  EXPECT_TRUE(served);
  // Every refusal is counted in the log, which says so at most every
  // 10 s.
  static const std::regex kRefused(
      "connections refused: ([0-9]+) over 64 from one address, ([0-9]+) over 100 in all");
  int perAddress = 0, inAll = 0;
  for (auto until = Clock::now() + std::chrono::seconds(30);
       (perAddress < 1 || inAll < 1 || perAddress + inAll < 2 + refusedTries) &&
       Clock::now() < until;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    perAddress = inAll = 0;
    for (const std::string& line : log.lines()) {
      std::smatch m;
      if (!std::regex_match(line, m, kRefused)) continue;
      perAddress += std::stoi(m[1]);
      inAll += std::stoi(m[2]);
    }
  }
  EXPECT_GE(perAddress, 1);
  EXPECT_GE(inAll, 1);
  EXPECT_EQ(perAddress + inAll, 2 + refusedTries);
}

TEST_P(ArchiveAbuse, AStoppedServerAnswersTheRequestsUnderWayThenCloses) {
  archive::ServerOptions options;
  options.host = "127.0.0.1";
  options.port = 0;
  archive::Server server(*store_, options);
  server.bind();
  std::thread running([&] { server.run(); });
  // An upload whose head is in and whose body is not yet whole when the
  // server is told to stop.
  std::string request = uploadRequest(fixtures::kDhry);
  Connection c(server.port());
  ASSERT_TRUE(c.send(request.substr(0, request.size() - 10)));
  for (auto until = Clock::now() + std::chrono::seconds(30);
       server.requestsUnderWay() == 0 && Clock::now() < until;)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(server.requestsUnderWay(), 1);
  server.stop();
  ASSERT_TRUE(c.send(request.substr(request.size() - 10)));
  EXPECT_EQ(c.answer(), 200);
  running.join();
  EXPECT_EQ(store_->count(), 1);
  // Nothing more is taken.
  Connection late(server.port());
  EXPECT_FALSE(late.connected() && late.send(kGet) && late.answer(10) > 0);
}

TEST_P(ArchiveAbuse, PipelinedRequestsAreAllAnsweredInOrder) {
  serve();
  ASSERT_EQ(upload(fixtures::kDhry, "Dhry.txt").first, 200);
  const std::pair<std::string, int> requests[] = {
      {"/api/records?limit=1", 200}, {"/style.css", 200}, {"/nothing", 404},
      {"/api/records/999", 404},     {"/", 200},
  };
  std::string all;
  for (const auto& [path, status] : requests) all += "GET " + path + " HTTP/1.1\r\nHost: archive\r\n\r\n";
  Connection c(server_->port());
  ASSERT_TRUE(c.send(all));
  std::string answer;
  for (const auto& [path, status] : requests) {
    ASSERT_EQ(c.answer(30, &answer), status) << path;
    bool css = answer.find("Content-Type: text/css") != std::string::npos;
    EXPECT_EQ(css, path == "/style.css") << path;
  }
  // And the connection stays open for more.
  ASSERT_TRUE(c.send(kGet));
  EXPECT_EQ(c.answer(), 200);
}

TEST_P(ArchiveAbuse, MalformedRequestsGetA4xxOrAClose) {
  archive::ServerOptions options;
  options.maxUpload = 64 * 1024;
  options.idleSeconds = 1;  // a request cut short is dropped soon
  options.bodySeconds = 2;
  serve(options);
  const std::string post = "POST /api/records HTTP/1.1\r\nHost: archive\r\n";
  const std::string chunked = post + "Transfer-Encoding: chunked\r\n\r\n";
  const std::string cases[] = {
      "GARBAGE\r\n\r\n",
      "GET / HTTP/9.9\r\nHost: archive\r\n\r\n",
      "GET /\x01 HTTP/1.1\r\nHost: archive\r\n\r\n",
      "GET / HTTP/1.1\r\nHost: archive\r\nX-A: \x01\x7f\r\n\r\n",
      "GET / HTTP/1.1\r\nHost: archive\r\nNo colon here\r\n\r\n",
      "GET / HTTP/1.1\r\nHost: archive\r\nBad Name: x\r\n\r\n",
      "GET / HTTP/1.1\r\n\r\n",  // HTTP/1.1 without Host
      post + "Content-Length: 5\r\nContent-Length: 6\r\n\r\nhello!",
      post + "Content-Length: 5, 6\r\n\r\nhello!",
      post + "Content-Length: -1\r\n\r\n",
      post + "Content-Length: 99999999999999999999999\r\n\r\n",
      post + "Content-Length: 10\r\n\r\nshort",
      post + "Content-Length: 70000\r\n\r\n" + std::string(70000, 'x'),
      post + "Transfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
      post + "Transfer-Encoding: gzip\r\n\r\nhello",
      chunked + "zz\r\nhello\r\n0\r\n\r\n",
      chunked + "-5\r\nhello\r\n0\r\n\r\n",
      chunked + "ffffffffffffffffffff\r\nhello\r\n0\r\n\r\n",
      chunked + "5\r\nhello, and more than five\r\n0\r\n\r\n",
      chunked + "11170\r\n" + std::string(70000, 'x') + "\r\n0\r\n\r\n",
      "GET / HTTP/1.1\r\nHost: archive\r\nX-Big: " + std::string(9000, 'a') + "\r\n\r\n",
      "GET / HTTP/1.1\r\nHost: archive\r\n" + [] {
        std::string many;
        for (int k = 0; k < 200; ++k) many += "X-Header-" + std::to_string(k) + ": " + std::string(50, 'b') + "\r\n";
        return many;
      }() + "\r\n",
      "GET /" + std::string(70000, 'a') + " HTTP/1.1\r\nHost: archive\r\n\r\n",
  };
  for (const std::string& request : cases) {
    Connection c(server_->port());
    ASSERT_TRUE(c.connected());
    c.send(request);
    int status = c.answer(10);
    std::string shown = request.substr(0, 60);
    for (char& ch : shown)
      if (static_cast<unsigned char>(ch) < 32) ch = '.';
    // A version it does not speak gets the answer HTTP has for that.
    bool version = request.find("HTTP/9.9") != std::string::npos;
    EXPECT_TRUE(status == 0 || (status >= 400 && status < 500) || (version && status == 505))
        << status << " for " << shown;
  }
  EXPECT_EQ(store_->count(), 0);
  EXPECT_EQ(get("/api/records").first, 200);
}

TEST(ArchiveServeCommand, RaisesItsOpenFileLimitAndSaysHowManyConnectionsItHolds) {
  // Started with the usual soft limit of 1,024 files, it raises it to the
  // hard one, and holds what --max-connections asks when that allows.
  rlimit files{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
  if (files.rlim_max < 1024) GTEST_SKIP() << "a hard limit below 1,024 open files";
  long hard = files.rlim_max == RLIM_INFINITY ? 1L << 20 : long(files.rlim_max);
  long expected = std::min(4096L, hard - 64);
  std::string dir = testsupport::makeTempDir("archive-files-");
  testsupport::RunOptions run;
  run.hostProgram = true;
  // The program through the build's launcher (a cross build's emulator).
  run.args = {"-c",
              "ulimit -Sn 1024 && db=$1 && shift && exec \"$@\" serve --db \"$db\" "
              "--listen 127.0.0.1:0 2>&1",
              "sh", dir + "/results.sqlite"};
  for (const std::string& word : testsupport::buildLauncher().prefix) run.args.push_back(word);
  run.args.push_back(BENCHRESULTS_PATH);
  run.signalWhenOutputContains = "; uploads";
  run.killSignal = SIGTERM;
  run.timeoutSeconds = 60;
  testsupport::RunResult r = testsupport::runProgram("/bin/sh", run);
  EXPECT_EQ(r.exitCode, 0) << r.out;  // SIGTERM stops it cleanly
  EXPECT_NE(r.out.find("; up to " + std::to_string(expected) + " connections on "),
            std::string::npos)
      << r.out;
  testsupport::removeTree(dir);
}

INSTANTIATE_TEST_SUITE_P(ArchiveStores, ArchiveLoad,
                         ::testing::ValuesIn(kStores), backendName);
INSTANTIATE_TEST_SUITE_P(ArchiveStores, ArchiveAbuse, ::testing::Values(Backend::Sqlite),
                         backendName);

}  // namespace
}  // namespace archivetest
