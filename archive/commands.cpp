#include "archive/commands.h"

#include <httplib.h>
#include <signal.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "archive/pages.h"
#include "archive/server.h"
#include "archive/store.h"
#include "platform/serving.h"
#include "results/text.h"

namespace archive {

using results::complain;

namespace {

bool readFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  text = buffer.str();
  return !in.bad();
}

// The first line of a token file, without its line end and blanks.
bool readToken(const std::string& path, std::string& token) {
  std::string text;
  if (!readFile(path, text)) {
    complain("cannot read the token file " + path + ": " + std::strerror(errno));
    return false;
  }
  token = text.substr(0, text.find('\n'));
  while (!token.empty() && std::isspace(static_cast<unsigned char>(token.back()))) token.pop_back();
  while (!token.empty() && std::isspace(static_cast<unsigned char>(token.front())))
    token.erase(0, 1);
  if (token.empty()) {
    complain("the token file " + path + " holds no token");
    return false;
  }
  return true;
}

}  // namespace

int copyArchive(const CopySettings& s) {
  try {
    std::unique_ptr<Store> from = openStore(s.from), to = openStore(s.to);
    // The records taken back stay taken back in the copy.
    std::vector<Tombstone> tombstones = from->tombstones();
    to->addTombstones(tombstones);
    Query page;
    page.sort = results::SortKey::File;  // upload order
    page.limit = 5000;
    long long copied = 0, present = 0;
    for (;; page.offset += page.limit) {
      std::vector<StoredRecord> rows = from->select(page);
      if (rows.empty()) break;
      std::vector<NewRecord> batch;
      for (StoredRecord& r : rows) {
        NewRecord n;
        n.file = r.record.file;
        n.raw = std::move(r.raw);
        n.hash = std::move(r.hash);
        n.source = std::move(r.source);
        n.uploaded = std::move(r.uploaded);
        n.consistent = r.consistent;
        n.record = std::move(r.record);
        batch.push_back(std::move(n));
      }
      for (const Stored& stored : to->add(batch)) ++(stored.added ? copied : present);
    }
    std::string line = std::to_string(copied) + " records copied, " + std::to_string(present) +
                       " already present, " + std::to_string(tombstones.size()) +
                       " retracted records' tombstones\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    return 0;
  } catch (const StoreError& e) {
    complain(e.what());
    return 1;
  }
}

int ServeSettings::defaultThreads() {
  return int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
}

int serve(const ServeSettings& s) {
  ServerOptions options;
  std::size_t colon = s.listen.rfind(':');
  try {
    if (colon == std::string::npos) throw std::invalid_argument("no port");
    options.host = s.listen.substr(0, colon);
    if (options.host.size() > 1 && options.host.front() == '[' && options.host.back() == ']')
      options.host = options.host.substr(1, options.host.size() - 2);
    std::size_t used = 0;
    options.port = std::stoi(s.listen.substr(colon + 1), &used);
    if (used != s.listen.size() - colon - 1 || options.port < 0 || options.port > 65535)
      throw std::invalid_argument("bad port");
  } catch (const std::exception&) {
    complain("--listen wants HOST:PORT, e.g. 127.0.0.1:8080, not " + s.listen);
    return 1;
  }
  // N/min, or 0 for no limit.
  std::size_t used = 0;
  int rate = -1;
  try {
    rate = std::stoi(s.uploadRate, &used);
  } catch (const std::exception&) {
  }
  std::string unit = s.uploadRate.substr(used);
  if (rate < 0 || s.uploadRate[0] == '-' || s.uploadRate[0] == '+' || s.uploadRate[0] == ' ' ||
      !(unit == "/min" || (unit.empty() && rate == 0))) {
    complain("--upload-rate wants N/min (0 for no limit), not " + s.uploadRate);
    return 1;
  }
  if (!s.tokenFile.empty() && !readToken(s.tokenFile, options.token)) return 1;
  std::string error;
  if (!results::parsePersonalFields(s.publicFields, options.publicFields, error)) {
    complain("--public-fields: " + error);
    return 1;
  }
  options.maxUpload = s.maxUpload;
  options.threads = s.threads;
  options.headerSeconds = s.headerTimeout;
  options.bodySeconds = s.bodyTimeout;
  options.idleSeconds = s.idleTimeout;
  options.maxConnections = s.maxConnections;
  options.maxPerAddress = s.maxPerAddress;
  options.uploadsPerMinute = rate;
  options.trustedProxy = s.trustProxy;
  options.logRequests = !s.quiet;

  std::unique_ptr<Store> store;
  try {
    store = openStore(s.db);
  } catch (const StoreError& e) {
    complain(e.what());
    return 1;
  }
  Server server(*store, options);
  // Before the server's threads start, so that they leave the signals to
  // this one.
  platform::StopSignals stopSignals([&] { server.stop(); });
  try {
    server.bind();
  } catch (const std::exception& e) {
    complain(std::string(e.what()) + ": " + std::strerror(errno));
    return 1;
  }
  bool postgres = s.db.compare(0, 8, "postgres") == 0;
  complain(
      "archiving into " + (postgres ? std::string("PostgreSQL") : s.db) + " (schema version " +
      std::to_string(store->schemaVersion()) + "), listening on http://" +
      (options.host.find(':') != std::string::npos ? "[" + options.host + "]" : options.host) +
      ":" + std::to_string(server.port()) + "; up to " + std::to_string(server.capacity()) +
      " connections on " + std::to_string(options.threads) + " threads" +
      (options.token.empty() ? "; uploads from this machine only" : "; uploads need the token"));
  server.run();
  complain("stopped");
  return 0;
}

int upload(const UploadSettings& s) {
  // http://host[:port][/prefix]: the prefix is kept in front of the API path.
  std::string url = s.url;
  std::size_t scheme = url.find("://");
  std::string prefix;
  if (scheme != std::string::npos) {
    std::size_t slash = url.find('/', scheme + 3);
    if (slash != std::string::npos) {
      prefix = url.substr(slash);
      url = url.substr(0, slash);
    }
  }
  while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
  if (scheme == std::string::npos ||
      (url.compare(0, 7, "http://") != 0 && url.compare(0, 8, "https://") != 0) ||
      url.size() <= scheme + 3) {
    complain("the URL must start with http:// or https:// and name a host: " + s.url);
    return 2;
  }
  std::string token;
  if (!s.tokenFile.empty() && !readToken(s.tokenFile, token)) return 1;
  // A server that refuses a body closes the connection while it is being
  // sent: that is an error to report, not a reason to die of SIGPIPE.
  signal(SIGPIPE, SIG_IGN);

  httplib::Client client(url);
  client.set_connection_timeout(10, 0);
  client.set_tcp_nodelay(true);
  client.set_read_timeout(120, 0);
  client.set_write_timeout(120, 0);
  if (!token.empty()) client.set_bearer_token_auth(token);

  bool allStored = true;
  for (const std::string& path : s.files) {
    std::string body;
    if (!readFile(path, body)) {
      complain("cannot read " + path + ": " + std::strerror(errno));
      allStored = false;
      continue;
    }
    std::string name = path.substr(path.find_last_of('/') + 1);
    httplib::Result result =
        client.Post((prefix + "/api/records?file=" + urlEncode(name)).c_str(), body, "text/plain");
    if (!result) {
      std::string size =
          body.size() > ServerOptions().maxUpload
              ? " (it has " + std::to_string(body.size()) +
                    " bytes; servers take 4 MiB unless started with a larger --max-upload)"
              : "";
      complain("cannot send " + path + " to " + s.url + ": " + httplib::to_string(result.error()) +
               size);
      allStored = false;
      continue;
    }
    nlohmann::json answer = nlohmann::json::parse(result->body, nullptr, false);
    if (result->status != 200 && result->status != 422) {
      std::string reason =
          answer.is_object() && answer.contains("error") && answer["error"].is_string()
              ? answer["error"].get<std::string>()
              : "status " + std::to_string(result->status);
      complain(path + ": the server refused it: " + reason);
      allStored = false;
      continue;
    }
    auto count = [&](const char* key) {
      return answer.is_object() && answer[key].is_array() ? answer[key].size() : 0;
    };
    std::string line = path + ": " + std::to_string(count("accepted")) + " accepted, " +
                       std::to_string(count("duplicates")) + " already present, " +
                       std::to_string(count("rejected")) + " rejected\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    if (answer.is_object() && answer["rejected"].is_array())
      for (const auto& r : answer["rejected"]) {
        if (!r.is_object() || !r["line"].is_number() || !r["reason"].is_string()) continue;
        complain(path + ":" + std::to_string(r["line"].get<long>()) + ": " +
                 r["reason"].get<std::string>());
      }
    if (result->status != 200 || count("rejected") != 0) allStored = false;
  }
  std::fflush(stdout);
  return allStored ? 0 : 1;
}

}  // namespace archive
