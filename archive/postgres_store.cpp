// SPDX-License-Identifier: MIT
// The PostgreSQL store, through libpq. Several servers may share one
// database: the hash's unique index keeps a record once whichever server
// stores it first, and migrations take an advisory lock so that servers
// starting together migrate once.

#include <libpq-fe.h>

#include <charconv>
#include <cstdio>
#include <set>
#include <string_view>
#include <unordered_map>

#include "archive/pool.h"
#include "archive/schema.h"
#include "archive/transaction.h"

namespace archive {
namespace {

// An arbitrary constant that names the archive's migration lock.
constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(7301652117)";

class Result {
 public:
  explicit Result(PGresult* r) : r_(r) {}
  ~Result() { PQclear(r_); }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  int rows() const { return PQntuples(r_); }
  int columns() const { return PQnfields(r_); }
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
    // does for a large upload's store statement) costs more than it saves.
    PQclear(PQexec(conn_, "SET jit = off"));
    // Room in memory for a large upload's staging rows (taken only as
    // used; set before the session's first temporary table).
    PQclear(PQexec(conn_, "SET temp_buffers = '64MB'"));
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

  // The rows (COPY's text format) into `sql`, a COPY ... FROM STDIN.
  void copyIn(const std::string& sql, const std::string& rows) {
    PGresult* started = PQexec(conn_, sql.c_str());
    if (PQresultStatus(started) != PGRES_COPY_IN) {
      run(started);
      throw StoreError("PostgreSQL: COPY did not start");
    }
    PQclear(started);
    bool sent = PQputCopyData(conn_, rows.data(), int(rows.size())) == 1;
    if (PQputCopyEnd(conn_, sent ? nullptr : "the rows could not be sent") != 1)
      throw StoreError("PostgreSQL: " + trimmed(PQerrorMessage(conn_)));
    // The COPY's own result, then the end of the command.
    PGresult* result = PQgetResult(conn_);
    while (PGresult* rest = PQgetResult(conn_)) PQclear(rest);
    run(result);
  }

  // The upload's staging table, made once per connection (outside any
  // transaction, so that a rolled-back upload cannot take it away); its
  // rows go at every commit.
  void ensureStaging(const std::string& columns) {
    if (staging_) return;
    exec(
        "CREATE TEMPORARY TABLE IF NOT EXISTS archive_staging ON COMMIT DELETE ROWS AS SELECT "
        "0::bigint AS n, " +
        columns + ", t.raw FROM records JOIN record_texts t ON false WITH NO DATA");
    // Compressed once, when stored, not also on the way.
    exec("ALTER TABLE archive_staging ALTER COLUMN raw SET STORAGE EXTERNAL");
    staging_ = true;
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
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
      throw StoreError("PostgreSQL: " +
                       trimmed(r ? PQresultErrorMessage(r) : PQerrorMessage(conn_)));
    return result;
  }

  PGconn* conn_ = nullptr;
  std::set<std::string> prepared_;
  bool staging_ = false;
};

// One row of COPY's text format: tab-separated, \N for NULL, backslash
// escapes for the bytes that delimit, bytea as \x and hex.
void appendCopyText(std::string& out, const std::string& text) {
  for (char ch : text) {
    switch (ch) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += ch;
    }
  }
}

void appendCopyRow(std::string& out, long long n, const std::vector<Value>& values,
                   const std::string& raw) {
  out += std::to_string(n);
  char buffer[64];
  for (const Value& v : values) {
    out += '\t';
    switch (v.kind) {
      case Value::Null: out += "\\N"; break;
      case Value::Integer: out += std::to_string(v.integer); break;
      case Value::Real:
        out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, v.real).ptr);
        break;
      case Value::Text: appendCopyText(out, v.text); break;
      case Value::Blob: throw StoreError("PostgreSQL: a bytea column among the records' columns");
    }
  }
  static const char kHex[] = "0123456789abcdef";
  out += "\t\\\\x";
  for (unsigned char byte : raw) {
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
  }
  out += '\n';
}

const Dialect kDialect{[](int k) { return "$" + std::to_string(k); }, "strpos",
                       SqlTypes::Postgresql};

class PostgresStore : public Store {
 public:
  explicit PostgresStore(const std::string& uri) : pool_(uri) {
    Lease lease(pool_);
    migrate(*lease);
  }

  // One upload in four round trips whatever its size: BEGIN, the rows
  // through COPY into a staging table, one statement that stores the new
  // ones and answers for all, COMMIT.
  std::vector<Stored> add(const std::vector<NewRecord>& records) override {
    Lease lease(pool_);
    Connection& c = *lease;
    std::string columns;
    for (const std::string& name : recordColumns()) columns += (columns.empty() ? "" : ", ") + name;
    c.ensureStaging(columns);
    // A record twice in one upload is sent once; its later copies are
    // answered as already present.
    std::unordered_map<std::string_view, std::size_t> first;
    std::vector<std::size_t> sentAs(records.size());
    std::string rows;
    std::size_t sent = 0;
    for (std::size_t k = 0; k < records.size(); ++k) {
      auto [at, isNew] = first.emplace(records[k].hash, sent);
      sentAs[k] = at->second;
      if (!isNew) continue;
      appendCopyRow(rows, (long long)sent++, recordValues(records[k]), records[k].raw);
    }
    Transaction<Connection> transaction(c);
    c.copyIn("COPY archive_staging (n, " + columns + ", raw) FROM STDIN", rows);
    const char* store = c.prepare(
        "archive_store_staged",
        "WITH added AS (INSERT INTO records (" + columns + ") SELECT " + columns +
            " FROM archive_staging ORDER BY n ON CONFLICT (hash) DO NOTHING RETURNING id, hash), "
            "texts AS (INSERT INTO record_texts (id, raw) SELECT a.id, s.raw FROM added a JOIN "
            "archive_staging s ON s.hash = a.hash) "
            "SELECT s.n, a.id, r.id FROM archive_staging s LEFT JOIN added a ON a.hash = s.hash "
            "LEFT JOIN records r ON r.hash = s.hash ORDER BY s.n");
    auto answer = c.query("", {}, store);
    if (answer->rows() != int(sent))
      throw StoreError("PostgreSQL: the staged upload was not stored");
    std::vector<Stored> unique(sent);
    for (int k = 0; k < answer->rows(); ++k) {
      Stored& u = unique[std::size_t(answer->integer(k, 0))];
      if (!answer->isNull(k, 1)) {
        u = {answer->integer(k, 1), true};
      } else if (!answer->isNull(k, 2)) {
        u = {answer->integer(k, 2), false};
      } else {
        // Stored meanwhile by another server's upload, which committed
        // after this statement began: a new statement sees it (below).
        u.id = -1;
      }
    }
    std::vector<Stored> stored(records.size());
    for (std::size_t k = 0; k < records.size(); ++k) {
      stored[k] = unique[sentAs[k]];
      if (sentAs[k] != k && stored[k].id >= 0) stored[k].added = false;
    }
    const char* find = c.prepare("archive_find_hash", "SELECT id FROM records WHERE hash = $1");
    for (std::size_t k = 0; k < records.size(); ++k) {
      if (stored[k].id >= 0) continue;
      auto found = c.query("", {Value::of(records[k].hash)}, find);
      if (found->rows() != 1) throw StoreError("PostgreSQL: a record was neither added nor found");
      stored[k] = {found->integer(0, 0), false};
    }
    transaction.commit();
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
    std::vector<Value> params;
    std::string sql = "EXPLAIN " + selectSql(query, kDialect, params);
    Lease lease(pool_);
    Transaction<Connection> transaction(*lease);
    // The plan of a large archive: on a small table a sequential scan is
    // cheaper, and would hide a missing index.
    lease->exec("SET LOCAL enable_seqscan = off");
    auto r = lease->query(sql, params);
    std::string plan;
    for (int k = 0; k < r->rows(); ++k) plan += r->text(k, 0) + "\n";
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
    migrateSchema([&](const std::string& sql) { c.exec(sql); }, [&] { return version(c); },
                  kPostgresTypes);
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
