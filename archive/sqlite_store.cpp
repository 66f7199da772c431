// SPDX-License-Identifier: MIT
// The SQLite store: one database file in WAL mode with synchronous commits,
// so that an upload that was answered survives a crash of the server or of
// the machine. Each thread of the server takes a connection of its own
// from a small pool; SQLite lets one writer at a time commit and the
// busy timeout queues the others.

#include <sqlite3.h>

#include <chrono>
#include <thread>

#include "archive/pool.h"
#include "archive/record_json.h"
#include "archive/schema.h"
#include "archive/transaction.h"

namespace archive {
namespace {

class Statement {
 public:
  Statement(sqlite3* db, const std::string& sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &stmt_, nullptr) != SQLITE_OK)
      throw StoreError(std::string("SQLite: ") + sqlite3_errmsg(db));
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  void bind(const std::vector<Value>& values) {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    for (std::size_t k = 0; k < values.size(); ++k) {
      const Value& v = values[k];
      int i = int(k + 1), rc = SQLITE_OK;
      switch (v.kind) {
        case Value::Null: rc = sqlite3_bind_null(stmt_, i); break;
        case Value::Integer: rc = sqlite3_bind_int64(stmt_, i, v.integer); break;
        case Value::Real: rc = sqlite3_bind_double(stmt_, i, v.real); break;
        case Value::Text:
          rc = sqlite3_bind_text(stmt_, i, v.text.data(), int(v.text.size()), SQLITE_TRANSIENT);
          break;
        case Value::Blob:
          rc = sqlite3_bind_blob(stmt_, i, v.text.data(), int(v.text.size()), SQLITE_TRANSIENT);
          break;
      }
      if (rc != SQLITE_OK) fail();
    }
  }
  // True while there is a row.
  bool step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) fail();
    return false;
  }
  long long integer(int column) { return sqlite3_column_int64(stmt_, column); }
  std::string text(int column) {
    const void* data = sqlite3_column_blob(stmt_, column);
    int size = sqlite3_column_bytes(stmt_, column);
    return data ? std::string(static_cast<const char*>(data), std::size_t(size)) : std::string();
  }
  double real(int column) { return sqlite3_column_double(stmt_, column); }
  bool isNull(int column) { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
  int columns() { return sqlite3_column_count(stmt_); }

 private:
  [[noreturn]] void fail() { throw StoreError(std::string("SQLite: ") + sqlite3_errmsg(db_)); }
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

class Connection {
 public:
  explicit Connection(const std::string& path) {
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
      std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw StoreError("cannot open " + path + ": " + message);
    }
    sqlite3_busy_timeout(db_, 30000);
    refuseForeign(path);
    // WAL lets readers go on while an upload commits; FULL syncs the log
    // at every commit, which is what makes an answered upload durable.
    // Switching a new database to WAL takes a lock that SQLite does not
    // wait for: connections opened at once (by one server's pool, or by
    // servers starting together) try again.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
      int rc = sqlite3_exec(db_, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
      if (rc == SQLITE_OK) break;
      if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) ||
          std::chrono::steady_clock::now() > deadline) {
        std::string message = sqlite3_errmsg(db_);
        sqlite3_close(db_);
        throw StoreError("cannot open " + path + " in WAL mode: " + message);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    exec("PRAGMA synchronous = FULL");
    // A retracted record's bytes are overwritten, not left in free pages.
    exec("PRAGMA secure_delete = ON");
    // An upload of many records touches pages of every index; with room for
    // them (16 MiB, taken only as used) SQLite writes each page once per
    // commit instead of spilling and writing it again.
    exec("PRAGMA cache_size = -16384");
  }
  // A file that holds tables, but not the archive's version table, belongs
  // to something else: it is refused before anything in it (even its
  // journal mode) is changed.
  void refuseForeign(const std::string& path) {
    sqlite3_stmt* tables = nullptr;
    int rc = sqlite3_prepare_v2(
        db_, "SELECT count(*), count(CASE WHEN name = 'schema_version' THEN 1 END) "
             "FROM sqlite_master WHERE type = 'table'",
        -1, &tables, nullptr);
    bool foreign = rc == SQLITE_OK && sqlite3_step(tables) == SQLITE_ROW &&
                   sqlite3_column_int(tables, 0) > 0 && sqlite3_column_int(tables, 1) == 0;
    sqlite3_finalize(tables);
    if (!foreign) return;  // other failures are reported by what follows
    sqlite3_close(db_);
    throw StoreError(path + " is not an archive database (it holds other tables)");
  }
  bool healthy() const { return true; }
  ~Connection() {
    insert_.reset();
    insertText_.reset();
    insertMembers_.reset();
    findHash_.reset();
    findTombstone_.reset();
    sqlite3_close(db_);
  }

  void exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      std::string message = error ? error : sqlite3_errmsg(db_);
      sqlite3_free(error);
      throw StoreError("SQLite: " + message);
    }
  }
  void rollback() noexcept { sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr); }
  sqlite3* handle() { return db_; }

  // The statements of an upload, prepared once per connection.
  Statement& insert() {
    if (!insert_) {
      std::string columns, marks;
      for (const std::string& c : recordColumns()) {
        columns += (columns.empty() ? "" : ", ") + c;
        marks += marks.empty() ? "?" : ", ?";
      }
      insert_ =
          std::make_unique<Statement>(db_, "INSERT INTO records (" + columns + ") VALUES (" +
                                               marks +
                                               ") ON CONFLICT (hash) DO NOTHING RETURNING id");
    }
    return *insert_;
  }
  Statement& insertText() {
    if (!insertText_)
      insertText_ =
          std::make_unique<Statement>(db_, "INSERT INTO record_texts (id, raw) VALUES (?, ?)");
    return *insertText_;
  }
  Statement& insertMembers() {
    if (!insertMembers_)
      insertMembers_ =
          std::make_unique<Statement>(db_, "INSERT INTO record_json (id, members) VALUES (?, ?)");
    return *insertMembers_;
  }
  Statement& findHash() {
    if (!findHash_)
      findHash_ = std::make_unique<Statement>(db_, "SELECT id FROM records WHERE hash = ?");
    return *findHash_;
  }
  Statement& findTombstone() {
    if (!findTombstone_)
      findTombstone_ = std::make_unique<Statement>(db_, "SELECT 1 FROM tombstones WHERE hash = ?");
    return *findTombstone_;
  }

 private:
  sqlite3* db_ = nullptr;
  std::unique_ptr<Statement> insert_, insertText_, insertMembers_, findHash_, findTombstone_;
};

const Dialect kDialect{[](int) { return std::string("?"); }, "instr", SqlTypes::Sqlite};

class SqliteStore : public Store {
 public:
  explicit SqliteStore(const std::string& path) : pool_(path) {
    Lease lease(pool_);
    migrate(*lease);
  }

  std::vector<Stored> add(const std::vector<NewRecord>& records) override {
    Lease lease(pool_);
    Connection& c = *lease;
    // IMMEDIATE takes the write lock at once: two uploads never both read
    // and then fail to upgrade.
    Transaction<Connection> transaction(c, "BEGIN IMMEDIATE");
    // A record taken back after the upload's own check of the tombstones,
    // and before this transaction, is not stored again: under the write
    // lock no retraction can come between this look and the insert.
    bool tombstones = false;
    {
      Statement any(c.handle(), "SELECT EXISTS (SELECT 1 FROM tombstones)");
      tombstones = any.step() && any.integer(0) != 0;
    }
    std::vector<Stored> stored;
    for (const NewRecord& r : records) {
      if (tombstones) {
        Statement& gone = c.findTombstone();
        gone.bind({Value::of(r.hash)});
        bool found = gone.step();
        while (gone.step()) {
        }
        if (found) {
          stored.push_back({0, false, true});
          continue;
        }
      }
      Statement& insert = c.insert();
      insert.bind(recordValues(r));
      if (insert.step()) {
        long long id = insert.integer(0);
        while (insert.step()) {
        }
        Statement& text = c.insertText();
        text.bind({Value::of(id), Value::blob(r.raw)});
        text.step();
        Statement& members = c.insertMembers();
        members.bind({Value::of(id), Value::of(pageMembers(r))});
        members.step();
        stored.push_back({id, true});
        continue;
      }
      Statement& find = c.findHash();
      find.bind({Value::of(r.hash)});
      if (!find.step()) throw StoreError("SQLite: a record was neither added nor found");
      stored.push_back({find.integer(0), false});
      while (find.step()) {
      }
    }
    transaction.commit();
    return stored;
  }

  std::vector<StoredRecord> select(const Query& query) override {
    std::vector<Value> params;
    std::string sql = selectSql(query, kDialect, params);
    Lease lease(pool_);
    Statement s(lease->handle(), sql);
    s.bind(params);
    std::vector<StoredRecord> rows;
    while (s.step()) rows.push_back(row(s));
    return rows;
  }

  std::vector<PageRecord> selectPage(const Query& query) override {
    std::vector<Value> params;
    std::string sql = selectSql(query, kDialect, params, kSelectPageRows);
    Lease lease(pool_);
    Statement s(lease->handle(), sql);
    s.bind(params);
    std::vector<PageRecord> rows;
    rows.reserve(std::size_t(query.limit));
    while (s.step()) {
      PageRecord& r = rows.emplace_back();
      r.id = s.integer(0);
      r.key = {s.integer(1), s.real(2), s.integer(3), r.id, s.text(4)};
      r.members = s.text(5);
    }
    return rows;
  }

  std::optional<StoredRecord> find(long long id) override {
    Lease lease(pool_);
    Statement s(lease->handle(), std::string(kSelectRows) + " WHERE r.id = ?");
    s.bind({Value::of(id)});
    if (!s.step()) return std::nullopt;
    return row(s);
  }

  long long count() override {
    Lease lease(pool_);
    Statement s(lease->handle(), "SELECT count(*) FROM records");
    s.bind({});
    return s.step() ? s.integer(0) : 0;
  }

  int schemaVersion() override {
    Lease lease(pool_);
    return version(*lease);
  }

  std::string explain(const Query& query) override {
    Lease lease(pool_);
    std::string plan;
    for (const char* rows : {kSelectRows, kSelectPageRows}) {
      std::vector<Value> params;
      Statement s(lease->handle(), "EXPLAIN QUERY PLAN " + selectSql(query, kDialect, params, rows));
      s.bind(params);
      while (s.step()) plan += s.text(3) + "\n";
    }
    return plan;
  }

 protected:
  void transact(const std::function<void(const SqlRun&)>& work, bool writes) override {
    Lease lease(pool_);
    Connection& c = *lease;
    Transaction<Connection> transaction(c, writes ? "BEGIN IMMEDIATE" : "BEGIN");
    work([&](const std::string& sql, const std::vector<std::string>& params) {
      Statement s(c.handle(), sql);
      std::vector<Value> values;
      for (const std::string& p : params) values.push_back(sqlParameter(p));
      s.bind(values);
      SqlRows rows;
      while (s.step()) {
        rows.emplace_back();
        for (int k = 0; k < s.columns(); ++k) rows.back().push_back(s.text(k));
      }
      return rows;
    });
    transaction.commit();
  }

 private:
  using Lease = ConnectionPool<Connection>::Lease;

  static StoredRecord row(Statement& s) {
    return rowToRecord(s.integer(0), s.text(1), s.integer(2), s.text(3), s.text(4), s.text(5),
                       s.text(6), {s.integer(7), s.real(8), s.integer(9), 0});
  }

  static int version(Connection& c) {
    Statement s(c.handle(), "SELECT max(version) FROM schema_version");
    s.bind({});
    return s.step() && !s.isNull(0) ? int(s.integer(0)) : 0;
  }

  static void migrate(Connection& c) {
    Transaction<Connection> transaction(c, "BEGIN IMMEDIATE");
    int from = migrateSchema([&](const std::string& sql) { c.exec(sql); },
                             [&] { return version(c); }, kSqliteTypes);
    if (from < kPageMembersVersion) {
      Statement read(c.handle(), fillBatchSql("?"));
      fillPageMembers(
          [&](long long after) {
            read.bind({Value::of(after)});
            std::vector<StoredRecord> rows;
            while (read.step()) rows.push_back(row(read));
            return rows;
          },
          [&](const IdsAndMembers& members) {
            for (const auto& [id, text] : members) {
              Statement& insert = c.insertMembers();
              insert.bind({Value::of(id), Value::of(text)});
              insert.step();
            }
          });
    }
    transaction.commit();
  }

  ConnectionPool<Connection> pool_;
};

}  // namespace

std::unique_ptr<Store> openSqliteStore(const std::string& path) {
  return std::make_unique<SqliteStore>(path);
}

}  // namespace archive
