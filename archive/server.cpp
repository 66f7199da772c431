#include "archive/server.h"

#include <httplib.h>
#include <openssl/crypto.h>
#include <nlohmann/json.hpp>

#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "archive/ingest.h"
#include "archive/pages.h"
#include "results/formatter.h"
#include "results/text.h"

namespace archive {

using Json = nlohmann::ordered_json;
using results::Record;

bool isLoopback(const std::string& address) {
  std::string a = address;
  if (a.compare(0, 7, "::ffff:") == 0) a = a.substr(7);
  return a == "::1" || a.compare(0, 4, "127.") == 0;
}

namespace {

constexpr long long kMaxPage = 1000;      // records per JSON page or chart
constexpr long long kMaxCsvRows = 10000;  // records per CSV answer
constexpr long long kMaxOffset = 1000000000000LL;
// A comparison reads the whole selection; beyond this many records it
// compares the first ones and says so.
constexpr long long kMaxCompared = 100000;

// A request that cannot be answered as asked: a 4xx with its reason.
struct BadRequest {
  int status;
  std::string message;
};

long long integerParam(const httplib::Request& req, const char* name, long long fallback,
                       long long low, long long high) {
  if (!req.has_param(name)) return fallback;
  std::string text = req.get_param_value(name);
  long long value = 0;
  std::size_t used = 0;
  try {
    value = std::stoll(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (text.empty() || used != text.size() || value < low || value > high)
    throw BadRequest{400, std::string(name) + " must be a whole number from " +
                              std::to_string(low) + " to " + std::to_string(high)};
  return value;
}

// The selection of the command line, from a query string: program, sort,
// reverse, match=FIELD=TEXT (repeatable), and the web form's field and
// text; limit and offset page through it.
PageRequest selection(const httplib::Request& req, long long defaultLimit, long long maxLimit,
                      const std::string& defaultSort) {
  PageRequest page;
  Query& q = page.query;
  std::string program = req.get_param_value("program");
  if (!program.empty() && !(q.program = results::programNamed(program)))
    throw BadRequest{400, "program must be whetcal, whetform or dhry"};

  std::string sort = req.has_param("sort") ? req.get_param_value("sort") : defaultSort;
  std::optional<results::SortKey> key = results::sortKeyNamed(sort);
  if (!key) throw BadRequest{400, "sort must be rating, date or file"};
  q.sort = *key;

  std::string reverse = req.get_param_value("reverse");
  if (reverse == "1" || reverse == "true" || reverse == "on")
    q.reverse = true;
  else if (!reverse.empty() && reverse != "0" && reverse != "false")
    throw BadRequest{400, "reverse must be 1 or 0"};

  // match=FIELD=TEXT as --match takes it; the form's field and text are
  // one more.
  auto match = [&](const std::string& argument) {
    results::FieldMatch m;
    std::string error = results::parseMatch(argument, m);
    if (!error.empty()) throw BadRequest{400, error};
    q.matches.push_back(std::move(m));
  };
  std::string encoded;
  for (std::size_t k = 0; k < req.get_param_value_count("match"); ++k) {
    std::string m = req.get_param_value("match", k);
    match(m);
    encoded += "&match=" + urlEncode(m);
  }
  page.matchField = req.get_param_value("field");
  page.matchText = req.get_param_value("text");
  if (!page.matchText.empty()) {
    match(page.matchField + "=" + page.matchText);
    encoded += "&field=" + urlEncode(page.matchField) + "&text=" + urlEncode(page.matchText);
  }
  if (!program.empty()) encoded = "&program=" + program + encoded;
  page.queryString = encoded.empty() ? "" : encoded.substr(1);

  q.limit = integerParam(req, "limit", defaultLimit, 1, maxLimit);
  q.offset = integerParam(req, "offset", 0, 0, kMaxOffset);
  return page;
}

std::vector<Record> recordsOf(const std::vector<StoredRecord>& rows) {
  std::vector<Record> records;
  records.reserve(rows.size());
  for (const StoredRecord& s : rows) records.push_back(s.record);
  return records;
}

// The records in the schema of `benchresults json`, each with its archive
// id and upload time in front (the uploader's address is kept but not
// published).
Json recordJson(const StoredRecord& row, bool withRaw) {
  Json entry = {{"id", row.id}, {"uploaded", row.uploaded}};
  Json fields = results::recordJson(row.record);
  for (auto& [key, value] : fields.items()) entry[key] = value;
  if (withRaw) entry["raw"] = row.raw;
  return entry;
}

Json recordsJson(const std::vector<StoredRecord>& rows) {
  Json list = Json::array();
  for (const StoredRecord& row : rows) list.push_back(recordJson(row, false));
  return Json{{"schema", results::kJsonSchema}, {"records", std::move(list)}};
}

void sendJson(httplib::Response& res, int status, const Json& body) {
  res.status = status;
  res.set_content(body.dump(2, ' ', false, Json::error_handler_t::replace) + "\n",
                  "application/json");
}

void sendError(httplib::Response& res, int status, const std::string& message, bool api) {
  if (api) {
    sendJson(res, status, Json{{"error", message}});
  } else {
    res.status = status;
    res.set_content(errorPage(status, message), "text/html; charset=utf-8");
  }
}

}  // namespace

struct Server::Impl {
  Store& store;
  ServerOptions options;
  httplib::Server http;
  int listener = -1;

  Impl(Store& s, ServerOptions o) : store(s), options(std::move(o)) { routes(); }

  // Runs a handler; what it throws becomes an answer, never a crash.
  template <typename F>
  void guarded(httplib::Response& res, bool api, F&& handler) {
    try {
      handler();
    } catch (const BadRequest& e) {
      sendError(res, e.status, e.message, api);
    } catch (const results::FormatError& e) {  // a --baseline that names no group
      sendError(res, 400, e.what(), api);
    } catch (const StoreError& e) {
      std::fprintf(stderr, "benchresults: %s\n", e.what());
      sendError(res, 503, "the database is not available; try again later", api);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "benchresults: %s\n", e.what());
      sendError(res, 500, "internal error", api);
    }
  }

  // A token when one is set; otherwise only uploads from this machine.
  bool mayUpload(const httplib::Request& req, httplib::Response& res) {
    if (options.token.empty()) {
      if (isLoopback(req.remote_addr)) return true;
      sendError(res, 403, "this server takes uploads from its own machine only", true);
      return false;
    }
    std::string header = req.get_header_value("Authorization");
    std::string given = header.compare(0, 7, "Bearer ") == 0 ? header.substr(7) : "";
    if (given.size() == options.token.size() &&
        CRYPTO_memcmp(given.data(), options.token.data(), given.size()) == 0)
      return true;
    res.set_header("WWW-Authenticate", "Bearer");
    sendError(res, 401, "uploads need the server's token (Authorization: Bearer TOKEN)", true);
    return false;
  }

  void upload(const httplib::Request& req, httplib::Response& res,
              const httplib::ContentReader& reader) {
    if (!mayUpload(req, res)) return;
    std::string body;
    bool tooLarge = req.get_header_value<uint64_t>("Content-Length") > options.maxUpload;
    bool tooSlow = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.bodySeconds);
    bool read = !tooLarge && reader([&](const char* data, std::size_t size) {
      if (body.size() + size > options.maxUpload) return !(tooLarge = true);
      if (std::chrono::steady_clock::now() > deadline) return !(tooSlow = true);
      body.append(data, size);
      return true;
    });
    if (tooLarge)
      return sendError(res, 413,
                       "the upload is larger than " + std::to_string(options.maxUpload) + " bytes",
                       true);
    if (tooSlow) return sendError(res, 408, "the upload took too long", true);
    if (!read) return sendError(res, 400, "the upload's body could not be read", true);

    // The name the uploader gave, without any directory: it only labels
    // the records.
    std::string file = req.get_param_value("file");
    std::size_t slash = file.find_last_of("/\\");
    if (slash != std::string::npos) file = file.substr(slash + 1);
    if (file.size() > 255) file.resize(255);
    if (file.empty()) file = "upload";

    Ingested in = ingest(file, body, req.remote_addr, utcNow());
    std::vector<Stored> stored = in.records.empty() ? std::vector<Stored>{} : store.add(in.records);
    Json accepted = Json::array(), duplicates = Json::array(), rejected = Json::array();
    for (std::size_t k = 0; k < stored.size(); ++k)
      (stored[k].added ? accepted : duplicates)
          .push_back({{"line", in.records[k].record.line}, {"id", stored[k].id}});
    for (const results::Problem& p : in.problems)
      rejected.push_back({{"line", p.line}, {"reason", p.message}});
    if (stored.empty() && rejected.empty())
      rejected.push_back({{"line", 0}, {"reason", "the upload holds no records"}});
    if (options.logRequests)
      std::fprintf(
          stderr,
          "benchresults: upload %s from %s: %zu accepted, %zu already present, %zu rejected\n",
          results::displayText(file, "?").c_str(), req.remote_addr.c_str(), accepted.size(),
          duplicates.size(), rejected.size());
    sendJson(res, stored.empty() ? 422 : 200,
             Json{{"file", file},
                  {"accepted", accepted},
                  {"duplicates", duplicates},
                  {"rejected", rejected}});
  }

  // Hands each record of the selection, in its order, to add (at most
  // kMaxCompared); returns how many, and whether that was all.
  template <typename F>
  std::pair<long long, bool> eachSelected(Query q, F&& add) {
    q.offset = 0;
    q.limit = 5000;
    long long count = 0;
    for (;; q.offset += q.limit) {
      std::vector<StoredRecord> rows = store.select(q);
      for (const StoredRecord& row : rows) {
        if (count == kMaxCompared) return {count, false};
        add(row.record);
        ++count;
      }
      if ((long long)rows.size() < q.limit) return {count, true};
    }
  }

  // A page of the selection, and whether more follow.
  std::vector<StoredRecord> page(Query q, bool& more) {
    q.limit += 1;
    std::vector<StoredRecord> rows = store.select(q);
    more = rows.size() > std::size_t(q.limit - 1);
    if (more) rows.pop_back();
    return rows;
  }

  void routes() {
    http.set_default_headers({
        {"Content-Security-Policy",
         "default-src 'none'; style-src 'self'; img-src 'self'; form-action 'self'; "
         "base-uri 'none'; frame-ancestors 'none'"},
        {"X-Content-Type-Options", "nosniff"},
        {"Referrer-Policy", "no-referrer"},
    });
    http.Post("/api/records", [this](const httplib::Request& req, httplib::Response& res,
                                     const httplib::ContentReader& reader) {
      guarded(res, true, [&] { upload(req, res, reader); });
    });
    http.Get("/api/records", [this](const httplib::Request& req, httplib::Response& res) {
      guarded(res, true, [&] {
        PageRequest p = selection(req, 100, kMaxPage, "file");
        bool more = false;
        Json document = recordsJson(page(p.query, more));
        document["offset"] = p.query.offset;
        document["limit"] = p.query.limit;
        document["next_offset"] = more ? Json(p.query.offset + p.query.limit) : Json(nullptr);
        sendJson(res, 200, document);
      });
    });
    http.Get("/api/records.csv", [this](const httplib::Request& req, httplib::Response& res) {
      guarded(res, true, [&] {
        PageRequest p = selection(req, kMaxCsvRows, kMaxCsvRows, "file");
        std::vector<StoredRecord> rows = store.select(p.query);
        res.set_content(results::makeCsvFormatter()->render(recordsOf(rows)),
                        "text/csv; charset=utf-8");
      });
    });
    http.Get(R"(/api/records/(\d{1,18}))",
             [this](const httplib::Request& req, httplib::Response& res) {
               guarded(res, true, [&] {
                 std::optional<StoredRecord> s = store.find(std::stoll(req.matches[1]));
                 if (!s) throw BadRequest{404, "no record has that id"};
                 Json document = recordJson(*s, true);
                 document["schema"] = results::kJsonSchema;
                 sendJson(res, 200, document);
               });
             });
    http.Get("/", [this](const httplib::Request& req, httplib::Response& res) {
      guarded(res, false, [&] {
        // The page shows the fastest first unless asked otherwise.
        PageRequest p = selection(req, 100, kMaxPage, "rating");
        bool more = false;
        std::vector<StoredRecord> rows = page(p.query, more);
        res.set_content(recordsPage(p, rows, more), "text/html; charset=utf-8");
      });
    });
    http.Get(R"(/records/(\d{1,18}))", [this](const httplib::Request& req, httplib::Response& res) {
      guarded(res, false, [&] {
        std::optional<StoredRecord> s = store.find(std::stoll(req.matches[1]));
        if (!s) throw BadRequest{404, "no record has that id"};
        res.set_content(recordPage(*s), "text/html; charset=utf-8");
      });
    });
    http.Get("/chart.svg", [this](const httplib::Request& req, httplib::Response& res) {
      guarded(res, false, [&] {
        PageRequest p = selection(req, 100, kMaxPage, "rating");
        results::ChartOptions chart;
        // The chart draws the page in the page's order.
        chart.sort = p.query.sort == results::SortKey::Rating ? results::SortKey::Rating
                                                                   : results::SortKey::File;
        chart.reverse = p.query.sort == results::SortKey::Rating && p.query.reverse;
        res.set_content(results::makeChartFormatter(chart)->render(
                            recordsOf(store.select(p.query))),
                        "image/svg+xml");
      });
    });
    http.Get("/api/compare", [this](const httplib::Request& req, httplib::Response& res) {
      guarded(res, true, [&] {
        PageRequest p = selection(req, 100, kMaxPage, "file");  // all of it, not a page
        auto compare = results::makeCompareFormatter(
            {results::CompareFormat::Json, req.get_param_value("baseline"), {}});
        std::string out;
        compare->begin(out);
        auto [count, complete] =
            eachSelected(p.query, [&](const Record& r) { compare->add(r, out); });
        compare->finish(out);
        if (!complete) res.set_header("X-Records-Compared", std::to_string(count));
        res.set_content(out, "application/json");
      });
    });
    http.Get("/compare", [this](const httplib::Request& req, httplib::Response& res) {
      guarded(res, false, [&] {
        PageRequest p = selection(req, 100, kMaxPage, "file");  // all of it, not a page
        results::Comparison comparison;
        auto [count, complete] = eachSelected(p.query, [&](const Record& r) { comparison.add(r); });
        std::string baselineText = req.get_param_value("baseline");
        std::size_t baseline = results::findBaseline(comparison.groups(), baselineText);
        comparison.setBaseline(baseline);
        res.set_content(comparePage(p, comparison, baseline, count, complete, baselineText),
                        "text/html; charset=utf-8");
      });
    });
    http.Get("/style.css", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(kStylesheet, "text/css");
    });
    http.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
      // Only statuses that no handler answered reach here (404, 413, ...).
      if (!res.body.empty()) return;
      bool api = req.path.compare(0, 5, "/api/") == 0;
      std::string message = res.status == 404   ? "there is no such page"
                            : res.status == 413 ? "the request is too large"
                                                : "the request cannot be answered";
      sendError(res, res.status, message, api);
    });
    http.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
          sendError(res, 500, "internal error", true);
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
