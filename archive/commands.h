// SPDX-License-Identifier: MIT
#pragma once
// The archive's server commands: the server and the copy of one archive
// database into another, each with its settings (the program benchresults
// gives them their command line; the upload client is archive/upload.h).

#include <string>
#include <vector>

namespace archive {

struct ServeSettings {
  std::string db = "results.sqlite";
  std::string listen = "127.0.0.1:8080";
  std::string tokenFile;
  std::size_t maxUpload = 4 << 20;
  int threads = defaultThreads();  // event threads
  int headerTimeout = 10, bodyTimeout = 60, idleTimeout = 5;  // seconds
  int maxConnections = 4096;
  int maxPerAddress = 64;
  std::string uploadRate = "60/min";  // per client address; "0": no limit
  std::string trustProxy;             // the proxy whose X-Forwarded-For counts
  bool quiet = false;
  // "run_by,from,email" or a part of it: the personal answers shown to
  // readers without the token.
  std::string publicFields;

  // The number of cores, at most 8.
  static int defaultThreads();
};

struct CopySettings {
  std::string from, to;
};

// The value of --upload-rate, "N/min" or "0", as uploads a minute; -1
// when it is neither.
int uploadsPerMinute(const std::string& text);

// Exit status: 0 when the server stopped on a signal, 1 when it could not
// start (database, address, token file).
int serve(const ServeSettings& settings);

// Copies every record of one archive database into another (SQLite to
// PostgreSQL, or a backup), in upload order, with its file, upload time
// and source; records already there are kept once. Exit status: 0 when
// all were copied, 1 when a database could not be used.
int copyArchive(const CopySettings& settings);

}  // namespace archive
