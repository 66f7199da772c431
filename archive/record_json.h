// SPDX-License-Identifier: MIT
#pragma once
// A stored record in the JSON of the API: the schema of `benchresults
// json`, with its archive id and upload time in front (the uploader's
// address is kept but not published), the verdict of its own figures
// after, and the personal answers only where the reader may see them.
//
// The pages of /api/records hold many records, each read from the members
// that were written when it was stored (pageMembers), so that a page reads
// no record text again; one record (/api/records/ID) is written from the
// record itself. Both give the same bytes.

#include <string>
#include <string_view>

#include "archive/store.h"
#include "results/json_writer.h"
#include "results/privacy.h"

namespace archive {

// The record's object, started and not ended (the caller may add
// members), into the writer; with its text as filed when withRaw.
void writeRecord(results::JsonWriter& w, const StoredRecord& row, bool withRaw,
                 results::PersonalFields shown);

// The members that follow "id" in the record's object as an element of
// the "records" array of a page's top object (indented as there), every
// personal answer included.
std::string pageMembers(const results::Record& record, const std::string& uploaded);
// Those of a record about to be stored: its own when made already.
std::string pageMembers(const NewRecord& record);

// Such an element, its members as pageMembers wrote them and the personal
// answers not shown left out, appended to out where a writer's rawValue()
// put it.
void appendPageRecord(std::string& out, long long id, std::string_view members,
                      results::PersonalFields shown);

}  // namespace archive
