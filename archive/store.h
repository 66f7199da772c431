// SPDX-License-Identifier: MIT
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

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "results/record.h"
#include "results/select.h"

namespace archive {

constexpr int kSchemaVersion = 7;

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
  long long upload = 0;  // the upload it came in (Store::newUpload), 0 for none
  bool consistent = true;  // its own figures agree (results/plausibility.h)
  // Its members in a page's JSON (archive/record_json.h), when made before
  // it is stored (ingest makes them on its worker threads); empty: made
  // by the store.
  std::string members;
};

// Where a record stands in each order: the keys the orders sort by (see
// Query), which a page's cursor carries to the next page.
struct PageKey {
  long long ratingKind = 0;
  double ratingKey = 0;
  long long dateKey = 0;
  long long id = 0;
  std::string program;  // "dhry", "whetcal" or "whetform"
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
  bool consistent = true;  // its own figures agree (results/plausibility.h)
  PageKey key;
};

// A record as a page of the API shows it: its place in each order and
// the JSON members written when it was stored (archive/record_json.h).
struct PageRecord {
  long long id = 0;
  PageKey key;
  std::string members;
};

// What the command line's selection means, in SQL: an optional program,
// case-insensitive substring matches on answer fields (all must hold), an
// order (rating: Whetstone then Dhrystone records, each fastest first;
// date: newest first; file: as uploaded), reversed on request (ties stay
// in upload order), and a page of it: the records after `after` (the
// last record of the page before, in this order), read from an index at
// any depth, or, more slowly for deep pages, those after skipping
// `offset`.
struct Query {
  std::optional<results::Program> program;
  std::vector<results::FieldMatch> matches;
  results::SortKey sort = results::SortKey::File;
  bool reverse = false;
  long long limit = 100;
  long long offset = 0;
  std::optional<PageKey> after;
  // False: only records whose own figures agree.
  bool includeInconsistent = true;
};

// The outcome of storing one record: its id, and whether it was new.
struct Stored {
  long long id = 0;
  bool added = false;
  // Taken back meanwhile (a tombstone holds its hash): not stored again.
  bool retracted = false;
};

// A record taken back: its hash and when, kept so that it is never stored
// again.
struct Tombstone {
  std::string hash;
  std::string retracted;  // UTC, as NewRecord::uploaded
};

struct Retraction {
  enum Outcome { Done, NoSuchUpload, WrongKey } outcome = Done;
  std::vector<long long> ids;  // the records deleted
};

class Store {
 public:
  virtual ~Store() = default;
  // Stores the records in one transaction: when this returns, all of them
  // are on disk (or were there already, found by their hash); when it
  // throws, none was stored.
  virtual std::vector<Stored> add(const std::vector<NewRecord>& records) = 0;
  virtual std::vector<StoredRecord> select(const Query& query) = 0;
  // The same selection as a page of the API shows it: no record is read
  // again from its text.
  virtual std::vector<PageRecord> selectPage(const Query& query) = 0;
  virtual std::optional<StoredRecord> find(long long id) = 0;
  virtual long long count() = 0;
  virtual int schemaVersion() = 0;
  // The database's plans for the selection's statements (of select(),
  // then of selectPage()), one step a line, as for a large archive (where
  // no sequential scan is cheap).
  virtual std::string explain(const Query& query) = 0;

  // Uploads and their retraction, the same SQL on both databases
  // (archive/retraction.cpp). A retracted record's row and text are
  // deleted; a tombstone keeps its hash.

  // A new upload whose records its delete key (kept as its hex SHA-256)
  // can take back; returns its id.
  long long newUpload(const std::string& keyHash, const std::string& uploaded);
  // For each hash, whether a record of that hash was retracted.
  std::vector<bool> retracted(const std::vector<std::string>& hashes);
  // Deletes the records the upload stored, when keyHash is its key's hash
  // (nullptr: the operator, who needs no key).
  Retraction retractUpload(long long upload, const std::string* keyHash, const std::string& when);
  // Deletes one record (the operator); false when there is none of that id.
  bool retractRecord(long long id, const std::string& when);
  std::vector<Tombstone> tombstones();
  // Keeps the tombstones (a copy of another archive's), deleting any
  // record they name.
  void addTombstones(const std::vector<Tombstone>& tombstones);

  // One statement's rows, every column as text ("" for NULL).
  using SqlRows = std::vector<std::vector<std::string>>;
  // Runs a statement with "?" for its parameters, each bound as an integer
  // when it is a decimal number of up to 18 digits, else as text.
  using SqlRun = std::function<SqlRows(const std::string& sql,
                                       const std::vector<std::string>& params)>;

 protected:
  // Runs work in one transaction, committed when it returns and rolled
  // back when it throws.
  // writes: false when work only reads (SQLite then takes no write lock).
  virtual void transact(const std::function<void(const SqlRun&)>& work, bool writes = true) = 0;
};

// A page's cursor in the API: the order's keys of the page's last record
// and how many records of the selection came up to it, in a form that
// needs no escaping in a URL. The count is only shown ("Records 101 to
// 200"); the keys alone decide where the next page starts.
std::string cursorText(results::SortKey sort, const PageKey& key, long long position);
// False when the text is not a cursor of this order.
bool parseCursor(const std::string& text, results::SortKey sort, PageKey& key,
                 long long& position);

// "postgresql://..." or "postgres://..." (a libpq connection URI) opens
// PostgreSQL; anything else is the path of an SQLite file, created when
// missing. Throws StoreError.
std::unique_ptr<Store> openStore(const std::string& location);

std::unique_ptr<Store> openSqliteStore(const std::string& path);
std::unique_ptr<Store> openPostgresStore(const std::string& uri);

}  // namespace archive
