// SPDX-License-Identifier: MIT
#pragma once
// The command line of the archive's commands: `upload` and `retract`
// (every build),
// `serve` and `copy-archive` (builds with the archive's server) as
// subcommands of benchresults.

#include "archive/commands.h"
#include "archive/retract.h"
#include "archive/upload.h"

namespace CLI {
class App;
}

namespace benchresults {

class ArchiveCommands {
 public:
  // Adds the subcommands to the program's command line.
  explicit ArchiveCommands(CLI::App& app);
  // True when the command line chose one of them.
  bool chosen() const;
  // Runs the chosen one; returns the exit status.
  int run();

 private:
  CLI::App* serve_ = nullptr;
  CLI::App* upload_ = nullptr;
  CLI::App* copy_ = nullptr;
  CLI::App* retract_ = nullptr;
  archive::UploadSettings uploadSettings_;
  archive::RetractSettings retractSettings_;
#ifdef BENCHRESULTS_ARCHIVE
  archive::ServeSettings serveSettings_;
  archive::CopySettings copySettings_;
#endif
};

}  // namespace benchresults
