// SPDX-License-Identifier: MIT
#pragma once
// Whether a record's own figures agree with each other, as they always do
// in a record the programs filed: a hand-edited rating (a table that says
// 99999.999 MWIPS while its spreadsheet line still says 153.222) does not.
// Such a record is kept and shown, with the reasons, but left out of
// comparisons and rankings unless they are asked to include it.
//
// Every check allows for the rounding of the digits as filed.
// Whetstone records: each value of the spreadsheet line against the table,
// the module times against the total time, and the pass count that MWIPS
// and the total time imply against the one each module's rate and time
// imply (a whole number, where the digits are fine enough to tell).
// Dhrystone records: Dhrystones per second against microseconds per run,
// and the VAX MIPS rating against Dhrystones per second.

#include <string>
#include <vector>

#include "results/record.h"

namespace results {

// Why the record's figures disagree; empty when they agree.
std::vector<std::string> inconsistencies(const Record& record);

inline bool isConsistent(const Record& record) { return inconsistencies(record).empty(); }

}  // namespace results
