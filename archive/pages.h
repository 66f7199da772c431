// SPDX-License-Identifier: MIT
#pragma once
// The archive's web pages, rendered on the server: they need no script
// (the Content-Security-Policy forbids any), and every text that came
// from an upload is escaped, so that no answer can become markup.

#include <string>
#include <vector>

#include "archive/store.h"
#include "archive/url.h"  // urlEncode, for the pages' links
#include "results/compare.h"
#include "results/privacy.h"

namespace archive {

// The selection a page shows, as the query string that asked for it.
struct PageRequest {
  Query query;
  std::string queryString;  // without the page's offset or cursor, already encoded
  std::string after;        // the cursor the page continues from ("" for none)
  long long start = 0;      // how many records of the selection come before the page
  std::string matchField;   // the form's field and text, to show them again
  std::string matchText;
  bool includeInconsistent = false;  // include=inconsistent was asked for
  bool logScale = false;             // scale=log: the chart's rating axis
  // The personal answers the reader may see (and search).
  results::PersonalFields shown = results::kNoPersonalFields;
};

// next: the cursor of the next page, "" on the last.
std::string recordsPage(const PageRequest& request, const std::vector<StoredRecord>& records,
                        const std::string& next);
// Where a record stands among the others of its program, and of those
// with its CPU answer: how many there are and how many it is faster than.
struct Standing {
  long long records = 0, slower = 0;
  long long sameCpu = 0, slowerSameCpu = 0;
  std::string cpu;
};

// The record as the reader may see it (see hideFromReader); standing is
// left out when null.
std::string recordPage(const StoredRecord& record, results::PersonalFields shown,
                       const Standing* standing);

// "/machines/ID": the page of a record's machine.
std::string machineHref(const results::Record& record);

// One machine: its records by date, each program's rating over time, its
// configurations, and a form to set it beside another machine (others:
// their ids and names).
struct MachinePage {
  std::string id;
  std::string name;
  std::vector<StoredRecord> records;  // oldest first
  std::vector<std::pair<std::string, std::string>> others;
  bool complete = true;  // false: the archive held more records than were read
};
std::string machinePage(const MachinePage& machine);

// Two machines side by side: per program, the mean of each rating and
// module rate, the ratio of the second to the first, the faster marked.
struct Beside {
  std::string id, name;
  std::vector<results::Record> records;
};
std::string sideBySidePage(const Beside& a, const Beside& b, bool includeInconsistent);
// The comparison of machines: the summary of each program. compared:
// the records it was made of; complete: false when the selection had more
// than it takes. column: the summary column the machines are sorted by
// (machine, n, median, cv, min, max, ratio, p), empty for fastest first.
std::string comparePage(const PageRequest& request, const results::Summary& summary,
                        long long compared, bool complete, const std::string& baselineText,
                        const std::string& column, bool ascending);
std::string errorPage(int status, const std::string& message);
extern const char* const kStylesheet;

// Text for HTML: control characters and invalid bytes shown as U+FFFD,
// then &, <, >, " and ' escaped.
std::string html(const std::string& text);

}  // namespace archive
