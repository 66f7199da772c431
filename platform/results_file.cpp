// SPDX-License-Identifier: MIT
#include "platform/results_file.h"

namespace platform {

namespace {
// How many times the name is opened again when it names another file than
// the one just opened under it: a name that keeps changing under the
// program gets no record.
constexpr int kNameLookups = 3;
}  // namespace

bool ResultsFile::takeNamedFile(AppendResult& result) {
  // Checked under the lock: a concurrent run of the suite replaces nothing
  // while it holds it (another program may rename without one).
  for (int lookup = 0;; ++lookup) {
    if (regular_ && !lockWhole(result.error)) return false;
    if (stillNamed()) return true;
    // Closed unchanged: a record written there would have no name to be
    // found by, or be in the wrong file. (On Windows, closing it also ends
    // a pending delete, so that the name is free to be created again.)
    result.fileReplaced = true;
    close();
    if (lookup == kNameLookups) {
      result.error = "the name was replaced again and again";
      return false;
    }
    if (!openName()) {
      result.error = error_;
      return false;
    }
  }
}

}  // namespace platform
