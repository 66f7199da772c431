// The PostgreSQL store, through libpq. Several servers may share one
// database: the hash's unique index keeps a record once whichever server
// stores it first, and migrations take an advisory lock so that servers
// starting together migrate once.

#include <libpq-fe.h>

#include <charconv>
#include <set>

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
};

class PostgresStore : public Store {
 public:
  explicit PostgresStore(const std::string& uri) : pool_(uri) {
    Lease lease(pool_);
    migrate(*lease);
  }

  std::vector<Stored> add(const std::vector<NewRecord>& records) override {
    Lease lease(pool_);
    Connection& c = *lease;
    std::string columns, marks;
    int k = 0;
    for (const std::string& name : recordColumns()) {
      columns += (k ? ", " : "") + name;
      marks += (k ? ", $" : "$") + std::to_string(k + 1);
      ++k;
    }
    const char* insert =
        c.prepare("archive_insert", "INSERT INTO records (" + columns + ") VALUES (" + marks +
                                        ") ON CONFLICT (hash) DO NOTHING RETURNING id");
    const char* text =
        c.prepare("archive_insert_text", "INSERT INTO record_texts (id, raw) VALUES ($1, $2)");
    const char* find = c.prepare("archive_find_hash", "SELECT id FROM records WHERE hash = $1");
    Transaction<Connection> transaction(c);
    std::vector<Stored> stored;
    for (const NewRecord& r : records) {
      auto added = c.query("", recordValues(r), insert);
      if (added->rows() == 1) {
        long long id = added->integer(0, 0);
        c.query("", {Value::of(id), Value::blob(r.raw)}, text);
        stored.push_back({id, true});
        continue;
      }
      auto found = c.query("", {Value::of(r.hash)}, find);
      if (found->rows() != 1) throw StoreError("PostgreSQL: a record was neither added nor found");
      stored.push_back({found->integer(0, 0), false});
    }
    transaction.commit();
    return stored;
  }

  std::vector<StoredRecord> select(const Query& query) override {
    std::vector<Value> params;
    Dialect dialect{[](int k) { return "$" + std::to_string(k); }, "strpos"};
    std::string sql = selectSql(query, dialect, params);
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

 protected:
  void transact(const std::function<void(const SqlRun&)>& work) override {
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
                       r.text(k, 5), r.text(k, 6));
  }

  static int version(Connection& c) {
    auto r = c.query("SELECT max(version) FROM schema_version", {});
    return r->rows() == 1 && !r->isNull(0, 0) ? int(r->integer(0, 0)) : 0;
  }

  static void migrate(Connection& c) {
    Transaction<Connection> transaction(c);
    c.exec(kMigrationLock);
    migrateSchema([&](const std::string& sql) { c.exec(sql); }, [&] { return version(c); },
                  {"BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY", "BIGINT",
                   "DOUBLE PRECISION", "BYTEA"});
    transaction.commit();
  }

  ConnectionPool<Connection> pool_;
};

}  // namespace

std::unique_ptr<Store> openPostgresStore(const std::string& uri) {
  return std::make_unique<PostgresStore>(uri);
}

}  // namespace archive
