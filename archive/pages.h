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
  // The personal answers the reader may see (and search).
  results::PersonalFields shown = results::kNoPersonalFields;
};

// next: the cursor of the next page, "" on the last.
std::string recordsPage(const PageRequest& request, const std::vector<StoredRecord>& records,
                        const std::string& next);
// The record as the reader may see it (see hideFromReader).
std::string recordPage(const StoredRecord& record, results::PersonalFields shown);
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
