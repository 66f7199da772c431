// SPDX-License-Identifier: MIT
#pragma once
// A results file in the current directory, opened once and appended to
// record by record: created when missing, existing content never changed.
// Each record is either in the file whole, flushed to storage, or not at
// all: several programs appending at once never interleave or cut each
// other's records, and a failed append takes back what it wrote.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// How a program opens its results file. Both create a missing file and
// write only at its end; ReadAppend also asks for read access, so a file
// the user may not read is refused.
enum class ResultsAccess { ReadAppend, AppendOnly };

// What one append did.
struct AppendResult {
  bool saved = false;  // the whole record is in the file and on storage
  // When not saved: why (the system's own text for the first failure).
  std::string error;
  // When not saved and the file could not be put back to its length
  // before the append: how many bytes of a partial record were left at its
  // end, and why the file could not be put back. 0 when the file is as it
  // was before the append (nothing to take back, or taken back).
  std::uint64_t partialBytesLeft = 0;
  std::string restoreError;
  // The name no longer named the file opened (it was removed, renamed or
  // replaced during the run): the record was meant for, and when saved is
  // in, the file that the name names now, created if there was none.
  bool fileReplaced = false;
};

class ResultsFile {
 public:
  ResultsFile() = default;
  ~ResultsFile();
  ResultsFile(const ResultsFile&) = delete;
  ResultsFile& operator=(const ResultsFile&) = delete;

  // Opens (creating if needed) name with the access given. Only a regular
  // file, or a character device (a null or full device), is accepted: a
  // pipe or socket under that name would swallow the records, so it is
  // refused like a file that cannot be opened. On failure returns false
  // and error() says why. A file that grows past the process's file-size
  // limit makes the append fail (it is reported, the process goes on).
  bool open(const char* name, ResultsAccess access);

  // Appends the text as one record, in text mode ("\n" as CR LF): with
  // the file locked against the other programs' appends, written at its
  // end and flushed to storage before it counts as saved. After a failed
  // or short write, or a failed flush, the file is cut back to its length
  // before the append, so that no partial record stays behind. The record
  // goes where the name points when it is filed: a file that lost its name
  // since open() (or lent it to another) is closed unchanged, and the
  // file under the name now is opened as open() does and takes it.
  AppendResult append(std::string_view text);

  // Closes the file; returns false (error() says why) if the close failed.
  bool close();

  const std::string& error() const { return error_; }

 private:
  // Opens name_ with access_ into handle_ and regular_; false with error_
  // set when it cannot be taken.
  bool openName();
  // Whether name_ still names the open file (true when it cannot be told).
  bool stillNamed() const;
  // Locks the whole open file against the other programs' appends; false
  // with the reason when it cannot.
  bool lockWhole(std::string& error);
  // Makes the open file the one name_ names, locked when it is a regular
  // file: a file that lost its name is closed unchanged and the name opened
  // again. False, with result's error, when no file can take the record.
  bool takeNamedFile(AppendResult& result);

  // The system's descriptor or handle of the open file; -1 when closed.
  std::intptr_t handle_ = -1;
  bool regular_ = false;  // false: a character device, which has no length
  std::string name_;
  ResultsAccess access_ = ResultsAccess::ReadAppend;
  std::string error_;
};

}  // namespace platform
