// SPDX-License-Identifier: MIT
#include "archive/routes.h"

#include <openssl/crypto.h>
#include <strings.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>

#include "archive/delete_key.h"
#include "archive/ingest.h"
#include "archive/pages.h"
#include "archive/rate_limit.h"
#include "archive/record_json.h"
#include "results/formatter.h"
#include "results/machine.h"
#include "results/json_writer.h"
#include "results/plausibility.h"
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

long long integerParam(const HttpRequest& req, const char* name, long long fallback,
                       long long low, long long high) {
  if (!req.hasParam(name)) return fallback;
  std::string text = req.param(name);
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
// text; limit and offset page through it. A ranking (by rating, or what
// compares: the chart and the comparison) leaves out records whose
// figures disagree, unless include=inconsistent.
PageRequest selection(const HttpRequest& req, results::PersonalFields shown,
                      long long defaultLimit, long long maxLimit, const std::string& defaultSort,
                      bool compares = false) {
  PageRequest page;
  page.shown = shown;
  Query& q = page.query;
  std::string program = req.param("program");
  if (!program.empty() && !(q.program = results::programNamed(program)))
    throw BadRequest{400, "program must be whetcal, whetform or dhry"};

  std::string sort = req.hasParam("sort") ? req.param("sort") : defaultSort;
  std::optional<results::SortKey> key = results::sortKeyNamed(sort);
  if (!key) throw BadRequest{400, "sort must be rating, date, file or program"};
  q.sort = *key;

  std::string reverse = req.param("reverse");
  if (reverse == "1" || reverse == "true" || reverse == "on")
    q.reverse = true;
  else if (!reverse.empty() && reverse != "0" && reverse != "false")
    throw BadRequest{400, "reverse must be 1 or 0"};

  // match=FIELD=TEXT as --match takes it, split at the first "=" (the
  // text may hold more); the form's field and text are one more.
  auto match = [&](const std::string& argument) {
    std::size_t equals = argument.find('=');
    if (equals == std::string::npos)
      throw BadRequest{400, "match takes FIELD=TEXT, e.g. match=cpu=P6"};
    const results::DetailField* field = results::detailFieldNamed(argument.substr(0, equals));
    if (!field || !field->answer)
      throw BadRequest{400, "match: FIELD must be one of " + results::matchFieldNames()};
    results::FieldMatch m;
    std::string error = results::parseMatch(argument, m);
    if (!error.empty()) throw BadRequest{400, error};
    // A search through an answer the reader may not see would tell it.
    results::PersonalFields bit = results::personalBit(*m.field);
    if (bit && !(shown & bit))
      throw BadRequest{400, std::string(m.field->name) + " is not public on this server"};
    q.matches.push_back(std::move(m));
  };
  std::string encoded;
  for (const std::string& m : req.params("match")) {
    match(m);
    encoded += "&match=" + urlEncode(m);
  }
  page.matchField = req.param("field");
  page.matchText = req.param("text");
  if (!page.matchText.empty()) {
    match(page.matchField + "=" + page.matchText);
    encoded += "&field=" + urlEncode(page.matchField) + "&text=" + urlEncode(page.matchText);
  }
  if (!program.empty()) encoded = "&program=" + program + encoded;
  std::string include = req.param("include");
  if (!include.empty() && include != "inconsistent")
    throw BadRequest{400, "include takes one value: inconsistent"};
  page.includeInconsistent = !include.empty();
  std::string scale = req.param("scale");
  if (!scale.empty() && scale != "log" && scale != "linear")
    throw BadRequest{400, "scale must be log or linear"};
  page.logScale = scale == "log";
  q.includeInconsistent = page.includeInconsistent || !(compares || q.sort == results::SortKey::Rating);
  if (page.includeInconsistent) encoded += "&include=inconsistent";
  page.queryString = encoded.empty() ? "" : encoded.substr(1);

  q.limit = integerParam(req, "limit", defaultLimit, 1, maxLimit);
  q.offset = integerParam(req, "offset", 0, 0, kMaxOffset);
  page.start = q.offset;
  // A cursor continues from the page it came from, in the same order.
  if (req.hasParam("after")) {
    page.after = req.param("after");
    PageKey key;
    if (!parseCursor(page.after, q.sort, key, page.start))
      throw BadRequest{400, "after must be the next cursor of a page of the same order"};
    if (req.hasParam("offset"))
      throw BadRequest{400, "after and offset cannot be given together"};
    q.after = key;
  }
  return page;
}

// The cursor of the page after rows, or "" when no more follow.
template <class Row>
std::string nextCursor(const PageRequest& p, const std::vector<Row>& rows, bool more) {
  if (!more || rows.empty()) return "";
  return cursorText(p.query.sort, rows.back().key, p.start + (long long)rows.size());
}

std::vector<Record> recordsOf(const std::vector<StoredRecord>& rows) {
  std::vector<Record> records;
  records.reserve(rows.size());
  for (const StoredRecord& s : rows) records.push_back(s.record);
  return records;
}

// The answer's JSON, indented as every answer of the API is.
void sendJsonText(HttpResponse& res, int status, std::string body) {
  res.status = status;
  body += "\n";
  res.setContent(std::move(body), "application/json");
}

void sendJson(HttpResponse& res, int status, const Json& body) {
  res.status = status;
  res.setContent(body.dump(2, ' ', false, Json::error_handler_t::replace) + "\n",
                  "application/json");
}

void sendError(HttpResponse& res, int status, const std::string& message, bool api) {
  if (api) {
    sendJson(res, status, Json{{"error", message}});
  } else {
    res.status = status;
    res.setContent(errorPage(status, message), "text/html; charset=utf-8");
  }
}

// An upload is the file's bytes as they are; a form (what curl -F and an
// HTML form send) would need taking apart first, and is refused with how
// to send the file instead.
bool plainBody(const HttpRequest& req, HttpResponse& res) {
  std::string type = req.header("Content-Type");
  for (char& c : type) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (type.compare(0, 10, "multipart/") != 0 &&
      type.compare(0, 33, "application/x-www-form-urlencoded") != 0)
    return true;
  sendError(res, 415,
            "send the file's bytes as the body, e.g. curl --data-binary @Whets.txt, not a form",
            true);
  return false;
}

// The record as a reader sees it: the personal answers it may not see
// blanked in its fields and its text as filed.
void hideFromReader(StoredRecord& row, results::PersonalFields shown) {
  if ((shown & results::kAllPersonalFields) == results::kAllPersonalFields) return;
  row.raw = results::hidePersonalText(row.raw, row.record.program, shown);
  results::hidePersonal(row.record, shown);
}

// The routes' shared state: the store and the options.
class Archive {
 public:
  Archive(Store& store, const RouteOptions& options)
      : store_(store), options_(options), uploadRate_(options.uploadsPerMinute) {}

  // Runs a handler; what it throws becomes an answer, never a crash.
  template <typename F>
  static void guarded(HttpResponse& res, bool api, F&& handler) {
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

  // True when the request carries the server's token.
  bool hasToken(const HttpRequest& req) const {
    if (options_.token.empty()) return false;
    // The scheme's name is matched without regard to case, as HTTP says.
    std::string header = req.header("Authorization");
    std::string given =
        header.size() > 7 && strncasecmp(header.c_str(), "Bearer ", 7) == 0 ? header.substr(7)
                                                                            : "";
    return given.size() == options_.token.size() &&
           CRYPTO_memcmp(given.data(), options_.token.data(), given.size()) == 0;
  }

  // The personal answers this reader sees: all with the token, else the
  // ones the operator made public.
  results::PersonalFields shownTo(const HttpRequest& req) const {
    return hasToken(req) ? results::kAllPersonalFields : options_.publicFields;
  }

  std::vector<StoredRecord> visible(std::vector<StoredRecord> rows,
                                    results::PersonalFields shown) const {
    for (StoredRecord& row : rows) hideFromReader(row, shown);
    return rows;
  }

  // A token when one is set; otherwise only uploads from this machine.
  bool mayUpload(const HttpRequest& req, HttpResponse& res) const {
    if (options_.token.empty()) {
      if (isLoopback(req.client)) return true;
      sendError(res, 403, "this server takes uploads from its own machine only", true);
      return false;
    }
    if (hasToken(req)) return true;
    res.setHeader("WWW-Authenticate", "Bearer");
    sendError(res, 401, "uploads need the server's token (Authorization: Bearer TOKEN)", true);
    return false;
  }

  // Whether an upload is taken at all, before its body is read: the
  // token, then the client's share of uploads.
  bool admitUpload(const HttpRequest& req, HttpResponse& res) {
    if (!mayUpload(req, res) || !plainBody(req, res)) return false;
    int wait = uploadRate_.take(req.client, RateLimit::Clock::now());
    if (wait == 0) return true;
    res.setHeader("Retry-After", std::to_string(wait));
    sendError(res, 429,
              "this address has sent " + std::to_string(options_.uploadsPerMinute) +
                  " uploads in the last minute; try again in " + std::to_string(wait) + " s",
              true);
    return false;
  }

  void upload(const HttpRequest& req, HttpResponse& res) {
    if (!plainBody(req, res)) return;
    // The name the uploader gave, without any directory: it only labels
    // the records.
    std::string file = req.param("file");
    std::size_t slash = file.find_last_of("/\\");
    if (slash != std::string::npos) file = file.substr(slash + 1);
    if (file.size() > 255) file.resize(255);
    if (file.empty()) file = "upload";

    std::string now = utcNow();
    Ingested in = ingest(file, req.body, req.client, now);
    // A record that was taken back is never stored again.
    Json retracted = Json::array();
    if (!in.records.empty()) {
      std::vector<std::string> hashes;
      for (const NewRecord& r : in.records) hashes.push_back(r.hash);
      std::vector<bool> gone = store_.retracted(hashes);
      // Kept in place (a record is large, and most uploads lose none).
      std::size_t kept = 0;
      for (std::size_t k = 0; k < in.records.size(); ++k) {
        if (gone[k]) {
          retracted.push_back({{"line", in.records[k].record.line}});
          continue;
        }
        if (kept != k) in.records[kept] = std::move(in.records[k]);
        ++kept;
      }
      in.records.erase(in.records.begin() + std::ptrdiff_t(kept), in.records.end());
    }
    // The key that takes these records back, shown once.
    std::string key;
    long long upload = 0;
    if (!in.records.empty()) {
      key = newDeleteKey();
      upload = store_.newUpload(deleteKeyHash(key), now);
      for (NewRecord& r : in.records) r.upload = upload;
    }
    std::vector<Stored> stored = in.records.empty() ? std::vector<Stored>{} : store_.add(in.records);
    Json accepted = Json::array(), duplicates = Json::array(), rejected = Json::array();
    for (std::size_t k = 0; k < stored.size(); ++k) {
      if (stored[k].retracted)
        retracted.push_back({{"line", in.records[k].record.line}});
      else
        (stored[k].added ? accepted : duplicates)
            .push_back({{"line", in.records[k].record.line}, {"id", stored[k].id}});
    }
    for (const results::Problem& p : in.problems)
      rejected.push_back({{"line", p.line}, {"reason", p.message}});
    if (stored.empty() && retracted.empty() && rejected.empty())
      rejected.push_back({{"line", 0}, {"reason", "the upload holds no records"}});
    // An upload that added nothing has nothing to take back.
    if (upload && accepted.empty()) {
      store_.retractUpload(upload, nullptr, now);
      upload = 0;
    }
    if (options_.logRequests)
      std::fprintf(stderr,
                   "benchresults: upload %s from %s: %zu accepted, %zu already present, %zu "
                   "retracted before, %zu rejected\n",
                   results::displayText(file, "?").c_str(), req.client.c_str(), accepted.size(),
                   duplicates.size(), retracted.size(), rejected.size());
    Json answer = Json{{"file", file}};
    if (upload) {
      answer["upload"] = upload;
      answer["delete_key"] = key;
    }
    answer["accepted"] = accepted;
    answer["duplicates"] = duplicates;
    answer["retracted"] = retracted;
    answer["rejected"] = rejected;
    sendJson(res, stored.empty() && retracted.empty() ? 422 : 200, answer);
  }

  // DELETE /api/uploads/ID: the uploader with the upload's delete key
  // (Authorization: Key KEY), or the operator with the token.
  void retractUpload(const HttpRequest& req, HttpResponse& res) {
    long long upload = std::stoll(req.captures.at(0));
    std::string header = req.header("Authorization");
    std::optional<std::string> keyHash;
    if (header.size() > 4 && strncasecmp(header.c_str(), "Key ", 4) == 0)
      keyHash = deleteKeyHash(header.substr(4));
    else if (!hasToken(req))
      throw BadRequest{403, "taking an upload back needs its delete key (Authorization: Key KEY)"};
    Retraction done = store_.retractUpload(upload, keyHash ? &*keyHash : nullptr, utcNow());
    if (done.outcome == Retraction::NoSuchUpload)
      throw BadRequest{404, "no upload has that id (it may have been taken back already)"};
    if (done.outcome == Retraction::WrongKey)
      throw BadRequest{403, "that is not the upload's delete key"};
    logRetraction("upload " + std::to_string(upload), req, done.ids.size());
    sendJson(res, 200, Json{{"upload", upload}, {"retracted", done.ids}});
  }

  // DELETE /api/records/ID: the operator only.
  void retractRecord(const HttpRequest& req, HttpResponse& res) {
    if (!mayAdminister(req, res)) return;
    long long id = std::stoll(req.captures.at(0));
    if (!store_.retractRecord(id, utcNow())) throw BadRequest{404, "no record has that id"};
    logRetraction("record " + std::to_string(id), req, 1);
    sendJson(res, 200, Json{{"retracted", Json::array({id})}});
  }

  void logRetraction(const std::string& what, const HttpRequest& req, std::size_t records) {
    if (options_.logRequests)
      std::fprintf(stderr, "benchresults: %s taken back by %s: %zu records deleted\n",
                   what.c_str(), req.client.c_str(), records);
  }

  // The operator: the token when one is set, else this machine.
  bool mayAdminister(const HttpRequest& req, HttpResponse& res) const {
    if (options_.token.empty() ? isLoopback(req.client) : hasToken(req)) return true;
    if (!options_.token.empty()) res.setHeader("WWW-Authenticate", "Bearer");
    sendError(res, options_.token.empty() ? 403 : 401,
              options_.token.empty() ? "only this machine may delete records"
                                     : "deleting a record needs the server's token "
                                       "(Authorization: Bearer TOKEN)",
              true);
    return false;
  }

  // Hands each record of the selection, in its order, to add (at most
  // kMaxCompared); returns how many, and whether that was all.
  template <typename F>
  std::pair<long long, bool> eachSelected(Query q, results::PersonalFields shown, F&& add) {
    return eachStored(std::move(q), shown, [&](StoredRecord& row) { add(row.record); });
  }

  // The same, with each record's archive fields.
  template <typename F>
  std::pair<long long, bool> eachStored(Query q, results::PersonalFields shown, F&& add) {
    q.offset = 0;
    q.limit = 5000;
    long long count = 0;
    for (;;) {
      std::vector<StoredRecord> rows = store_.select(q);
      for (StoredRecord& row : rows) {
        if (count == kMaxCompared) return {count, false};
        hideFromReader(row, shown);
        add(row);
        ++count;
      }
      if ((long long)rows.size() < q.limit) return {count, true};
      q.after = rows.back().key;
    }
  }

  // The records of the machines whose ids are asked for, oldest first
  // (read from the whole archive: a machine is no column of its own), and
  // the names of the others.
  std::map<std::string, std::vector<StoredRecord>> machinesOf(
      const std::vector<std::string>& ids, results::PersonalFields shown, bool includeInconsistent,
      bool& complete, std::vector<std::pair<std::string, std::string>>* others = nullptr) {
    Query all;
    all.sort = results::SortKey::Date;
    all.reverse = true;  // oldest first
    all.includeInconsistent = true;
    std::map<std::string, std::vector<StoredRecord>> found;
    std::set<std::string> seen;
    complete = eachStored(all, shown, [&](StoredRecord& row) {
                 std::string id = results::MachineIdentity::of(row.record).id();
                 if (std::find(ids.begin(), ids.end(), id) != ids.end()) {
                   if (includeInconsistent || row.consistent) found[id].push_back(row);
                 } else if (others && others->size() < 500 && seen.insert(id).second) {
                   others->emplace_back(id, results::MachineIdentity::of(row.record).name());
                 }
               }).second;
    return found;
  }

  void machinePage(const HttpRequest& req, HttpResponse& res) {
    MachinePage m;
    m.id = req.captures.at(0);
    std::map<std::string, std::vector<StoredRecord>> found =
        machinesOf({m.id}, shownTo(req), true, m.complete, &m.others);
    if (found[m.id].empty()) throw BadRequest{404, "no machine has that id"};
    m.records = std::move(found[m.id]);
    m.name = results::MachineIdentity::of(m.records.front().record).name();
    std::sort(m.others.begin(), m.others.end(),
              [](const auto& x, const auto& y) { return x.second < y.second; });
    res.setContent(archive::machinePage(m), "text/html; charset=utf-8");
  }

  // /compare?a=ID&b=ID: two machines side by side.
  void sideBySide(const HttpRequest& req, HttpResponse& res) {
    Beside a, b;
    a.id = req.param("a");
    b.id = req.param("b");
    for (const std::string* id : {&a.id, &b.id})
      if (id->size() != 16 || id->find_first_not_of("0123456789abcdef") != std::string::npos)
        throw BadRequest{400, "a and b must be machine ids (16 hex digits, as /machines/ID)"};
    bool include = req.param("include") == "inconsistent", complete = true;
    std::map<std::string, std::vector<StoredRecord>> found =
        machinesOf({a.id, b.id}, shownTo(req), include, complete);
    for (Beside* side : {&a, &b}) {
      const std::vector<StoredRecord>& rows = found[side->id];
      if (rows.empty()) throw BadRequest{404, "no machine has the id " + side->id};
      side->name = results::MachineIdentity::of(rows.front().record).name();
      for (const StoredRecord& row : rows) side->records.push_back(row.record);
    }
    res.setContent(sideBySidePage(a, b, include), "text/html; charset=utf-8");
  }

  // Where a record stands among the consistent records of its program,
  // and of those with its CPU answer.
  Standing standingOf(const StoredRecord& s, results::PersonalFields shown) {
    Standing standing;
    const Record& r = s.record;
    if (!s.consistent || !r.rating().finite()) return standing;
    Query q;
    q.program = r.program;
    q.includeInconsistent = false;
    std::string cpu = results::normalizedAnswer(r.cpu);
    standing.cpu = results::tidiedAnswer(r.cpu);
    eachSelected(q, shown, [&](const Record& other) {
      if (!other.rating().finite()) return;
      bool slower = other.rating().value < r.rating().value;
      ++standing.records;
      standing.slower += slower;
      if (!cpu.empty() && results::normalizedAnswer(other.cpu) == cpu) {
        ++standing.sameCpu;
        standing.slowerSameCpu += slower;
      }
    });
    return standing;
  }

  // A page of the selection, and whether more follow.
  std::vector<StoredRecord> page(Query q, results::PersonalFields shown, bool& more) {
    q.limit += 1;
    std::vector<StoredRecord> rows = visible(store_.select(q), shown);
    more = rows.size() > std::size_t(q.limit - 1);
    if (more) rows.pop_back();
    return rows;
  }

  void records(const HttpRequest& req, HttpResponse& res) {
    PageRequest p = selection(req, shownTo(req), 100, kMaxPage, "file");
    // The records' JSON as it was written when they were stored.
    Query q = p.query;
    q.limit += 1;
    std::vector<PageRecord> rows = store_.selectPage(q);
    bool more = rows.size() > std::size_t(p.query.limit);
    if (more) rows.pop_back();
    std::string next = nextCursor(p, rows, more);
    std::size_t size = 512;
    for (const PageRecord& row : rows) size += row.members.size() + 32;
    std::string body;
    body.reserve(size);
    results::JsonWriter w(body, 2);
    w.startObject();
    w.key("schema");
    w.number((long long)results::kJsonSchema);
    w.key("records");
    w.startArray();
    for (const PageRecord& row : rows) appendPageRecord(w.rawValue(), row.id, row.members, p.shown);
    w.endArray();
    w.key("offset");
    w.number(p.start);
    w.key("limit");
    w.number(p.query.limit);
    w.key("next");
    if (next.empty())
      w.null();
    else
      w.string(next);
    w.key("next_offset");
    if (more)
      w.number(p.start + p.query.limit);
    else
      w.null();
    w.endObject();
    sendJsonText(res, 200, std::move(body));
  }

  void recordsCsv(const HttpRequest& req, HttpResponse& res) {
    PageRequest p = selection(req, shownTo(req), kMaxCsvRows, kMaxCsvRows, "file");
    std::vector<StoredRecord> rows = visible(store_.select(p.query), p.shown);
    // As the JSON answers: bytes that are not UTF-8 (answers typed in a
    // DOS code page) become U+FFFD; the raw text of a record keeps them.
    res.setContent(results::validUtf8(results::makeCsvFormatter()->render(recordsOf(rows))),
                   "text/csv; charset=utf-8");
  }

  // The record the path names, as this reader may see it.
  StoredRecord namedRecord(const HttpRequest& req, results::PersonalFields& shown) {
    std::optional<StoredRecord> s = store_.find(std::stoll(req.captures.at(0)));
    if (!s) throw BadRequest{404, "no record has that id"};
    shown = shownTo(req);
    hideFromReader(*s, shown);
    return std::move(*s);
  }

  void record(const HttpRequest& req, HttpResponse& res) {
    results::PersonalFields shown;
    StoredRecord s = namedRecord(req, shown);
    std::string body;
    results::JsonWriter w(body, 2);
    writeRecord(w, s, true, shown);
    w.key("schema");
    w.number((long long)results::kJsonSchema);
    w.endObject();
    sendJsonText(res, 200, std::move(body));
  }

  void recordsPage(const HttpRequest& req, HttpResponse& res) {
    // The page shows the fastest first unless asked otherwise.
    PageRequest p = selection(req, shownTo(req), 100, kMaxPage, "rating");
    bool more = false;
    std::vector<StoredRecord> rows = page(p.query, p.shown, more);
    res.setContent(archive::recordsPage(p, rows, nextCursor(p, rows, more)),
                   "text/html; charset=utf-8");
  }

  void recordPage(const HttpRequest& req, HttpResponse& res) {
    results::PersonalFields shown;
    StoredRecord s = namedRecord(req, shown);
    Standing standing = standingOf(s, shown);
    res.setContent(archive::recordPage(s, shown, &standing), "text/html; charset=utf-8");
  }

  void chart(const HttpRequest& req, HttpResponse& res) {
    PageRequest p = selection(req, shownTo(req), 100, kMaxPage, "rating", true);
    results::ChartOptions chart;
    // The chart draws the page in the page's order.
    chart.sort = p.query.sort == results::SortKey::Rating ? results::SortKey::Rating
                                                               : results::SortKey::File;
    chart.reverse = p.query.sort == results::SortKey::Rating && p.query.reverse;
    chart.logScale = p.logScale;
    res.setContent(
        results::makeChartFormatter(chart)->render(
            recordsOf(visible(store_.select(p.query), p.shown))),
        "image/svg+xml");
  }

  void compareJson(const HttpRequest& req, HttpResponse& res) {
    PageRequest p = selection(req, shownTo(req), 100, kMaxPage, "file", true);  // all of it
    auto compare = results::makeCompareFormatter(
        {results::CompareFormat::Json, req.param("baseline"), {}});
    std::string out;
    compare->begin(out);
    auto [count, complete] = eachSelected(p.query, p.shown, [&](const Record& r) { compare->add(r, out); });
    compare->finish(out);
    if (!complete) res.setHeader("X-Records-Compared", std::to_string(count));
    res.setContent(out, "application/json");
  }

  void comparePage(const HttpRequest& req, HttpResponse& res) {
    if (req.hasParam("a") || req.hasParam("b")) return sideBySide(req, res);
    PageRequest p = selection(req, shownTo(req), 100, kMaxPage, "file", true);  // all of it
    results::Comparison comparison;
    auto [count, complete] = eachSelected(p.query, p.shown, [&](const Record& r) { comparison.add(r); });
    std::string baselineText = req.param("baseline");
    std::string column = req.param("column"), direction = req.param("direction");
    if (!column.empty() && column != "machine" && column != "n" && column != "median" &&
        column != "cv" && column != "min" && column != "max" && column != "ratio" && column != "p")
      throw BadRequest{400, "column must be machine, n, median, cv, min, max, ratio or p"};
    if (!direction.empty() && direction != "asc" && direction != "desc")
      throw BadRequest{400, "direction must be asc or desc"};
    results::Summary summary = results::summarize(comparison, baselineText);
    res.setContent(
        archive::comparePage(p, summary, count, complete, baselineText, column, direction == "asc"),
        "text/html; charset=utf-8");
  }

 private:
  Store& store_;
  RouteOptions options_;
  RateLimit uploadRate_;
};

}  // namespace

RouteTable archiveRoutes(Store& store, const RouteOptions& options) {
  auto archive = std::make_shared<Archive>(store, options);
  RouteTable table;
  // A route of the API (errors as JSON) or of the pages (errors as a page).
  auto api = [&](const char* method, const char* pattern,
                 void (Archive::*handler)(const HttpRequest&, HttpResponse&)) -> Route& {
    return table.add(method, pattern, [archive, handler](const HttpRequest& req, HttpResponse& res) {
      Archive::guarded(res, true, [&] { (archive.get()->*handler)(req, res); });
    });
  };
  auto page = [&](const char* method, const char* pattern,
                  void (Archive::*handler)(const HttpRequest&, HttpResponse&)) -> Route& {
    return table.add(method, pattern, [archive, handler](const HttpRequest& req, HttpResponse& res) {
      Archive::guarded(res, false, [&] { (archive.get()->*handler)(req, res); });
    });
  };
  api("POST", "/api/records", &Archive::upload).admit = [archive](const HttpRequest& req,
                                                                   HttpResponse& res) {
    return archive->admitUpload(req, res);
  };
  api("GET", "/api/records", &Archive::records);
  api("GET", "/api/records.csv", &Archive::recordsCsv);
  api("GET", R"(/api/records/(\d{1,18}))", &Archive::record);
  api("DELETE", R"(/api/records/(\d{1,18}))", &Archive::retractRecord);
  api("DELETE", R"(/api/uploads/(\d{1,18}))", &Archive::retractUpload);
  api("GET", "/api/compare", &Archive::compareJson);
  page("GET", "/", &Archive::recordsPage);
  page("GET", R"(/records/(\d{1,18}))", &Archive::recordPage);
  page("GET", "/chart.svg", &Archive::chart);
  page("GET", "/compare", &Archive::comparePage);
  page("GET", "/machines/([0-9a-f]{16})", &Archive::machinePage);
  table.add("GET", "/style.css", [](const HttpRequest&, HttpResponse& res) {
    res.setContent(kStylesheet, "text/css");
  });

  table.commonHeaders = {
      {"Content-Security-Policy",
       "default-src 'none'; style-src 'self'; img-src 'self'; form-action 'self'; "
       "base-uri 'none'; frame-ancestors 'none'"},
      {"X-Content-Type-Options", "nosniff"},
      {"Referrer-Policy", "no-referrer"},
  };
  // Browsers ask for it on every page.
  table.add("GET", "/favicon.ico", [](const HttpRequest&, HttpResponse& res) { res.status = 204; });
  std::size_t maxUpload = options.maxUpload;
  table.refuse = [maxUpload](const HttpRequest& req, HttpResponse& res, int status) {
    bool api = req.path.compare(0, 5, "/api/") == 0;
    std::string message =
        status == 404   ? "there is no such page"
        : status == 405 ? "this page does not take " + req.method + " requests"
        : status == 408 ? "the request took too long"
        : status == 413 ? (req.method == "POST"
                               ? "the upload is larger than " + std::to_string(maxUpload) + " bytes"
                               : "the request is too large")
        : status == 429 ? "too many requests; try again later"
        : status == 431 ? "the request's head is too large"
                        : "the request cannot be answered";
    sendError(res, status, message, api);
  };
  return table;
}

}  // namespace archive
