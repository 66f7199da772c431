// SPDX-License-Identifier: MIT
#pragma once
// `benchresults retract`: takes an upload back from an archive server, by
// the delete key the upload was given (or the server's token).

#include <string>

namespace archive {

struct RetractSettings {
  std::string url;
  long long upload = 0;
  std::string key;        // empty: the one `upload` kept (upload_keys.h)
  std::string tokenFile;  // the operator: the server's token in place of a key
  std::string caFile;
};

// Exit status: 0 when the upload's records were deleted; 1 when there was
// no key, the server refused it or could not be reached, or the summary
// could not be written; 2 for a bad URL.
int retract(const RetractSettings& settings);

}  // namespace archive
