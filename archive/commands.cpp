// SPDX-License-Identifier: MIT
#include "archive/commands.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "archive/pages.h"
#include "archive/server.h"
#include "archive/store.h"
#include "archive/token.h"
#include "platform/serving.h"
#include "results/text.h"

namespace archive {

using results::complain;

// Runs the copy of one archive into another, and the server, each returning its exit status. The
// copy carries the tombstones over first, then reads the records page by page and adds each page
// as one batch, counting what became of them. serve turns its settings into ServerOptions step by
// step and gives up at the first bad one, before the database is opened. It then opens the store,
// sets up the stop signals, binds the address, reports it and stays in run until the server stops.
int copyArchive(const CopySettings& s) {
  try {
    std::unique_ptr<Store> from = openStore(s.from), to = openStore(s.to);
    // The records taken back stay taken back in the copy.
    std::vector<Tombstone> tombstones = from->tombstones();
    // This goes before the first add, so that the target already knows which records were taken
    // back when they could come up.
    to->addTombstones(tombstones);
    Query page;
    page.sort = results::SortKey::File;  // upload order
    // Limits how many records are held in memory at once. With 12000 records the offsets 0, 5000
    // and 10000 bring rows, and 15000 brings none and ends the loop.
    page.limit = 5000;
    long long copied = 0, present = 0, buried = 0;
    for (;; page.offset += page.limit) {
      std::vector<StoredRecord> rows = from->select(page);
      if (rows.empty()) break;
      std::vector<NewRecord> batch;
      for (StoredRecord& r : rows) {
        NewRecord n;
        // The file name is read out of r.record, so this has to come before the record is moved
        // from below.
        n.file = r.record.file;
        n.raw = std::move(r.raw);
        n.hash = std::move(r.hash);
        n.source = std::move(r.source);
        n.uploaded = std::move(r.uploaded);
        n.consistent = r.consistent;
        n.record = std::move(r.record);
        batch.push_back(std::move(n));
      }
      // Each answer raises one counter: retracted is asked first, then added, and what is neither
      // was present.
      for (const Stored& stored : to->add(batch))
        ++(stored.retracted ? buried : stored.added ? copied : present);
    }
    // A record taken back from the copy before is left out of it.
    std::string line = std::to_string(copied) + " records copied, " + std::to_string(present) +
                       " already present, " +
                       (buried ? std::to_string(buried) + " taken back there before and left out, "
                               : std::string()) +
                       std::to_string(tombstones.size()) + " retracted records' tombstones\n";
    // The copy is made; but a summary that was lost is a failure to say.
    if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size() || std::fflush(stdout) != 0) {
      complain(std::string("cannot write the summary: ") + std::strerror(errno));
      return 1;
    }
    return 0;
  } catch (const StoreError& e) {
    complain(e.what());
    return 1;
  }
}

int uploadsPerMinute(const std::string& text) {
  // The search gives npos when the text is digits throughout; the minimum turns that into the
  // length, so "0" has one digit and an empty unit.
  std::size_t digits = std::min(text.find_first_not_of("0123456789"), text.size());
  // Without digits std::stoi would throw; at most six, up to 999999, stay within an int.
  if (digits == 0 || digits > 6) return -1;
  std::string unit = text.substr(digits);
  int rate = std::stoi(text.substr(0, digits));
  // "60/min" gives 60 and "0" gives 0, but "60" without its unit gives -1.
  return unit == "/min" || (unit.empty() && rate == 0) ? rate : -1;
}

int ServeSettings::defaultThreads() {
  // hardware_concurrency may return 0 when the number is not known; the lower bound makes that one
  // thread.
  return int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
}

int serve(const ServeSettings& s) {
  ServerOptions options;
  // The last colon separates the port, so "[::1]:8080" splits into "[::1]" and "8080"; the
  // brackets are then taken off the host.
  std::size_t colon = s.listen.rfind(':');
  try {
    if (colon == std::string::npos) throw std::invalid_argument("no port");
    options.host = s.listen.substr(0, colon);
    if (options.host.size() > 1 && options.host.front() == '[' && options.host.back() == ']')
      options.host = options.host.substr(1, options.host.size() - 2);
    std::size_t used = 0;
    options.port = std::stoi(s.listen.substr(colon + 1), &used);
    // std::stoi stops at the first character that is no digit, so "80x" would pass as 80 if the
    // length used were not compared.
    if (used != s.listen.size() - colon - 1 || options.port < 0 || options.port > 65535)
      throw std::invalid_argument("bad port");
  } catch (const std::exception&) {
    complain("--listen wants HOST:PORT, e.g. 127.0.0.1:8080, not " + s.listen);
    return 1;
  }
  int rate = uploadsPerMinute(s.uploadRate);
  if (rate < 0) {
    complain("--upload-rate wants N/min (0 for no limit), not " + s.uploadRate);
    return 2;
  }
  if (!s.tokenFile.empty() && !readToken(s.tokenFile, options.token)) return 1;
  std::string error;
  if (!results::parsePersonalFields(s.publicFields, options.publicFields, error)) {
    complain("--public-fields: " + error);
    return 1;
  }
  options.maxUpload = s.maxUpload;
  options.threads = s.threads;
  options.headerSeconds = s.headerTimeout;
  options.bodySeconds = s.bodyTimeout;
  options.idleSeconds = s.idleTimeout;
  options.maxConnections = s.maxConnections;
  options.maxPerAddress = s.maxPerAddress;
  options.uploadsPerMinute = rate;
  options.trustedProxy = s.trustProxy;
  options.logRequests = !s.quiet;

  // Declared before the server, so that it is destroyed after it: the server is given a reference
  // to this store.
  std::unique_ptr<Store> store;
  try {
    store = openStore(s.db);
  } catch (const StoreError& e) {
    complain(e.what());
    return 1;
  }
  Server server(*store, options);
  // Before the server's threads start, so that they leave the signals to
  // this one.
  platform::StopSignals stopSignals([&] { server.stop(); });
  try {
    server.bind();
  } catch (const std::exception& e) {
    complain(std::string(e.what()) + ": " + std::strerror(errno));
    return 1;
  }
  // A PostgreSQL connection string can hold a password, so the line below prints the name of the
  // system in its place.
  bool postgres = s.db.compare(0, 8, "postgres") == 0;
  complain(
      "archiving into " + (postgres ? std::string("PostgreSQL") : s.db) + " (schema version " +
      std::to_string(store->schemaVersion()) + "), listening on http://" +
      (options.host.find(':') != std::string::npos ? "[" + options.host + "]" : options.host) +
      ":" + std::to_string(server.port()) + "; up to " + std::to_string(server.capacity()) +
      " connections on " + std::to_string(options.threads) + " threads" +
      (options.token.empty() ? "; uploads from this machine only" : "; uploads need the token"));
  server.run();
  complain("stopped");
  return 0;
}

}  // namespace archive
