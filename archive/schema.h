// SPDX-License-Identifier: MIT
#pragma once
// What the two stores share: the columns a record is stored in, the SQL of
// a selection (with the placeholders and functions of each dialect) and
// the reading back of a stored row. Only values that the program itself
// produced ever become SQL text; everything from outside is a parameter.

#include <functional>
#include <string>
#include <vector>

#include "archive/store.h"

namespace archive {

// A parameter or column value.
struct Value {
  enum Kind { Null, Integer, Real, Text, Blob } kind = Null;
  long long integer = 0;
  double real = 0;
  std::string text;  // Text and Blob

  static Value null() { return {}; }
  static Value of(long long v) { return {Integer, v, 0, {}}; }
  static Value of(double v) { return {Real, 0, v, {}}; }
  static Value of(std::string v) { return {Text, 0, 0, std::move(v)}; }
  static Value blob(std::string v) { return {Blob, 0, 0, std::move(v)}; }
};

// The columns of the records table in insert order, and their values for
// a record (its raw text goes into record_texts under the same id).
// Text columns hold valid UTF-8 without NUL (both databases search them);
// the raw text keeps the bytes as uploaded.
const std::vector<std::string>& recordColumns();
std::vector<Value> recordValues(const NewRecord& r);

// The column types of a dialect, and the schema's migrations in it:
// migrations(types)[k] takes a database from version k to k + 1. A
// released step is never changed; a new schema adds a step.
struct SqlTypes {
  const char* id;       // an integer key that numbers new rows
  const char* integer;  // 64 bits
  const char* real;     // IEEE double
  const char* bytes;
  // Where the two databases need statements of their own.
  enum Engine { Sqlite, Postgresql } engine;
};
std::vector<std::vector<std::string>> migrations(const SqlTypes& types);
extern const SqlTypes kSqliteTypes, kPostgresTypes;

// PostgreSQL's trigram index of the answers (for match=), with pg_trgm's
// operator class named as given ("public.gin_trgm_ops").
std::string trigramIndexSql(const std::string& operatorClass);

// Brings the schema to kSchemaVersion (or, for tests, an older target)
// inside the caller's transaction (which keeps other servers out
// meanwhile): exec runs a statement, version reads the version stored (0
// for none). Returns the version it found. Throws StoreError for a
// database of a newer version.
int migrateSchema(const std::function<void(const std::string&)>& exec,
                   const std::function<int()>& version, const SqlTypes& types,
                   int target = kSchemaVersion);

// A parameter of Store::SqlRun: an integer when it is a decimal number of
// up to 18 digits, else text.
Value sqlParameter(const std::string& text);

// "SELECT ... FROM ... JOIN ...": the columns of stored records, in the
// order rowToRecord expects them; a WHERE on r.id picks them.
extern const char* const kSelectRows;

// The differences between the two SQL dialects that a selection meets.
struct Dialect {
  std::function<std::string(int)> placeholder;  // 1-based
  const char* substring;  // f(haystack, needle) > 0 when needle is in haystack
  SqlTypes::Engine engine;
};

// "SELECT ... FROM ... JOIN ...": the columns of a page's records (id,
// rating_kind, rating_key, date_key, program, the JSON members).
extern const char* const kSelectPageRows;

// "SELECT ... WHERE r.id IN (SELECT id ... LIMIT ... OFFSET ...) ORDER BY
// ..." with its parameters, over rows (kSelectRows or kSelectPageRows).
std::string selectSql(const Query& query, const Dialect& dialect, std::vector<Value>& params,
                      const char* rows = kSelectRows);

// The schema version from which every record keeps its page's JSON
// members (record_json).
constexpr int kPageMembersVersion = 7;

// Writes the page members of every record stored before kPageMembersVersion
// (migrating to it): batch(after) reads the next records in id order
// after that id (none at the end), keep stores their ids and members.
using IdsAndMembers = std::vector<std::pair<long long, std::string>>;
// The statement of such a batch, its one parameter (the id after) as the
// placeholder given.
std::string fillBatchSql(const std::string& placeholder);
void fillPageMembers(const std::function<std::vector<StoredRecord>(long long after)>& batch,
                     const std::function<void(const IdsAndMembers&)>& keep);

// A stored row, its columns as kSelectRows names them (the raw text as
// bytes): the record read again from its raw text.
StoredRecord rowToRecord(long long id, const std::string& file, long long line,
                         const std::string& raw, std::string hash, std::string source,
                         std::string uploaded, const PageKey& key);

}  // namespace archive
