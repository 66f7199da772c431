// SPDX-License-Identifier: MIT
#include "archive/upload_keys.h"

#include "platform/user_state.h"

namespace archive {

// Keeps delete keys as tab-separated lines in a per-user state file and looks them up again.
// Writing and searching both pass the server through serverBase, so that differently written URLs
// of one server meet in the same text. Lines are only appended, and a search reads the whole file.
std::string uploadKeysFile() {
  std::string folder = platform::userStateDirectory("benchresults");
  return folder.empty() ? "" : folder + "/uploads";
}

std::string serverBase(const std::string& url) {
  std::size_t scheme = url.find("://");
  std::string base =
      url.substr(0, url.find_first_of("?#", scheme == std::string::npos ? 0 : scheme + 3));
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

bool keepUploadKey(const std::string& server, long long upload, const std::string& key,
                   const std::vector<long long>& records, std::string& reason) {
  std::string file = uploadKeysFile();
  if (file.empty()) {
    reason = "no home folder to keep it in";
    return false;
  }
  std::string ids;
  // Record ids are joined by commas, as in 7,9; an upload without any leaves the last field empty.
  for (long long id : records) ids += (ids.empty() ? "" : ",") + std::to_string(id);
  return platform::appendPrivately(
      file, serverBase(server) + "\t" + std::to_string(upload) + "\t" + key + "\t" + ids + "\n",
      reason);
}

std::optional<std::string> findUploadKey(const std::string& server, long long upload) {
  std::string text, reason;
  std::string file = uploadKeysFile();
  if (file.empty() || !platform::readPrivate(file, text, reason)) return std::nullopt;
  // The closing tab keeps upload 12 from matching the line of upload 123.
  std::string wanted = serverBase(server) + "\t" + std::to_string(upload) + "\t";
  std::optional<std::string> key;
  for (std::size_t begin = 0; begin < text.size();) {
    std::size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    if (text.compare(begin, wanted.size(), wanted) == 0) {
      std::size_t from = begin + wanted.size();
      std::size_t tab = text.find('\t', from);
      // The search goes on after a match, so the latest line for an upload wins.
      key = text.substr(from, (tab < end ? tab : end) - from);
    }
    begin = end + 1;
  }
  return key;
}

}  // namespace archive
