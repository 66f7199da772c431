// SPDX-License-Identifier: MIT
#include "archive/upload.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "archive/token.h"
#include "archive/upload_keys.h"
#include "archive/url.h"
#include "results/text.h"
#include "platform/http_client.h"

namespace archive {

using results::complain;

namespace {

// A file's name without the folders in front of it (either slash on
// Windows).
std::string baseName(const std::string& path) {
  // Without a slash the path is already a bare name; a path that ends in a slash gives an empty
  // one.
  std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
long long daysFromCivil(long long y, unsigned m, unsigned d) {
  // January and February count as months of the year before, so that a leap day falls at the end
  // of the counted year and shifts no later month.
  y -= m <= 2;
  long long era = (y >= 0 ? y : y - 399) / 400;
  unsigned yoe = static_cast<unsigned>(y - era * 400);
  unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era is 400 years, or 146097 days; 719468 moves day 0 to 1970-01-01. For 2026-12-25: era 5,
  // yoe 26, doy 299, doe 9795, so 730485 + 9795 - 719468 = 20812.
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

// Retry-After in seconds from now: a number of seconds, or an HTTP date
// ("Fri, 25 Dec 2026 06:00:00 GMT"); -1 when it is neither.
long long retryAfterSeconds(const std::string& value) {
  if (!value.empty() && std::all_of(value.begin(), value.end(), [](char c) {
        // Ten digits or more skip std::stoll, which would throw on a number too large for it; the
        // caller caps the wait anyway.
        return c >= '0' && c <= '9';
      }))
    return value.size() > 9 ? 999999999 : std::stoll(value);
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char weekday[4], month[4], zone[4];
  int day, year, hour, minute, second;
  // The widths of 3 leave room for the terminator in the four-byte buffers. All eight fields must
  // be read, so a date in another layout gives -1.
  if (std::sscanf(value.c_str(), "%3s, %d %3s %d %d:%d:%d %3s", weekday, &day, month, &year, &hour,
                  &minute, &second, zone) != 8 ||
      std::strcmp(zone, "GMT") != 0)
    return -1;
  int m = 0;
  while (m < 12 && std::strcmp(kMonths[m], month) != 0) ++m;
  // m is still 12 when no month name matched. A second of 60 is let through for leap seconds.
  if (m == 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return -1;
  long long at = daysFromCivil(year, m + 1, day) * 86400 + hour * 3600 + minute * 60 + second;
  long long now = std::chrono::duration_cast<std::chrono::seconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  // A date already past means no wait at all, which differs from the -1 of an unreadable value.
  return at > now ? at - now : 0;
}

// The server's own reason ({"error": "..."}), when it gave one.
std::string serverReason(const nlohmann::json& answer) {
  return answer.is_object() && answer.contains("error") && answer["error"].is_string()
             ? answer["error"].get<std::string>()
             : "";
}

// Answers worth asking again: the server will take the upload a moment
// later. Sending an upload again is safe: records that were stored the
// first time are answered as already present.
bool worthRetrying(const platform::HttpOutcome& o) {
  // Without an answer, only a refused or reset connection is tried again; the other failures are
  // reported at once.
  if (!o.answered())
    return o.failure == platform::HttpFailure::ConnectionRefused ||
           o.failure == platform::HttpFailure::ConnectionReset;
  return o.response.status == 429 || o.response.status == 503;
}

// Failures that every further file would meet as well.
bool endsTheUpload(const platform::HttpOutcome& o) {
  // A reset may concern one file alone, so the next is still tried; any other failure without an
  // answer stops the run.
  if (!o.answered()) return o.failure != platform::HttpFailure::ConnectionReset;
  int s = o.response.status;
  // 429 and 503 are here as well as in worthRetrying: they end the run once the retries are used
  // up, or at once when retrying is off.
  return s == 401 || s == 403 || s == 404 || s == 429 || s == 503;
}

// Retries come on top of the first attempt, so a file is sent at most four times.
constexpr int kRetries = 3;
constexpr long long kLongestWait = 60;  // seconds, whatever Retry-After says

}  // namespace

// Checks the settings first, then takes the files one by one: read, send with retries, report. A
// problem with one file clears allStored and the loop goes on; a failure that endsTheUpload
// recognises names the files left and leaves the loop. Either way control reaches the final check
// of stdout.
int upload(const UploadSettings& s) {
  platform::UrlParts url = platform::parseUrl(s.url);
  if (!url.valid) {
    complain("the URL must start with http:// or https:// and name a host: " + s.url);
    return 2;
  }
  // http://host[:port][/prefix]: the prefix is kept in front of the API
  // path (a server behind a reverse proxy); a query or fragment is not.
  std::string base = s.url.substr(0, s.url.find_first_of("?#", s.url.find("://") + 3));
  while (!base.empty() && base.back() == '/') base.pop_back();
  std::string where = platform::hostAndPort(url);

  std::string token;
  // The token is optional, and without one no Authorization header is sent. readToken has already
  // told the user what went wrong, so nothing is added here.
  if (!s.tokenFile.empty() && !readToken(s.tokenFile, token)) return 1;
  platform::HttpClientOptions options;
  if (!s.caFile.empty() && !platform::httpClientTakesCaFile()) {
    complain("--cacert is not taken here: add the authority to the system's certificate store "
             "(certutil -user -addstore Root " + s.caFile + ")");
    return 2;
  }
  // The file is read only to report an unreadable path clearly before anything is sent; the client
  // gets the path, and the text is dropped.
  if (!s.caFile.empty()) {
    std::string pem;
    if (!readWholeFile(s.caFile, pem)) {
      complain("cannot read the CA file " + s.caFile + ": " + std::strerror(errno));
      return 1;
    }
    options.caFile = s.caFile;
  }
  platform::HttpClient client(options);

  // Cleared by any file that fails or is stored in part, and never set again, so that one failure
  // decides the exit status whatever follows.
  bool allStored = true;
  for (std::size_t f = 0; f < s.files.size(); ++f) {
    const std::string& path = s.files[f];
    std::string body;
    if (!readWholeFile(path, body)) {
      complain("cannot read " + path + ": " + std::strerror(errno));
      allStored = false;
      continue;
    }
    platform::HttpRequest request;
    request.method = "POST";
    request.url = base + "/api/records?file=" + urlEncode(baseName(path));
    request.headers.push_back({"Content-Type", "text/plain"});
    if (!token.empty()) request.headers.push_back({"Authorization", "Bearer " + token});
    // The body is moved, not copied, and body is not used afterwards. The request lives outside
    // the retry loop, so each attempt sends the same one.
    request.body = std::move(body);

    platform::HttpOutcome outcome;
    long long waited = 0;
    int retries = 0;
    for (;;) {
      outcome = client.send(request);
      // Leaves the loop with the last outcome, good or bad; the code below tells them apart.
      if (!s.retry || retries == kRetries || !worthRetrying(outcome)) break;
      // Doubles with each retry: 1, 2, then 4 seconds, unless the server names its own wait.
      long long wait = 1LL << retries;
      const std::string* after = outcome.answered() ? outcome.response.header("Retry-After") : nullptr;
      // An unreadable Retry-After gives -1 and leaves the doubling wait in place; 0 is a valid
      // answer and retries at once.
      if (after && retryAfterSeconds(*after) >= 0) wait = retryAfterSeconds(*after);
      // A Retry-After of 3600 thus waits 60 seconds, and the three retries together sleep for at
      // most 180.
      wait = std::min(wait, kLongestWait);
      ++retries;
      complain(path + ": " +
               (outcome.answered() ? "the server at " + where + " answered " +
                                         std::to_string(outcome.response.status)
                                   : where + ": " + outcome.reason) +
               "; trying again in " + std::to_string(wait) + " s (" + std::to_string(retries) +
               " of " + std::to_string(kRetries) + ")");
      std::this_thread::sleep_for(std::chrono::seconds(wait));
      waited += wait;
    }
    // Ends the failure messages below. After three retries at the default waits it reads ",
    // retried 3 times over 7 s", which counts the sleeps and not the time spent sending. The
    // --no-retry note appears only where a retry would have been made.
    std::string tried =
        retries == 0 ? (s.retry || !worthRetrying(outcome) ? "" : " (not retried: --no-retry)")
                     : ", retried " +
                           (retries == 1 ? std::string("once") : std::to_string(retries) + " times") +
                           " over " + std::to_string(waited) + " s";

    if (!outcome.answered()) {
      using platform::HttpFailure;
      // These three failures can strike after the connection stands, so their message names the
      // file being sent; the others are reported as a failure to connect to the server.
      bool connecting = outcome.failure != HttpFailure::ConnectionReset &&
                        outcome.failure != HttpFailure::Stalled &&
                        outcome.failure != HttpFailure::Other;
      std::string hint = outcome.failure != HttpFailure::TlsNotTrusted ? ""
                         : platform::httpClientTakesCaFile()
                             ? " (use --cacert)"
                             : " (add its authority to the system's certificate store)";
      if (connecting)
        complain("cannot connect to " + where + ": " + outcome.reason + hint + tried);
      else
        complain("cannot send " + path + " to " + where + ": " + outcome.reason + tried);
      allStored = false;
      if (endsTheUpload(outcome)) {
        std::string rest;
        // Starts at f, not f + 1: the file that just failed was not stored either and belongs in
        // the list.
        for (std::size_t r = f; r < s.files.size(); ++r) rest += " " + s.files[r];
        complain("not sent:" + rest);
        break;
      }
      continue;
    }

    const platform::HttpResponse& response = outcome.response;
    // With exceptions off, a body that is not JSON becomes a discarded value, for which
    // is_object() is false; serverReason and the checks below rely on that.
    nlohmann::json answer = nlohmann::json::parse(response.body, nullptr, false);
    // 200 and 422 both go on to the per-record results below; any other status is explained and
    // counts as a failure.
    if (response.status != 200 && response.status != 422) {
      std::string reason;
      switch (response.status) {
        case 401:
          reason = token.empty() ? "a token is needed (--token-file)" : "the token was refused";
          break;
        case 403:
          reason = !token.empty() ? "the token was refused"
                                  : (serverReason(answer).empty() ? "uploads refused"
                                                                  : serverReason(answer));
          break;
        case 404:
          reason = "no archive there (is the URL right?)";
          break;
        case 429:
          reason = "too many uploads";
          break;
        case 503:
          reason = serverReason(answer).empty() ? "the server is not available now"
                                                : serverReason(answer);
          break;
        default:
          reason = serverReason(answer).empty() ? "refused" : serverReason(answer);
          break;
      }
      std::string what = "the server at " + where + " answered " +
                         std::to_string(response.status) + ": " + reason + tried;
      allStored = false;
      // A failure that would meet every file is told without a path and ends the loop; otherwise
      // the message names this file and the next one is tried.
      if (endsTheUpload(outcome)) {
        complain(what);
        std::string rest;
        for (std::size_t r = f; r < s.files.size(); ++r) rest += " " + s.files[r];
        complain("not sent:" + rest);
        break;
      }
      complain(path + ": " + what);
      continue;
    }
    // Anything else at that address (a web server's page, a proxy's error)
    // has stored nothing, whatever its status says.
    if (!answer.is_object() || !answer.contains("accepted") || !answer["accepted"].is_array()) {
      complain(path + ": the answer from " + where + " is not an archive's (is the URL right?)");
      allStored = false;
      continue;
    }
    // A list the server left out counts as 0: operator[] on this non-const object adds a null for
    // a missing key, and null is not an array.
    auto count = [&](const char* key) {
      return answer.is_object() && answer[key].is_array() ? answer[key].size() : 0;
    };
    std::string retracted = count("retracted") == 0
                                ? ""
                                : std::to_string(count("retracted")) + " taken back before, ";
    std::string line = path + ": " + std::to_string(count("accepted")) + " accepted, " +
                       std::to_string(count("duplicates")) + " already present, " + retracted +
                       std::to_string(count("rejected")) + " rejected\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    // The key that takes these records back is shown this once, and kept
    // for `benchresults retract`.
    if (answer["upload"].is_number_integer() && answer["delete_key"].is_string()) {
      long long id = answer["upload"];
      std::string key = answer["delete_key"];
      std::vector<long long> records;
      // Only accepted records are kept with the key; duplicates were stored before this upload and
      // are not listed.
      for (const auto& a : answer["accepted"])
        if (a.is_object() && a["id"].is_number_integer()) records.push_back(a["id"]);
      std::string reason, kept = uploadKeysFile();
      bool keptWell = keepUploadKey(base, id, key, records, reason);
      // The key is printed whether or not it could be kept, since the user may have no other copy.
      std::string note = path + ": upload " + std::to_string(id) + ", delete key " + key +
                         (keptWell ? " (kept in " + kept + ")" : "") + "\n";
      std::fwrite(note.data(), 1, note.size(), stdout);
      if (!keptWell) {
        complain("the delete key of upload " + std::to_string(id) + " could not be kept in " +
                 (kept.empty() ? std::string("a state file") : kept) + ": " + reason +
                 "; note it to take the upload back");
        // The records are stored all the same; the exit status only makes the lost key noticeable
        // to a script.
        allStored = false;
      }
    }
    if (answer.is_object() && answer["rejected"].is_array())
      for (const auto& r : answer["rejected"]) {
        if (!r.is_object() || !r["line"].is_number() || !r["reason"].is_string()) continue;
        complain(path + ":" + std::to_string(r["line"].get<long>()) + ": " +
                 r["reason"].get<std::string>());
      }
    // A 422 fails the run even if its list of rejected records is empty. Duplicates alone do not.
    if (response.status != 200 || count("rejected") != 0) allStored = false;
  }
  // What was stored is stored; but a summary that was lost (and with it a
  // delete key) is a failure to say.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    complain(std::string("cannot write the summary: ") + std::strerror(errno));
    return 1;
  }
  return allStored ? 0 : 1;
}

}  // namespace archive
