// SPDX-License-Identifier: MIT
// `benchresults upload` against loopback servers that answer as each case
// says: what it prints and returns for every failure, when it retries, and
// that it goes through proxies and TLS. The Windows stage runs the same
// cases with benchresults.exe (WinHTTP) under Wine.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/archive/archive_fixture.h"
#include "tests/archive/loopback_http.h"
#include "tests/benchresults/fixtures.h"
#include "tests/support/run_program.h"

namespace archivetest {
namespace {

// The Windows programs under Wine, which take no --cacert (WinHTTP trusts
// the Windows certificate store alone).
bool windowsPrograms() {
  const char* suffix = std::getenv("TEST_PROGRAM_SUFFIX");
  return suffix && std::string(suffix) == ".exe";
}

const char* const kStored = R"({"accepted":[1],"duplicates":[],"rejected":[]})";

ScriptedReply answer(int status, std::vector<std::pair<std::string, std::string>> headers = {},
                     std::string body = kStored) {
  ScriptedReply r;
  r.status = status;
  r.headers = std::move(headers);
  r.body = std::move(body);
  return r;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// WinHTTP under Wine reports a reset connection either as such or as an
// answer that is not HTTP, which the Windows side words as both; the cases
// expect the plain words.
std::string plainReset(std::string err) {
  return replaceAll(std::move(err), "connection reset or no HTTP answer", "connection reset");
}

class ArchiveUpload : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::makeTempDir("upload-test-");
    std::ofstream(dir_ + "/Whets.txt", std::ios::binary) << fixtures::kWhetcal;
    std::ofstream(dir_ + "/Dhry.txt", std::ios::binary) << fixtures::kDhry;
    std::ofstream(dir_ + "/token") << "secret\n";
  }
  void TearDown() override { testsupport::removeTree(dir_); }

  // Runs upload (or another command) with no proxy but those given, its
  // delete keys kept in the test's folder.
  testsupport::RunResult upload(const std::vector<std::string>& args,
                                const std::vector<std::string>& env = {},
                                const char* command = "upload", const std::string& stdoutPath = "") {
    testsupport::RunOptions run;
    run.args = {command};
    run.stdoutPath = stdoutPath;
    run.args.insert(run.args.end(), args.begin(), args.end());
    run.workDir = dir_;
    run.stdinMode = testsupport::StdinMode::DevNull;
    run.timeoutSeconds = 120;
    // Windows names are one variable in either case: a name the case sets
    // is not also blanked in the other case.
    for (std::string name : {"http_proxy", "https_proxy", "all_proxy", "no_proxy"}) {
      bool given = false;
      for (const std::string& e : env) given = given || e.compare(0, name.size() + 1, name + "=") == 0;
      if (given) continue;
      run.extraEnv.push_back(name + "=");
      for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      run.extraEnv.push_back(name + "=");
    }
    run.extraEnv.push_back("XDG_STATE_HOME=" + dir_ + "/state");
    run.extraEnv.push_back("LOCALAPPDATA=" + dir_ + "/state");
    run.extraEnv.insert(run.extraEnv.end(), env.begin(), env.end());
    return testsupport::runProgram(BENCHRESULTS_PATH, run);
  }

  std::string dir_;
};

struct FailureCase {
  const char* name;
  ScriptedServer::Script script;  // no server at all when empty
  std::vector<std::string> options;  // before the URL
  std::vector<std::string> files;    // after it
  int status;
  std::string out, err;  // {H} stands for 127.0.0.1:port
  int requests;          // as the server saw them
  double atLeastSeconds = 0;
};

TEST_F(ArchiveUpload, EachFailureSaysWhereAndWhyAndOnlyPassingOnesAreRetried) {
  const std::string stored = "Whets.txt: 1 accepted, 0 already present, 0 rejected\n";
  const FailureCase cases[] = {
      {"nothing listens, --no-retry",
       nullptr,
       {"--no-retry"},
       {"Whets.txt", "Dhry.txt"},
       1,
       "",
       "benchresults: cannot connect to {H}: connection refused (not retried: --no-retry)\n"
       "benchresults: not sent: Whets.txt Dhry.txt\n",
       0},
      {"nothing listens: tried again after 1, 2 and 4 s",
       nullptr,
       {},
       {"Whets.txt", "Dhry.txt"},
       1,
       "",
       "benchresults: Whets.txt: {H}: connection refused; trying again in 1 s (1 of 3)\n"
       "benchresults: Whets.txt: {H}: connection refused; trying again in 2 s (2 of 3)\n"
       "benchresults: Whets.txt: {H}: connection refused; trying again in 4 s (3 of 3)\n"
       "benchresults: cannot connect to {H}: connection refused, retried 3 times over 7 s\n"
       "benchresults: not sent: Whets.txt Dhry.txt\n",
       0,
       7.0},
      {"no token",
       [](const HttpExchange&, int) { return answer(401, {{"WWW-Authenticate", "Bearer"}}, "{}"); },
       {},
       {"Whets.txt", "Dhry.txt"},
       1,
       "",
       "benchresults: the server at {H} answered 401: a token is needed (--token-file)\n"
       "benchresults: not sent: Whets.txt Dhry.txt\n",
       1},
      {"a wrong token (401)",
       [](const HttpExchange&, int) { return answer(401, {}, "{}"); },
       {"--token-file", "token"},
       {"Whets.txt", "Dhry.txt"},
       1,
       "",
       "benchresults: the server at {H} answered 401: the token was refused\n"
       "benchresults: not sent: Whets.txt Dhry.txt\n",
       1},
      {"a wrong token (403)",
       [](const HttpExchange&, int) { return answer(403, {}, R"({"error":"no"})"); },
       {"--token-file", "token"},
       {"Whets.txt", "Dhry.txt"},
       1,
       "",
       "benchresults: the server at {H} answered 403: the token was refused\n"
       "benchresults: not sent: Whets.txt Dhry.txt\n",
       1},
      {"429 twice, then stored (Retry-After: 1)",
       [](const HttpExchange&, int n) {
         return n <= 2 ? answer(429, {{"Retry-After", "1"}}, "{}") : answer(200);
       },
       {},
       {"Whets.txt", "Dhry.txt"},
       0,
       stored + replaceAll(stored, "Whets", "Dhry"),
       "benchresults: Whets.txt: the server at {H} answered 429; trying again in 1 s (1 of 3)\n"
       "benchresults: Whets.txt: the server at {H} answered 429; trying again in 1 s (2 of 3)\n",
       4,
       2.0},
      {"429 with a Retry-After date that has passed",
       [](const HttpExchange&, int n) {
         return n == 1 ? answer(429, {{"Retry-After", "Wed, 21 Oct 2015 07:28:00 GMT"}}, "{}")
                       : answer(200);
       },
       {},
       {"Whets.txt"},
       0,
       stored,
       "benchresults: Whets.txt: the server at {H} answered 429; trying again in 0 s (1 of 3)\n",
       2},
      {"429, --no-retry",
       [](const HttpExchange&, int) { return answer(429, {{"Retry-After", "1"}}, "{}"); },
       {"--no-retry"},
       {"Whets.txt", "Dhry.txt"},
       1,
       "",
       "benchresults: the server at {H} answered 429: too many uploads (not retried: --no-retry)\n"
       "benchresults: not sent: Whets.txt Dhry.txt\n",
       1},
      {"503 every time",
       [](const HttpExchange&, int) {
         return answer(503, {{"Retry-After", "0"}}, R"({"error":"the database is not available"})");
       },
       {},
       {"Whets.txt", "Dhry.txt"},
       1,
       "",
       "benchresults: Whets.txt: the server at {H} answered 503; trying again in 0 s (1 of 3)\n"
       "benchresults: Whets.txt: the server at {H} answered 503; trying again in 0 s (2 of 3)\n"
       "benchresults: Whets.txt: the server at {H} answered 503; trying again in 0 s (3 of 3)\n"
       "benchresults: the server at {H} answered 503: the database is not available, retried 3 "
       "times over 0 s\n"
       "benchresults: not sent: Whets.txt Dhry.txt\n",
       4},
      {"reset twice, then stored",
       [](const HttpExchange&, int n) {
         ScriptedReply r = answer(200);
         r.reset = n <= 2;
         return r;
       },
       {},
       {"Whets.txt"},
       0,
       stored,
       "benchresults: Whets.txt: {H}: connection reset; trying again in 1 s (1 of 3)\n"
       "benchresults: Whets.txt: {H}: connection reset; trying again in 2 s (2 of 3)\n",
       3,
       3.0},
      {"a too large file is that file's failure alone",
       [](const HttpExchange& e, int) {
         return e.target.find("Whets") != std::string::npos
                    ? answer(413, {}, R"({"error":"the upload is larger than 1024 bytes"})")
                    : answer(200);
       },
       {},
       {"Whets.txt", "Dhry.txt"},
       1,
       replaceAll(stored, "Whets", "Dhry"),
       "benchresults: Whets.txt: the server at {H} answered 413: the upload is larger than 1024 "
       "bytes\n",
       2},
      {"something else answers at that address",
       [](const HttpExchange&, int) { return answer(200, {}, "<html>It works!</html>"); },
       {},
       {"Whets.txt"},
       1,
       "",
       "benchresults: Whets.txt: the answer from {H} is not an archive's (is the URL right?)\n",
       1},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<ScriptedServer> server;
    int port = refusedPort();
    if (c.script) {
      server = std::make_unique<ScriptedServer>(c.script);
      port = server->port();
    }
    std::vector<std::string> args = c.options;
    args.push_back("http://127.0.0.1:" + std::to_string(port));
    args.insert(args.end(), c.files.begin(), c.files.end());
    auto start = std::chrono::steady_clock::now();
    testsupport::RunResult r = upload(args);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::string where = "127.0.0.1:" + std::to_string(port);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitCode, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(plainReset(r.err), replaceAll(c.err, "{H}", where));
    EXPECT_GE(seconds, c.atLeastSeconds);
    if (server) {
      std::vector<HttpExchange> seen = server->requests();
      EXPECT_EQ(static_cast<int>(seen.size()), c.requests);
      for (const HttpExchange& e : seen) {
        EXPECT_EQ(e.method, "POST");
        EXPECT_EQ(e.header("Authorization"), c.options.size() > 1 && c.options[0] == "--token-file"
                                                 ? "Bearer secret"
                                                 : "");
      }
    }
  }
}

TEST_F(ArchiveUpload, AnUnknownNameAndABadUrlAreSaidSo) {
  // A name with an empty label is refused by the resolver itself, so no
  // query leaves this machine.
  testsupport::RunResult r = upload({"http://no..such.name:8080", "Whets.txt"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err,
            "benchresults: cannot connect to no..such.name:8080: name not resolved\n"
            "benchresults: not sent: Whets.txt\n");
  for (const char* url : {"ftp://127.0.0.1/", "http://", "http://user:password@127.0.0.1:1/",
                          "127.0.0.1:8080", "http://127.0.0.1:99999/"}) {
    r = upload({url, "Whets.txt"});
    EXPECT_EQ(r.exitCode, 2) << url;
    EXPECT_EQ(r.err, std::string("benchresults: the URL must start with http:// or https:// and "
                                 "name a host: ") +
                         url + "\n");
  }
}

TEST_F(ArchiveUpload, StoresIntoAnArchiveServerOfThisMachine) {
  Database db(Backend::Sqlite);
  std::unique_ptr<archive::Store> store = archive::openStore(db.location());
  RunningServer server(*store);
  std::string url = "http://127.0.0.1:" + std::to_string(server.port());
  testsupport::RunResult r = upload({url, "Whets.txt", "Dhry.txt"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // Each upload's id and delete key, shown once and kept for retract.
  std::regex shown(
      "Whets.txt: 1 accepted, 0 already present, 0 rejected\n"
      "Whets.txt: upload ([0-9]+), delete key ([A-Z2-7]{26}) \\(kept in (.*)\\)\n"
      "Dhry.txt: 1 accepted, 0 already present, 0 rejected\n"
      "Dhry.txt: upload ([0-9]+), delete key [A-Z2-7]{26} \\(kept in .*\\)\n");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(r.out, m, shown)) << r.out;
  std::string whets = m[1], key = m[2], kept = m[3], dhry = m[4];
  if (!windowsPrograms()) {
    EXPECT_EQ(kept, dir_ + "/state/benchresults/uploads");
    struct stat file {}, folder {};
    ASSERT_EQ(stat(kept.c_str(), &file), 0);
    ASSERT_EQ(stat((dir_ + "/state/benchresults").c_str(), &folder), 0);
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    std::ifstream in(kept);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line.compare(0, url.size() + whets.size() + key.size() + 3,
                           url + "\t" + whets + "\t" + key + "\t"),
              0)
        << line;
  }
  r = upload({url, "Dhry.txt"});
  EXPECT_EQ(r.out, "Dhry.txt: 0 accepted, 1 already present, 0 rejected\n");
  EXPECT_EQ(store->count(), 2);

  // Taken back with the key that was kept; then it cannot come back.
  struct Retraction {
    std::vector<std::string> args;
    int status;
    std::string out, err;
  };
  const Retraction retractions[] = {
      {{url, dhry, "--key", std::string(26, 'A')},
       1,
       "",
       "benchresults: upload " + dhry + ": the server at {H} answered 403: that is not the "
       "upload's delete key\n"},
      {{url, "77"}, 1, "", "benchresults: no delete key for upload 77 to " + url + " in "},
      {{url, whets}, 0, "upload " + whets + ": 1 record taken back\n", ""},
      {{url, whets},
       1,
       "",
       "benchresults: upload " + whets + ": the server at {H} answered 404: no upload has that "
       "id (it may have been taken back already)\n"},
  };
  std::string host = "127.0.0.1:" + std::to_string(server.port());
  for (const Retraction& c : retractions) {
    testsupport::RunResult t = upload(c.args, {}, "retract");
    EXPECT_EQ(t.exitCode, c.status) << c.args[1];
    EXPECT_EQ(t.out, c.out) << c.args[1];
    std::string err = replaceAll(c.err, "{H}", host);
    EXPECT_EQ(t.err.compare(0, err.size(), err), 0) << t.err;
  }
  EXPECT_EQ(store->count(), 1);
  r = upload({url, "Whets.txt"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "Whets.txt: 0 accepted, 0 already present, 1 taken back before, 0 rejected\n");
  EXPECT_EQ(store->count(), 1);

  // A summary (and with it a key) that cannot be written is a failure.
  if (!windowsPrograms()) {
    std::ofstream(dir_ + "/More.txt", std::ios::binary) << whetcalOf("Another");
    r = upload({url, "More.txt"}, {}, "upload", "/dev/full");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "benchresults: cannot write the summary: No space left on device\n");
  }
}

TEST_F(ArchiveUpload, TheFilesOfOneUploadShareOneConnection) {
  ScriptedServer server([](const HttpExchange&, int) { return answer(200); });
  testsupport::RunResult r =
      upload({"http://127.0.0.1:" + std::to_string(server.port()) + "/archive/", "Whets.txt",
              "Dhry.txt"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(server.connections(), 1);
  std::vector<HttpExchange> seen = server.requests();
  ASSERT_EQ(seen.size(), 2u);
  // The URL's path is kept in front of the API's (a server behind a
  // reverse proxy), and the body is the file's bytes.
  EXPECT_EQ(seen[0].target, "/archive/api/records?file=Whets.txt");
  EXPECT_EQ(seen[1].target, "/archive/api/records?file=Dhry.txt");
  EXPECT_EQ(seen[0].body, fixtures::kWhetcal);
  EXPECT_EQ(seen[0].header("Content-Type"), "text/plain");
}

TEST_F(ArchiveUpload, HttpsIsTrustedThroughCacertOnly) {
  TlsFiles tls;
  if (!makeTlsFiles(dir_, tls)) GTEST_SKIP() << "openssl could not make a test certificate";
  ScriptedServer server([](const HttpExchange&, int) { return answer(200); }, tls);
  std::string url = "https://127.0.0.1:" + std::to_string(server.port());
  std::string where = "127.0.0.1:" + std::to_string(server.port());

  testsupport::RunResult r = upload({url, "Whets.txt"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "benchresults: cannot connect to " + where + ": TLS certificate not trusted " +
                       (windowsPrograms() ? "(add its authority to the system's certificate store)"
                                          : "(use --cacert)") +
                       "\nbenchresults: not sent: Whets.txt\n");
  // Neither the records nor the token went there.
  for (const HttpExchange& e : server.requests()) EXPECT_NE(e.method, "POST");

  r = upload({"--cacert", tls.authority, url, "Whets.txt"});
  if (windowsPrograms()) {
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "benchresults: --cacert is not taken here: add the authority to the system's "
                     "certificate store (certutil -user -addstore Root " + tls.authority + ")\n");
    return;
  }
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "Whets.txt: 1 accepted, 0 already present, 0 rejected\n");

  // Another authority is no authority for it.
  TlsFiles other;
  ASSERT_EQ(mkdir((dir_ + "/other").c_str(), 0700), 0);
  ASSERT_TRUE(makeTlsFiles(dir_ + "/other", other));
  r = upload({"--cacert", other.authority, url, "Whets.txt"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "benchresults: cannot connect to " + where +
                       ": TLS certificate not trusted (use --cacert)\n"
                       "benchresults: not sent: Whets.txt\n");
  r = upload({"--cacert", dir_ + "/missing.pem", url, "Whets.txt"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "benchresults: cannot read the CA file " + dir_ +
                       "/missing.pem: No such file or directory\n");
}

TEST_F(ArchiveUpload, GoesThroughTheProxyThatTheEnvironmentNames) {
  TlsFiles tls;
  bool https = !windowsPrograms() && makeTlsFiles(dir_, tls);
  ScriptedServer plain([](const HttpExchange&, int) { return answer(200); });
  std::unique_ptr<ScriptedServer> secure;
  if (https)
    secure = std::make_unique<ScriptedServer>(
        [](const HttpExchange&, int) { return answer(200); }, tls);
  std::string plainUrl = "http://127.0.0.1:" + std::to_string(plain.port());
  struct Case {
    std::string name;
    bool https;
    std::vector<std::string> env;
    bool throughProxy;
  };
  std::vector<Case> cases = {
      {"http_proxy", false, {"http_proxy=http://127.0.0.1:{P}"}, true},
      {"no_proxy names the server", false,
       {"http_proxy=http://127.0.0.1:{P}", "no_proxy=localhost,127.0.0.1"}, false},
  };
  if (https) cases.push_back({"https_proxy (a CONNECT tunnel)", true, {"https_proxy=http://127.0.0.1:{P}"}, true});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ForwardingProxy proxy;
    std::vector<std::string> env;
    for (const std::string& e : c.env) env.push_back(replaceAll(e, "{P}", std::to_string(proxy.port())));
    std::vector<std::string> args = {plainUrl, "Whets.txt"};
    if (c.https)
      args = {"--cacert", tls.authority, "https://127.0.0.1:" + std::to_string(secure->port()),
              "Whets.txt"};
    testsupport::RunResult r = upload(args, env);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Whets.txt: 1 accepted, 0 already present, 0 rejected\n");
    EXPECT_EQ(proxy.tunnels() + proxy.forwarded(), c.throughProxy ? 1 : 0);
    EXPECT_EQ(proxy.tunnels(), c.https ? 1 : 0);
  }

  // A proxy that is not there is named as the one that refused.
  int nowhere = refusedPort();
  testsupport::RunResult r =
      upload({"--no-retry", plainUrl, "Whets.txt"},
             {"http_proxy=http://127.0.0.1:" + std::to_string(nowhere)});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "benchresults: cannot connect to 127.0.0.1:" + std::to_string(plain.port()) +
                       ": the proxy 127.0.0.1:" + std::to_string(nowhere) +
                       ": connection refused\nbenchresults: not sent: Whets.txt\n");
}

}  // namespace
}  // namespace archivetest
