// SPDX-License-Identifier: MIT
#pragma once
// The archive's routes: the JSON and CSV API, the upload, and the web
// pages, over one Store. Reading is open to everyone, but only the token
// shows the personal answers the operator did not make public; uploading
// needs the token when one is set, and otherwise comes from loopback only.

#include <cstddef>
#include <string>

#include "archive/http.h"
#include "archive/store.h"
#include "results/privacy.h"

namespace archive {

struct RouteOptions {
  std::string token;  // empty: uploads from loopback only
  std::size_t maxUpload = 4 << 20;
  int uploadsPerMinute = 0;  // per client address; 0: no limit
  bool logRequests = false;  // the upload's outcome on stderr
  // The personal answers a reader without the token sees; a reader with
  // it sees them all.
  results::PersonalFields publicFields = results::kNoPersonalFields;
};

// The table of every route; the store must outlive it.
RouteTable archiveRoutes(Store& store, const RouteOptions& options);

// True for 127.0.0.0/8, ::1 and IPv4-mapped loopback addresses.
bool isLoopback(const std::string& address);

}  // namespace archive
