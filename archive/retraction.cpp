// SPDX-License-Identifier: MIT
// Uploads and retraction over either store: a handful of statements that
// both SQL dialects read alike, each store running them in a transaction
// of its own (Store::transact).

#include <openssl/crypto.h>

#include <algorithm>
#include <set>

#include "archive/store.h"

namespace archive {

namespace {

// Deletes the records of these ids and hashes, leaving a tombstone for
// each (a hash already tombstoned keeps its first time).
void bury(const Store::SqlRun& sql, const Store::SqlRows& idsAndHashes, const std::string& when) {
  for (const std::vector<std::string>& row : idsAndHashes) {
    sql("INSERT INTO tombstones (hash, retracted) VALUES (?, ?) ON CONFLICT (hash) DO NOTHING",
        {row[1], when});
    // The text and the JSON first: they refer to the record.
    sql("DELETE FROM record_texts WHERE id = ?", {row[0]});
    sql("DELETE FROM record_json WHERE id = ?", {row[0]});
    sql("DELETE FROM records WHERE id = ?", {row[0]});
  }
}

}  // namespace

long long Store::newUpload(const std::string& keyHash, const std::string& uploaded) {
  long long id = 0;
  transact([&](const SqlRun& sql) {
    SqlRows rows =
        sql("INSERT INTO uploads (key_hash, uploaded) VALUES (?, ?) RETURNING id", {keyHash, uploaded});
    if (rows.size() != 1) throw StoreError("an upload was not numbered");
    id = std::stoll(rows[0][0]);
  });
  return id;
}

std::vector<bool> Store::retracted(const std::vector<std::string>& hashes) {
  std::vector<bool> found(hashes.size(), false);
  if (hashes.empty()) return found;
  // One statement per 500 hashes: an upload of many records costs few
  // round trips (the tombstone table is usually empty or small).
  constexpr std::size_t kBatch = 500;
  std::set<std::string> gone;
  transact(
      [&](const SqlRun& sql) {
        for (std::size_t from = 0; from < hashes.size(); from += kBatch) {
          std::vector<std::string> batch(
              hashes.begin() + std::ptrdiff_t(from),
              hashes.begin() + std::ptrdiff_t(std::min(hashes.size(), from + kBatch)));
          std::string marks;
          for (std::size_t k = 0; k < batch.size(); ++k) marks += k ? ", ?" : "?";
          for (const std::vector<std::string>& row :
               sql("SELECT hash FROM tombstones WHERE hash IN (" + marks + ")", batch))
            gone.insert(row[0]);
        }
      },
      false);
  for (std::size_t k = 0; k < hashes.size(); ++k) found[k] = gone.count(hashes[k]) > 0;
  return found;
}

Retraction Store::retractUpload(long long upload, const std::string* keyHash,
                                const std::string& when) {
  Retraction outcome;
  std::string id = std::to_string(upload);
  transact([&](const SqlRun& sql) {
    SqlRows key = sql("SELECT key_hash FROM uploads WHERE id = ?", {id});
    if (key.empty()) {
      outcome.outcome = Retraction::NoSuchUpload;
      return;
    }
    const std::string& stored = key[0][0];
    if (keyHash && (keyHash->size() != stored.size() ||
                    CRYPTO_memcmp(keyHash->data(), stored.data(), stored.size()) != 0)) {
      outcome.outcome = Retraction::WrongKey;
      return;
    }
    SqlRows records = sql("SELECT id, hash FROM records WHERE upload_id = ? ORDER BY id", {id});
    bury(sql, records, when);
    sql("DELETE FROM uploads WHERE id = ?", {id});
    for (const std::vector<std::string>& row : records) outcome.ids.push_back(std::stoll(row[0]));
  });
  return outcome;
}

bool Store::retractRecord(long long id, const std::string& when) {
  bool found = false;
  transact([&](const SqlRun& sql) {
    SqlRows record = sql("SELECT id, hash FROM records WHERE id = ?", {std::to_string(id)});
    found = !record.empty();
    bury(sql, record, when);
  });
  return found;
}

std::vector<Tombstone> Store::tombstones() {
  std::vector<Tombstone> all;
  transact(
      [&](const SqlRun& sql) {
        for (const std::vector<std::string>& row :
             sql("SELECT hash, retracted FROM tombstones ORDER BY hash", {}))
          all.push_back({row[0], row[1]});
      },
      false);
  return all;
}

void Store::addTombstones(const std::vector<Tombstone>& tombstones) {
  transact([&](const SqlRun& sql) {
    for (const Tombstone& t : tombstones) {
      SqlRows records = sql("SELECT id, hash FROM records WHERE hash = ?", {t.hash});
      sql("INSERT INTO tombstones (hash, retracted) VALUES (?, ?) ON CONFLICT (hash) DO NOTHING",
          {t.hash, t.retracted});
      bury(sql, records, t.retracted);
    }
  });
}

}  // namespace archive
