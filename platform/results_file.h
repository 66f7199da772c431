#pragma once
// A results file in the current directory, opened once for appending:
// created when missing, existing content never changed or truncated.

#include <string>
#include <string_view>

namespace platform {

class ResultsFile {
 public:
  ResultsFile() = default;
  ~ResultsFile();
  ResultsFile(const ResultsFile&) = delete;
  ResultsFile& operator=(const ResultsFile&) = delete;

  // Opens (creating if needed) name for appending. On failure returns false
  // and error() says why.
  bool open(const char* name);

  // Appends the text in text mode ("\n" as CR LF) with one write(2), so a
  // record is never interleaved with another program's record appended to
  // the same file, and a program ended before this call adds nothing.
  // Returns false (error() says why) if not all of it was written.
  bool appendText(std::string_view text);

  // Closes the file; returns false (error() says why) if the close failed.
  bool close();

  const std::string& error() const { return error_; }

 private:
  int fd_ = -1;
  std::string error_;
};

}  // namespace platform
