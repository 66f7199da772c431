// SPDX-License-Identifier: MIT
#pragma once
// The delete keys that `benchresults upload` was given, kept for `benchresults
// retract` in a file only the user can read: one line per upload, its
// server, upload id, key and record ids, separated by tabs.

#include <optional>
#include <string>
#include <vector>

namespace archive {

// $XDG_STATE_HOME/benchresults/uploads (by default
// ~/.local/state/benchresults/uploads; on Windows under %LOCALAPPDATA%);
// empty when the system names no home.
std::string uploadKeysFile();

// Appends an upload's line; false with the reason.
bool keepUploadKey(const std::string& server, long long upload, const std::string& key,
                   const std::vector<long long>& records, std::string& reason);

// The key kept for that upload on that server, if any.
std::optional<std::string> findUploadKey(const std::string& server, long long upload);

// A server's URL as the file keeps it: without a query and trailing '/'.
std::string serverBase(const std::string& url);

}  // namespace archive
