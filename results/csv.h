// SPDX-License-Identifier: MIT
#pragma once
// One CSV cell, shared by the record and the comparison outputs.

#include <string>
#include <string_view>

#include "results/formatter.h"

namespace results {

// RFC 4180: quoted when it holds a comma, a quote or a line break, and
// also when it starts or ends with a blank, which some spreadsheets would
// otherwise trim (the e-mail answer of a run without questions is " ").
// An answer that a spreadsheet would take for a formula (it starts with
// =, +, -, @, a tab or a carriage return) gets a leading ' unless
// options.raw; NUL never goes out, and on a terminal neither does any
// other control character or a bidirectional override.
std::string csvCell(std::string_view text, bool answer, const OutputOptions& options);

}  // namespace results
