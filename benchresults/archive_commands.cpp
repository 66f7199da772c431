// SPDX-License-Identifier: MIT
#include "benchresults/archive_commands.h"

#include <CLI/CLI.hpp>

#include "benchresults/inputs.h"
#include "results/privacy.h"

namespace benchresults {

// Adds the archive subcommands to the command line, then runs the one the user picked. The
// constructor ties each option to a field of a settings member, and CLI11 writes into those fields
// while it parses, so this object must stay alive and in place until parsing ends. After that,
// chosen() tells whether one of these subcommands was given, and run() hands the filled settings
// to the matching archive function and returns its status. The server and database copy commands
// exist only in builds with BENCHRESULTS_ARCHIVE; upload and retract are always there.
ArchiveCommands::ArchiveCommands(CLI::App& app) {
#ifdef BENCHRESULTS_ARCHIVE
  serve_ =
      app.add_subcommand("serve", "an HTTP server that archives uploaded results in a database");
  // capture_default_str() takes the field's value at this moment for the help text, so the
  // settings need their defaults before this constructor body runs.
  serve_
      ->add_option("--db", serveSettings_.db,
                   "SQLite file (created when missing) or postgresql://... URI")
      ->capture_default_str();
  serve_->add_option("--listen", serveSettings_.listen, "address and port to listen on")
      ->capture_default_str();
  serve_
      ->add_option("--token-file", serveSettings_.tokenFile,
                   "uploads need the token in FILE (without it, only uploads from this machine)")
      ->type_name("FILE");
  // Both bounds are accepted: 1024 bytes up to 1 << 30, which is 1073741824 bytes (1 GiB).
  serve_->add_option("--max-upload", serveSettings_.maxUpload, "largest upload in bytes")
      ->capture_default_str()
      ->check(CLI::Range(std::size_t(1024), std::size_t(1) << 30));
  serve_
      ->add_option("--threads", serveSettings_.threads,
                   "event threads, each serving many connections (default: the cores, at most 8)")
      ->check(CLI::Range(1, 256));
  serve_
      ->add_option("--public-fields", serveSettings_.publicFields,
                   "personal answers shown to readers without the token: run_by,from,email or "
                   "a part of it (default: none)")
      ->type_name("LIST")
      ->check([](const std::string& list) {
        // The parsed fields are thrown away, since this only tests the list; the setting keeps the
        // text as typed. CLI11 takes an empty string as a pass and other text as the error
        // message, so a failed parse has to fill error.
        results::PersonalFields fields;
        std::string error;
        return results::parsePersonalFields(list, fields, error) ? std::string() : error;
      });
  // This and the two timeouts below accept 1 to 3600 seconds, so 0 is a usage error and can't
  // serve to switch a timeout off.
  serve_
      ->add_option("--header-timeout", serveSettings_.headerTimeout,
                   "seconds from a connection's start to its request's whole head (else 408)")
      ->capture_default_str()
      ->check(CLI::Range(1, 3600));
  serve_
      ->add_option("--body-timeout", serveSettings_.bodyTimeout,
                   "seconds from a request's head to the end of its body (else 408)")
      ->capture_default_str()
      ->check(CLI::Range(1, 3600));
  serve_
      ->add_option("--idle-timeout", serveSettings_.idleTimeout,
                   "seconds a connection may send nothing before it is closed")
      ->capture_default_str()
      ->check(CLI::Range(1, 3600));
  serve_
      ->add_option("--max-connections", serveSettings_.maxConnections,
                   "connections held at once; more are refused")
      ->capture_default_str()
      ->check(CLI::Range(1, 1 << 20));
  // Checked on its own, from 1 to 1048576; parsing does not compare it with --max-connections.
  serve_
      ->add_option("--max-connections-per-address", serveSettings_.maxPerAddress,
                   "connections held at once from one client address; more are refused")
      ->capture_default_str()
      ->check(CLI::Range(1, 1 << 20));
  serve_
      ->add_option("--upload-rate", serveSettings_.uploadRate,
                   "uploads a minute from one client address (N/min; 0: no limit); more get 429")
      ->capture_default_str()
      ->check([](const std::string& rate) {
        // A negative result marks text that is not a rate, while 0 passes because it means no
        // limit.
        return archive::uploadsPerMinute(rate) < 0 ? "wants N/min (0 for no limit)" : "";
      });
  serve_
      ->add_option("--trust-proxy", serveSettings_.trustProxy,
                   "believe X-Forwarded-For from this address only (a reverse proxy)")
      ->type_name("ADDRESS");
  serve_->add_flag("-q,--quiet", serveSettings_.quiet, "no line per request on stderr");
  serve_->footer(
      "Stops on SIGINT or SIGTERM. Exit status: 0 stopped by a signal; 1 the database, the address "
      "or the token file could not be used; 2 usage error.");
#endif
  upload_ = app.add_subcommand("upload", "send results files to an archive server");
  // CLI11 fills positionals in the order they are added. URL has to come before FILES, which takes
  // a list, or the address would be read as a file name.
  upload_->add_option("URL", uploadSettings_.url, "the server, e.g. http://host:8080")->required();
  upload_->add_option("FILES", uploadSettings_.files, "results files or directories")
      ->required()
      ->type_name("FILE");
  upload_->add_option("--token-file", uploadSettings_.tokenFile, "the server's upload token")
      ->type_name("FILE");
  upload_
      ->add_option("--cacert", uploadSettings_.caFile,
                   "trust the certificate authorities in FILE (PEM) for https://")
      ->type_name("FILE");
  // The leading ! makes this a negative flag: giving --no-retry stores false in retry, and leaving
  // it out keeps the field's initial value.
  upload_->add_flag("!--no-retry", uploadSettings_.retry,
                    "fail at once on a refused or reset connection and on 429 and 503 answers");
  upload_->footer(
      "Prints per file the records accepted, already present and rejected (with their line and "
      "reason on stderr), and the upload's id and delete key, which are kept for retract in "
      "$XDG_STATE_HOME/benchresults/uploads (~/.local/state/...). A refused or reset connection and a 429 or 503 answer are tried "
      "again up to 3 times, after the server's Retry-After or 1, 2, 4 s.\nExit status: 0 every "
      "file stored whole; 1 a file could not be read or sent, was refused, or a part of it was "
      "rejected; 2 usage error.");
  retract_ = app.add_subcommand("retract", "take an upload back from an archive server");
  retract_->add_option("URL", retractSettings_.url, "the server, e.g. http://host:8080")->required();
  // Zero, negative numbers and text that is not a number end as usage errors before any request is
  // made.
  retract_->add_option("UPLOAD_ID", retractSettings_.upload, "the upload's id, as upload printed it")
      ->required()
      ->check(CLI::PositiveNumber);
  retract_
      ->add_option("--key", retractSettings_.key,
                   "the upload's delete key (default: the one upload kept)")
      ->type_name("KEY");
  retract_
      ->add_option("--token-file", retractSettings_.tokenFile,
                   "the server's token in FILE: the operator takes any upload back")
      ->type_name("FILE");
  retract_
      ->add_option("--cacert", retractSettings_.caFile,
                   "trust the certificate authorities in FILE (PEM) for https://")
      ->type_name("FILE");
  retract_->footer(
      "Deletes the upload's records from the archive; the server keeps only their hashes, so "
      "that they are not stored again.\nExit status: 0 taken back; 1 no key, the key or token "
      "was refused, no such upload, or the server could not be reached; 2 usage error.");
#ifdef BENCHRESULTS_ARCHIVE
  copy_ =
      app.add_subcommand("copy-archive", "copy every record of an archive database into another");
  // FROM is added before TO, and that order sets the direction of the copy; swapping the two would
  // make the first argument the target.
  copy_->add_option("FROM", copySettings_.from, "SQLite file or postgresql://... URI")->required();
  copy_
      ->add_option("TO", copySettings_.to,
                   "SQLite file (created when missing) or postgresql://... URI")
      ->required();
  copy_->footer(
      "Records keep their file, upload time and source; those already in TO are kept "
      "once, so a copy can be run again.\nExit status: 0 copied; 1 a database could not "
      "be used; 2 usage error.");
#endif
}

// Ask this before run(), which treats anything it doesn't recognise as an upload.
bool ArchiveCommands::chosen() const {
  // Without BENCHRESULTS_ARCHIVE the serve and copy subcommands are not created, so a null pointer
  // is skipped here rather than dereferenced.
  for (const CLI::App* command : {serve_, upload_, copy_, retract_})
    if (command && command->parsed()) return true;
  return false;
}

// Tests the other subcommands first and falls through to upload, so it is meant to be called only
// when chosen() is true. The value returned is the exit status.
int ArchiveCommands::run() {
#ifdef BENCHRESULTS_ARCHIVE
  if (serve_->parsed()) return archive::serve(serveSettings_);
  if (copy_->parsed()) return archive::copyArchive(copySettings_);
#endif
  if (retract_->parsed()) return archive::retract(retractSettings_);
  // A directory stands for the results files below it, as for every other
  // command.
  std::vector<Input> inputs;
  // Expansion comes before any sending: if it fails, the command ends with status 1 and no file
  // has been uploaded.
  if (!expandInputs(uploadSettings_.files, inputs)) return 1;
  // Works on a copy, so the parsed settings stay as typed while the URL, token file, CA file and
  // retry choice carry over. Only the file list is rebuilt: one directory argument holding two
  // results files becomes two entries.
  archive::UploadSettings upload = uploadSettings_;
  upload.files.clear();
  for (const Input& input : inputs) upload.files.push_back(input.path);
  return archive::upload(upload);
}

}  // namespace benchresults
