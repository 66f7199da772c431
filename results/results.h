// SPDX-License-Identifier: MIT
#pragma once
// The results library: reading, selecting, comparing and formatting the
// records of results files, for every program that handles them (the
// benchresults command line, the archive server). How a server uses it:
//
//   // An upload body: the same records and the same reports (file:line and
//   // reason) as `benchresults list` gives for that file.
//   ParseOutcome parsed = parseText(uploadName, body);
//   for (const Problem& p : parsed.problems) reply(describe(p));
//   // Record::raw holds each record's bytes as filed: hash them to store
//   // a record once.
//
//   // The command line's selection on records held in memory.
//   Selection selection;
//   selection.program = programNamed("whetcal");          // --program
//   FieldMatch match;
//   if (std::string error = parseMatch("cpu=pentium", match); error.empty())
//     selection.matches.push_back(match);                 // --match (all must hold)
//   selection.sort = *sortKeyNamed("rating");             // --sort
//   selection.reverse = false;                            // --reverse
//   std::vector<Problem> copies;                          // duplicates left out
//   std::vector<Record> shown = selectRecords(std::move(records), selection, &copies);
//
//   // The outputs: a fresh formatter for each response.
//   std::string json = makeJsonFormatter()->render(shown);   // {"schema": 1, "records": [...]}
//   nlohmann::ordered_json one = recordJson(shown[0]);       // one record, same keys
//   std::string groups = makeCompareFormatter({CompareFormat::Json, baseline, {}})->render(shown);
//   // FormatError from render: a --baseline that names no group (a 400).
//   std::string csv = makeCsvFormatter()->render(shown);
//   std::string svg = makeChartFormatter(chartOptions)->render(shown);
//
// A server streaming a large answer calls begin(), add() and finish() on a
// formatter instead of render(), sending the text as it grows.

#include "results/compare.h"    // IWYU pragma: export
#include "results/formatter.h"  // IWYU pragma: export
#include "results/machine.h"    // IWYU pragma: export
#include "results/parser.h"     // IWYU pragma: export
#include "results/record.h"     // IWYU pragma: export
#include "results/select.h"     // IWYU pragma: export
