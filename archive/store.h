#pragma once
// The archive's storage: one table of records, each with every parsed field,
// its raw text, a content hash and where and when it was uploaded. Two
// implementations, SQLite (one file, the default) and PostgreSQL (several
// servers sharing one database), behind one interface, with the same schema
// and the same meaning for every selection.
//
// The schema carries a version number; opening a store creates it or
// migrates it to kSchemaVersion, and refuses a database written by a newer
// version of the program.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "results/record.h"
#include "results/select.h"

namespace archive {

constexpr int kSchemaVersion = 1;

// Anything the database refused or could not do; the message is meant for
// the operator's log, never for an HTTP answer.
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A record as it is about to be stored.
struct NewRecord {
  results::Record record;
  std::string raw;       // its lines exactly as uploaded
  std::string hash;      // hex SHA-256 of the raw text with LF line ends
  std::string file;      // the file name the uploader gave
  std::string source;    // the uploader's address
  std::string uploaded;  // UTC, "2026-12-24T10:00:00Z"
};

// A record read back: the parsed record (read again from its raw text, so
// every output shows the digits as filed) and its archive fields.
struct StoredRecord {
  long long id = 0;
  results::Record record;
  std::string raw;
  std::string hash;
  std::string source;
  std::string uploaded;
};

// What the command line's selection means, in SQL: an optional program,
// case-insensitive substring matches on answer fields (all must hold), an
// order (rating: Whetstone then Dhrystone records, each fastest first;
// date: newest first; file: as uploaded), reversed on request (ties stay
// in upload order), and a page of it.
struct Query {
  std::optional<results::Program> program;
  std::vector<results::FieldMatch> matches;
  results::SortKey sort = results::SortKey::File;
  bool reverse = false;
  long long limit = 100;
  long long offset = 0;
};

// The outcome of storing one record: its id, and whether it was new.
struct Stored {
  long long id = 0;
  bool added = false;
};

class Store {
 public:
  virtual ~Store() = default;
  // Stores the records in one transaction: when this returns, all of them
  // are on disk (or were there already, found by their hash); when it
  // throws, none was stored.
  virtual std::vector<Stored> add(const std::vector<NewRecord>& records) = 0;
  virtual std::vector<StoredRecord> select(const Query& query) = 0;
  virtual std::optional<StoredRecord> find(long long id) = 0;
  virtual long long count() = 0;
  virtual int schemaVersion() = 0;
};

// "postgresql://..." or "postgres://..." (a libpq connection URI) opens
// PostgreSQL; anything else is the path of an SQLite file, created when
// missing. Throws StoreError.
std::unique_ptr<Store> openStore(const std::string& location);

std::unique_ptr<Store> openSqliteStore(const std::string& path);
std::unique_ptr<Store> openPostgresStore(const std::string& uri);

}  // namespace archive
