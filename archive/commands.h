#pragma once
// `benchresults serve` and `benchresults upload`: the archive's server and
// its client as subcommands of benchresults.

#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace archive {

struct ServeSettings {
  std::string db = "results.sqlite";
  std::string listen = "127.0.0.1:8080";
  std::string tokenFile;
  std::size_t maxUpload = 4 << 20;
  int threads = 8;
  bool quiet = false;
};

struct UploadSettings {
  std::string url;
  std::vector<std::string> files;
  std::string tokenFile;
};

struct CopySettings {
  std::string from, to;
};

class Commands {
 public:
  // Adds the two subcommands to the program's command line.
  explicit Commands(CLI::App& app);
  // True when the command line chose one of them.
  bool chosen() const;
  // Runs the chosen one; returns the exit status.
  int run();

 private:
  CLI::App* serve_;
  CLI::App* upload_;
  CLI::App* copy_;
  ServeSettings serveSettings_;
  UploadSettings uploadSettings_;
  CopySettings copySettings_;
};

// Exit status: 0 when the server stopped on a signal, 1 when it could not
// start (database, address, token file).
int serve(const ServeSettings& settings);

// Exit status: 0 when every file was stored whole (new records and records
// already present); 1 when a file could not be read or sent, the server
// refused it, or a part of it was rejected; 2 for a bad URL.
int upload(const UploadSettings& settings);

// Copies every record of one archive database into another (SQLite to
// PostgreSQL, or a backup), in upload order, with its file, upload time
// and source; records already there are kept once. Exit status: 0 when
// all were copied, 1 when a database could not be used.
int copyArchive(const CopySettings& settings);

}  // namespace archive
