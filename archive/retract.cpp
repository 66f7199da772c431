// SPDX-License-Identifier: MIT
#include "archive/retract.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "archive/token.h"
#include "archive/upload_keys.h"
#include "platform/http_client.h"
#include "results/text.h"

namespace archive {

using results::complain;

// Sends one DELETE request for an upload and turns the answer into an exit status. The credential
// is settled first, from the token file, then the key given, then the one kept for this server, so
// a run without any stops before a request is sent. The JSON answer supplies the reason for a
// refusal or the count for the summary.
int retract(const RetractSettings& s) {
  platform::UrlParts url = platform::parseUrl(s.url);
  if (!url.valid) {
    complain("the URL must start with http:// or https:// and name a host: " + s.url);
    return 2;
  }
  std::string authorization;
  if (!s.tokenFile.empty()) {
    std::string token;
    if (!readToken(s.tokenFile, token)) return 1;
    authorization = "Bearer " + token;
  } else if (!s.key.empty()) {
    authorization = "Key " + s.key;
  } else if (std::optional<std::string> kept = findUploadKey(s.url, s.upload)) {
    authorization = "Key " + *kept;
  } else {
    std::string file = uploadKeysFile();
    complain("no delete key for upload " + std::to_string(s.upload) + " to " + serverBase(s.url) +
             (file.empty() ? std::string() : " in " + file) + "; give it with --key");
    return 1;
  }
  if (!s.caFile.empty() && !platform::httpClientTakesCaFile()) {
    complain("--cacert is not taken here: add the authority to the system's certificate store");
    return 2;
  }
  platform::HttpClientOptions options;
  options.caFile = s.caFile;
  platform::HttpClient client(options);
  platform::HttpRequest request;
  request.method = "DELETE";
  request.url = serverBase(s.url) + "/api/uploads/" + std::to_string(s.upload);
  request.headers.push_back({"Authorization", authorization});
  platform::HttpOutcome outcome = client.send(request);
  std::string where = platform::hostAndPort(url);
  if (!outcome.answered()) {
    complain("cannot reach " + where + ": " + outcome.reason);
    return 1;
  }
  // With exceptions off, a body that is not JSON parses to a discarded value; is_object() is then
  // false and the fallbacks below apply.
  nlohmann::json answer = nlohmann::json::parse(outcome.response.body, nullptr, false);
  if (outcome.response.status != 200) {
    // On a non-const object, [] adds a null for a missing "error", so is_string() fails and the
    // status stands in, e.g. "status 502".
    std::string reason = answer.is_object() && answer["error"].is_string()
                             ? answer["error"].get<std::string>()
                             : "status " + std::to_string(outcome.response.status);
    complain("upload " + std::to_string(s.upload) + ": the server at " + where + " answered " +
             std::to_string(outcome.response.status) + ": " + reason);
    return 1;
  }
  std::size_t records =
      answer.is_object() && answer["retracted"].is_array() ? answer["retracted"].size() : 0;
  std::string line = "upload " + std::to_string(s.upload) + ": " + std::to_string(records) +
                     (records == 1 ? " record" : " records") + " taken back\n";
  // Output is buffered, so a full disk may show only at the flush. The server has already answered
  // 200 by now: status 1 from here does not mean the upload is still there.
  if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size() || std::fflush(stdout) != 0) {
    complain(std::string("cannot write the summary: ") + std::strerror(errno));
    return 1;
  }
  return 0;
}

}  // namespace archive
