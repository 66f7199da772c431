// SPDX-License-Identifier: MIT
#pragma once
// Turns the bytes of an uploaded results file into records to store, with
// the same parser as the command line: each record keeps its lines exactly
// as uploaded and a hash of them, so that the same record uploaded twice
// (from a file with CR LF or LF line ends) is kept once, and is marked when
// its own figures disagree. A large upload is read in parts on worker
// threads.

#include <string>
#include <string_view>
#include <vector>

#include "archive/store.h"
#include "results/record.h"

namespace archive {

struct Ingested {
  std::vector<NewRecord> records;
  std::vector<results::Problem> problems;
};

Ingested ingest(const std::string& file, std::string_view body, const std::string& source,
                const std::string& uploaded);

// Lower-case hex SHA-256 of the record's lines with LF line ends.
std::string recordHash(std::string_view raw);

// The current time in UTC as "2026-12-24T10:00:00Z".
std::string utcNow();

}  // namespace archive
