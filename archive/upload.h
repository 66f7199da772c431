// SPDX-License-Identifier: MIT
#pragma once
// `benchresults upload`: sends results files to an archive server through
// the platform's HTTP client, on every system the suite runs on.

#include <string>
#include <vector>

namespace archive {

struct UploadSettings {
  std::string url;
  std::vector<std::string> files;
  std::string tokenFile;
  std::string caFile;  // --cacert: trust the authorities in this PEM file
  bool retry = true;   // --no-retry turns it off
};

// Prints each upload's id and delete key and keeps them (upload_keys.h).
// Exit status: 0 when every file was stored whole (new records and records
// already present); 1 when a file could not be read or sent, the server
// refused it, a part of it was rejected, a delete key could not be kept or
// the summary could not be written; 2 for a bad URL.
int upload(const UploadSettings& settings);

}  // namespace archive
