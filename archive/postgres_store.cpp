// SPDX-License-Identifier: MIT
// The PostgreSQL store, through libpq. Several servers may share one
// database: the hash's unique index keeps a record once whichever server
// stores it first, and migrations take an advisory lock so that servers
// starting together migrate once.

#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <set>
#include <string_view>
#include <unordered_map>

#include "archive/pool.h"
#include "archive/record_json.h"
#include "archive/schema.h"
#include "archive/transaction.h"

namespace archive {
namespace {

// An arbitrary constant that names the archive's migration lock.
constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(7301652117)";

// A statement that lost a race with another transaction: a unique key it
// wrote was committed by another server meanwhile (23505), or two
// transactions waited on each other (40P01). Trying again may succeed.
class Conflict : public StoreError {
 public:
  using StoreError::StoreError;
};

class Result {
 public:
  explicit Result(PGresult* r) : r_(r) {}
  ~Result() { PQclear(r_); }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  int rows() const { return PQntuples(r_); }
  int columns() const { return PQnfields(r_); }
  Oid type(int column) const { return PQftype(r_, column); }
  bool isNull(int row, int column) const { return PQgetisnull(r_, row, column); }
  std::string text(int row, int column) const {
    return std::string(PQgetvalue(r_, row, column), std::size_t(PQgetlength(r_, row, column)));
  }
  long long integer(int row, int column) const { return std::stoll(text(row, column)); }
  // PostgreSQL writes a double in as many digits as it takes to read it
  // back exactly (extra_float_digits, 1 by default since version 12).
  double real(int row, int column) const {
    const char* value = PQgetvalue(r_, row, column);
    double out = 0;
    std::from_chars(value, value + PQgetlength(r_, row, column), out);
    return out;
  }
  std::string bytes(int row, int column) const {
    std::size_t size = 0;
    unsigned char* data =
        PQunescapeBytea(reinterpret_cast<const unsigned char*>(PQgetvalue(r_, row, column)), &size);
    if (!data) throw StoreError("PostgreSQL: out of memory");
    std::string out(reinterpret_cast<char*>(data), size);
    PQfreemem(data);
    return out;
  }

 private:
  PGresult* r_;
};

class Connection {
 public:
  explicit Connection(const std::string& uri) {
    conn_ = PQconnectdb(uri.c_str());
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
      std::string message = conn_ ? PQerrorMessage(conn_) : "out of memory";
      PQfinish(conn_);
      throw StoreError("cannot connect to PostgreSQL: " + trimmed(message));
    }
    // "relation already exists, skipping" and the like are not news.
    PQsetNoticeProcessor(
        conn_, [](void*, const char*) {}, nullptr);
    PQsetClientEncoding(conn_, "UTF8");
    // The archive's statements are short: compiling one (which PostgreSQL
    // does for a large upload's statements) costs more than it saves.
    PQclear(PQexec(conn_, "SET jit = off"));
    // A record's JSON for pages (record_json) is long enough to be
    // compressed: LZ4 takes a third of the time of PostgreSQL's own method
    // when it is stored, and less to read, for about a fifth more room.
    // A server built without LZ4 refuses and keeps its own.
    PQclear(PQexec(conn_, "SET default_toast_compression = lz4"));
  }
  ~Connection() { PQfinish(conn_); }

  bool healthy() const { return PQstatus(conn_) == CONNECTION_OK; }

  void exec(const std::string& sql) { run(PQexec(conn_, sql.c_str())); }
  // On a broken connection there is nothing to roll back: the server
  // ends the transaction itself, and the pool drops the connection.
  void rollback() noexcept { PQclear(PQexec(conn_, "ROLLBACK")); }

  std::unique_ptr<Result> query(const std::string& sql, const std::vector<Value>& params,
                                const char* prepared = nullptr) {
    std::vector<std::string> texts(params.size());
    std::vector<const char*> values(params.size());
    std::vector<int> lengths(params.size()), formats(params.size());
    for (std::size_t k = 0; k < params.size(); ++k) {
      const Value& v = params[k];
      switch (v.kind) {
        case Value::Null: break;
        case Value::Integer: texts[k] = std::to_string(v.integer); break;
        case Value::Real: {
          char buffer[64];
          auto end = std::to_chars(buffer, buffer + sizeof buffer, v.real).ptr;
          texts[k].assign(buffer, end);
          break;
        }
        case Value::Text:
        case Value::Blob: texts[k] = v.text; break;
      }
      values[k] = v.kind == Value::Null ? nullptr : texts[k].data();
      lengths[k] = int(texts[k].size());
      formats[k] = v.kind == Value::Blob ? 1 : 0;
    }
    PGresult* r = prepared ? PQexecPrepared(conn_, prepared, int(params.size()), values.data(),
                                            lengths.data(), formats.data(), 0)
                           : PQexecParams(conn_, sql.c_str(), int(params.size()), nullptr,
                                          values.data(), lengths.data(), formats.data(), 0);
    return run(r);
  }

  // Rows through `sql`, a COPY ... FROM STDIN (FORMAT binary): write(out,
  // k) appends the fields of row k of `count` (see putField). The rows go
  // to the server in blocks as they are written, so that it stores the
  // first ones while the rest are being made.
  void copyIn(const std::string& sql, std::size_t count,
              const std::function<void(std::string& out, std::size_t k)>& write) {
    PGresult* started = PQexec(conn_, sql.c_str());
    if (PQresultStatus(started) != PGRES_COPY_IN) {
      run(started);
      throw StoreError("PostgreSQL: COPY did not start");
    }
    PQclear(started);
    constexpr std::size_t kBlock = 256 * 1024;
    // The signature, no flags, no header extension.
    std::string block("PGCOPY\n\377\r\n\0\0\0\0\0\0\0\0\0", 19);
    block.reserve(2 * kBlock);
    bool sent = true;
    auto send = [&] {
      sent = PQputCopyData(conn_, block.data(), int(block.size())) == 1;
      block.clear();
    };
    // A row that cannot be written ends the COPY as failed, so that the
    // connection leaves it before the error goes on.
    std::exception_ptr failure;
    try {
      for (std::size_t k = 0; k < count && sent; ++k) {
        write(block, k);
        if (block.size() >= kBlock) send();
      }
    } catch (...) {
      failure = std::current_exception();
    }
    if (sent && !failure) {
      block += "\xff\xff";  // the end of the rows
      send();
    }
    // When the server refused a row, its error is the COPY's result.
    if (PQputCopyEnd(conn_, sent && !failure ? nullptr : "the rows were not all sent") != 1)
      throw StoreError("PostgreSQL: " + trimmed(PQerrorMessage(conn_)));
    PGresult* result = PQgetResult(conn_);
    while (PGresult* rest = PQgetResult(conn_)) PQclear(rest);
    if (failure) {
      PQclear(result);
      std::rethrow_exception(failure);
    }
    run(result);
  }

  // The types of the records' columns, read once per connection: each
  // value of a binary COPY must be of its column's type.
  const std::vector<Oid>& columnTypes(const std::string& columns) {
    if (types_.empty()) {
      auto r = run(PQexec(conn_, ("SELECT " + columns + " FROM records LIMIT 0").c_str()));
      for (int k = 0; k < r->columns(); ++k) types_.push_back(r->type(k));
    }
    return types_;
  }

  // The statements of an upload, prepared once per connection.
  const char* prepare(const char* name, const std::string& sql) {
    if (!prepared_.count(name)) {
      run(PQprepare(conn_, name, sql.c_str(), 0, nullptr));
      prepared_.insert(name);
    }
    return name;
  }

 private:
  static std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
  }
  std::unique_ptr<Result> run(PGresult* r) {
    auto result = std::make_unique<Result>(r);
    ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return result;
    std::string message =
        "PostgreSQL: " + trimmed(r ? PQresultErrorMessage(r) : PQerrorMessage(conn_));
    const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    if (state && (std::strcmp(state, "23505") == 0 || std::strcmp(state, "40P01") == 0))
      throw Conflict(message);
    throw StoreError(message);
  }

  PGconn* conn_ = nullptr;
  std::set<std::string> prepared_;
  std::vector<Oid> types_;
};

// COPY's binary format: each row is its number of fields, then each field
// as its length in bytes (-1 for NULL) and the bytes, numbers in network
// byte order.
void putBigEndian(std::string& out, std::uint64_t value, int bytes) {
  char b[8];
  for (int k = bytes; k-- > 0; value >>= 8) b[k] = char(value & 0xff);
  out.append(b, std::size_t(bytes));
}

void putField(std::string& out, std::string_view bytes) {
  putBigEndian(out, bytes.size(), 4);
  out += bytes;
}

// PostgreSQL's numbers of the types that the records' columns have.
constexpr Oid kBigint = 20, kText = 25, kDouble = 701, kBytea = 17;

void putField(std::string& out, const Value& v, Oid type) {
  switch (v.kind) {
    case Value::Null: putBigEndian(out, 0xffffffff, 4); return;
    case Value::Integer:
      if (type != kBigint) break;
      putBigEndian(out, 8, 4);
      putBigEndian(out, std::uint64_t(v.integer), 8);
      return;
    case Value::Real: {
      if (type != kDouble) break;
      std::uint64_t bits = 0;
      std::memcpy(&bits, &v.real, sizeof bits);
      putBigEndian(out, 8, 4);
      putBigEndian(out, bits, 8);
      return;
    }
    case Value::Text:
    case Value::Blob:
      if (type != (v.kind == Value::Text ? kText : kBytea)) break;
      putField(out, std::string_view(v.text));
      return;
  }
  throw StoreError("PostgreSQL: a record's value is not of its column's type (" +
                   std::to_string(type) + ")");
}

const Dialect kDialect{[](int k) { return "$" + std::to_string(k); }, "strpos",
                       SqlTypes::Postgresql};

class PostgresStore : public Store {
 public:
  explicit PostgresStore(const std::string& uri) : pool_(uri) {
    Lease lease(pool_);
    migrate(*lease);
  }

  // One upload in six round trips whatever its size: BEGIN, one
  // statement that finds the records already stored and numbers the new
  // ones, the new ones through COPY into records, record_texts and
  // record_json, COMMIT. A record that another server stored meanwhile
  // makes the COPY fail on its hash; the upload is then tried again, and
  // finds it.
  std::vector<Stored> add(const std::vector<NewRecord>& records) override {
    Lease lease(pool_);
    Connection& c = *lease;
    // A record twice in one upload is sent once; its later copies are
    // answered as already present.
    std::unordered_map<std::string_view, std::size_t> first;
    std::vector<std::size_t> sentAs(records.size()), sent;
    for (std::size_t k = 0; k < records.size(); ++k) {
      auto [at, isNew] = first.emplace(records[k].hash, sent.size());
      sentAs[k] = at->second;
      if (isNew) sent.push_back(k);
    }
    // Their hashes in the order of the hash's index, whose pages are then
    // read in turn; byHash[j] is the place in `sent` of the j-th.
    std::vector<std::size_t> byHash(sent.size());
    for (std::size_t j = 0; j < byHash.size(); ++j) byHash[j] = j;
    std::sort(byHash.begin(), byHash.end(), [&](std::size_t a, std::size_t b) {
      return records[sent[a]].hash < records[sent[b]].hash;
    });
    std::string hashes = "{";
    for (std::size_t j : byHash) {
      // An array's element in double quotes (a hash is hex, but one
      // copied from another archive is only what that archive holds).
      hashes += hashes.size() == 1 ? "\"" : ",\"";
      for (char ch : records[sent[j]].hash) {
        if (ch == '"' || ch == '\\') hashes += '\\';
        hashes += ch;
      }
      hashes += '"';
    }
    hashes += "}";
    // Each try that fails found a record stored by another server, which
    // the next one finds; more tries than this are a fault elsewhere.
    constexpr int kTries = 8;
    std::vector<Stored> unique;
    for (int tried = 1;; ++tried) {
      try {
        unique = store(c, records, sent, byHash, hashes);
        break;
      } catch (const Conflict&) {
        if (tried == kTries) throw;
      }
    }
    std::vector<Stored> stored(records.size());
    for (std::size_t k = 0; k < records.size(); ++k) {
      stored[k] = unique[sentAs[k]];
      if (sentAs[k] != k) stored[k].added = false;
    }
    return stored;
  }

  std::vector<StoredRecord> select(const Query& query) override {
    std::vector<Value> params;
    std::string sql = selectSql(query, kDialect, params);
    Lease lease(pool_);
    auto r = lease->query(sql, params);
    std::vector<StoredRecord> rows;
    for (int k = 0; k < r->rows(); ++k) rows.push_back(row(*r, k));
    return rows;
  }

  std::vector<PageRecord> selectPage(const Query& query) override {
    std::vector<Value> params;
    std::string sql = selectSql(query, kDialect, params, kSelectPageRows);
    Lease lease(pool_);
    auto r = lease->query(sql, params);
    std::vector<PageRecord> rows(std::size_t(r->rows()));
    for (int k = 0; k < r->rows(); ++k) {
      PageRecord& p = rows[std::size_t(k)];
      p.id = r->integer(k, 0);
      p.key = {r->integer(k, 1), r->real(k, 2), r->integer(k, 3), p.id, r->text(k, 4)};
      p.members = r->text(k, 5);
    }
    return rows;
  }

  std::optional<StoredRecord> find(long long id) override {
    Lease lease(pool_);
    auto r = lease->query(std::string(kSelectRows) + " WHERE r.id = $1", {Value::of(id)});
    if (r->rows() == 0) return std::nullopt;
    return row(*r, 0);
  }

  long long count() override {
    Lease lease(pool_);
    return lease->query("SELECT count(*) FROM records", {})->integer(0, 0);
  }

  int schemaVersion() override {
    Lease lease(pool_);
    return version(*lease);
  }

  std::string explain(const Query& query) override {
    Lease lease(pool_);
    Transaction<Connection> transaction(*lease);
    // The plan of a large archive: on a small table a sequential scan is
    // cheaper, and would hide a missing index.
    lease->exec("SET LOCAL enable_seqscan = off");
    std::string plan;
    for (const char* rows : {kSelectRows, kSelectPageRows}) {
      std::vector<Value> params;
      auto r = lease->query("EXPLAIN " + selectSql(query, kDialect, params, rows), params);
      for (int k = 0; k < r->rows(); ++k) plan += r->text(k, 0) + "\n";
    }
    transaction.commit();
    return plan;
  }

 protected:
  void transact(const std::function<void(const SqlRun&)>& work, bool) override {
    Lease lease(pool_);
    Connection& c = *lease;
    Transaction<Connection> transaction(c);
    work([&](const std::string& sql, const std::vector<std::string>& params) {
      // "?" becomes $1, $2, ...: the statements given here hold no other.
      std::string numbered;
      int k = 0;
      for (char ch : sql) numbered += ch == '?' ? "$" + std::to_string(++k) : std::string(1, ch);
      std::vector<Value> values;
      for (const std::string& p : params) values.push_back(sqlParameter(p));
      auto r = c.query(numbered, values);
      SqlRows rows(std::size_t(r->rows()));
      for (int row = 0; row < r->rows(); ++row)
        for (int column = 0; column < r->columns(); ++column)
          rows[std::size_t(row)].push_back(r->text(row, column));
      return rows;
    });
    transaction.commit();
  }

 private:
  using Lease = ConnectionPool<Connection>::Lease;

  static StoredRecord row(const Result& r, int k) {
    return rowToRecord(r.integer(k, 0), r.text(k, 1), r.integer(k, 2), r.bytes(k, 3), r.text(k, 4),
                       r.text(k, 5), r.text(k, 6), {r.integer(k, 7), r.real(k, 8), r.integer(k, 9), 0});
  }

  // One try of add(): records[sent[k]] for each k, in one transaction,
  // their hashes given as an array in the order of byHash.
  static std::vector<Stored> store(Connection& c, const std::vector<NewRecord>& records,
                                   const std::vector<std::size_t>& sent,
                                   const std::vector<std::size_t>& byHash,
                                   const std::string& hashes) {
    std::string columns;
    for (const std::string& name : recordColumns()) columns += (columns.empty() ? "" : ", ") + name;
    const std::vector<Oid>& types = c.columnTypes(columns);
    Transaction<Connection> transaction(c);
    // The ids of those stored already (with their place in the array,
    // from 1), then as many new ids as there are new records. Each hash is
    // looked up in the index on its own: a join may read every record.
    const char* number = c.prepare(
        "archive_find_and_number",
        "WITH found AS (SELECT n, (SELECT id FROM records r WHERE r.hash = g.hash) AS id FROM "
        "unnest($1::text[]) WITH ORDINALITY AS g (hash, n)) "
        "SELECT n, id FROM found WHERE id IS NOT NULL UNION ALL "
        "SELECT NULL, nextval((SELECT pg_get_serial_sequence('records', 'id')::regclass)) FROM "
        "generate_series(1, $2::bigint - (SELECT count(id) FROM found))");
    auto ids = c.query("", {Value::of(hashes), Value::of((long long)sent.size())}, number);
    if (ids->rows() != int(sent.size()))
      throw StoreError("PostgreSQL: an upload's records were not numbered");
    std::vector<Stored> unique(sent.size());
    std::vector<bool> present(sent.size(), false);
    std::vector<long long> fresh;
    for (int k = 0; k < ids->rows(); ++k) {
      if (ids->isNull(k, 0)) {
        fresh.push_back(ids->integer(k, 1));
        continue;
      }
      std::size_t at = byHash.at(std::size_t(ids->integer(k, 0) - 1));
      unique.at(at) = {ids->integer(k, 1), false};
      present[at] = true;
    }
    // A record taken back after the upload's own check of the tombstones
    // is not stored again. Looked at after the lookup above: a retraction
    // that committed before it left a tombstone this statement sees, one
    // that had not left the record there to be found (and answered as
    // present).
    auto gone = c.query(
        "SELECT n FROM unnest($1::text[]) WITH ORDINALITY AS g (hash, n) "
        "WHERE EXISTS (SELECT 1 FROM tombstones t WHERE t.hash = g.hash)",
        {Value::of(hashes)});
    for (int k = 0; k < gone->rows(); ++k) {
      std::size_t at = byHash.at(std::size_t(gone->integer(k, 0) - 1));
      if (present[at]) continue;
      unique.at(at) = {0, false, true};
      present[at] = true;  // not added
    }
    // New ids in the upload's order.
    std::sort(fresh.begin(), fresh.end());
    std::vector<std::size_t> added;
    for (std::size_t k = 0; k < sent.size(); ++k)
      if (!present[k]) {
        unique[k] = {fresh[added.size()], true};
        added.push_back(k);
      }
    if (!added.empty()) {
      c.copyIn("COPY records (id, " + columns + ") FROM STDIN (FORMAT binary)", added.size(),
               [&](std::string& out, std::size_t k) {
                 std::vector<Value> values = recordValues(records[sent[added[k]]]);
                 putBigEndian(out, values.size() + 1, 2);
                 putField(out, Value::of(unique[added[k]].id), kBigint);
                 for (std::size_t v = 0; v < values.size(); ++v)
                   putField(out, values[v], types.at(v));
               });
      c.copyIn("COPY record_texts (id, raw) FROM STDIN (FORMAT binary)", added.size(),
               [&](std::string& out, std::size_t k) {
                 putBigEndian(out, 2, 2);
                 putField(out, Value::of(unique[added[k]].id), kBigint);
                 putField(out, std::string_view(records[sent[added[k]]].raw));
               });
      c.copyIn("COPY record_json (id, members) FROM STDIN (FORMAT binary)", added.size(),
               [&](std::string& out, std::size_t k) {
                 const NewRecord& r = records[sent[added[k]]];
                 putBigEndian(out, 2, 2);
                 putField(out, Value::of(unique[added[k]].id), kBigint);
                 putField(out, std::string_view(pageMembers(r)));
               });
    }
    transaction.commit();
    return unique;
  }

  static int version(Connection& c) {
    auto r = c.query("SELECT max(version) FROM schema_version", {});
    return r->rows() == 1 && !r->isNull(0, 0) ? int(r->integer(0, 0)) : 0;
  }

  // The trigram index of the answers, made when pg_trgm is there or may
  // be created (a trusted extension: the database's owner may); without
  // it match= reads every record, and the log says so once per start.
  // Tried at every start, so that installing the extension later is
  // enough. Inside the migration's transaction, under its lock.
  static void ensureTrigramIndex(Connection& c) {
    if (c.query("SELECT 1 FROM pg_indexes WHERE schemaname = current_schema() AND indexname = "
                "'records_search'",
                {})
            ->rows() > 0)
      return;
    c.exec("SAVEPOINT trigram");
    try {
      // In public, so that one database's schemas share it.
      c.exec("CREATE EXTENSION IF NOT EXISTS pg_trgm SCHEMA public");
      auto schema = c.query(
          "SELECT quote_ident(n.nspname) FROM pg_extension e JOIN pg_namespace n ON n.oid = "
          "e.extnamespace WHERE e.extname = 'pg_trgm'",
          {});
      c.exec(trigramIndexSql(schema->text(0, 0) + ".gin_trgm_ops"));
      c.exec("RELEASE SAVEPOINT trigram");
    } catch (const StoreError& e) {
      c.exec("ROLLBACK TO SAVEPOINT trigram");
      std::fprintf(stderr,
                   "benchresults: no trigram index for match= (%s); searches read every record\n",
                   e.what());
    }
  }

  static void migrate(Connection& c) {
    Transaction<Connection> transaction(c);
    c.exec(kMigrationLock);
    int from = migrateSchema([&](const std::string& sql) { c.exec(sql); },
                             [&] { return version(c); }, kPostgresTypes);
    if (from < kPageMembersVersion)
      fillPageMembers(
          [&](long long after) {
            auto r = c.query(fillBatchSql("$1"), {Value::of(after)});
            std::vector<StoredRecord> rows;
            for (int k = 0; k < r->rows(); ++k) rows.push_back(row(*r, k));
            return rows;
          },
          [&](const IdsAndMembers& members) {
            c.copyIn("COPY record_json (id, members) FROM STDIN (FORMAT binary)", members.size(),
                     [&](std::string& out, std::size_t k) {
                       putBigEndian(out, 2, 2);
                       putField(out, Value::of(members[k].first), kBigint);
                       putField(out, std::string_view(members[k].second));
                     });
          });
    ensureTrigramIndex(c);
    transaction.commit();
  }

  ConnectionPool<Connection> pool_;
};

}  // namespace

std::unique_ptr<Store> openPostgresStore(const std::string& uri) {
  return std::make_unique<PostgresStore>(uri);
}

}  // namespace archive
