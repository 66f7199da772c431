// SPDX-License-Identifier: MIT
#include "common/results_log.h"

#include "platform/console.h"
#include "platform/input.h"

namespace common {

// Takes a results file from opening to the final append, with the messages that go with it.
// openResultsFile() comes before the measuring, and if it fails reportUnopenedResultsFile() keeps
// the program's message on screen. After the run composeDetailLines() supplies the details part of
// the record, fileResultsRecord() appends the finished record and closes the file, and
// printClosingNotice() tells the user what to do with it.
bool openResultsFile(platform::ResultsFile& file, const char* fileName,
                     platform::ResultsAccess access) {
  if (file.open(fileName, access)) return true;
  platform::errorWrite(
      platform::format("Cannot open %s: %s\n", fileName, file.error().c_str()).c_str());
  return false;
}

void reportUnopenedResultsFile(const char* text) {
  platform::consoleWrite(text);
  platform::consoleWrite("Press any key\n");
  platform::waitForKey();
}

std::string composeDetailLines(const RunDetails& d, int labelWidth, const char* compiler,
                               const char* options, const char* emailLabel) {
  // The width pads but never cuts. "H/W Options" has 11 characters, so labelWidth must be at least
  // 12 to leave a space before its value.
  const auto line = [labelWidth](const char* label, const std::string& value) {
    return platform::format("%-*s", labelWidth, label) + value + "\n";
  };
  // The month is not padded: month 3 of 2024 gives "3/2024".
  return line("Month run", platform::format("%d/%d", int(d.month), int(d.year))) +
         line("PC model", d.pcSupplierModel) + line("CPU", d.cpuChip) +
         line("Clock MHz", d.clockMhz) + line("Cache", d.cacheSize) +
         line("H/W Options", d.chipsetOptions) + line("OS/DOS", d.osDosVersion) +
         line("Compiler", compiler) + line("OptLevel", options) + line("Run by", d.yourName) +
         line("From", d.companyLocation) + line(emailLabel, d.emailAddress);
}

void printClosingNotice(const char* shownFileName, bool askDetails) {
  using platform::consoleWrite;
  consoleWrite("\n");
  consoleWrite("A new results file will have been created in the same directory as the\n");
  consoleWrite(".EXE files if one did not already exist. If you made a mistake on input, \n");
  consoleWrite("you can use a text editor to correct it, delete the results or copy \n");
  consoleWrite("them to a different file name. If you intend to run multiple tests you\n");
  consoleWrite(std::string("you may wish to rename ") + shownFileName +
               " with a more informative title.\n\n");
  consoleWrite("Please submit feedback and results files as a posting in Section 12\n");
  consoleWrite(std::string("or to ") + SUBMISSION_ADDRESS + "\n\n");
  // Without questions the program must not stop for a key, so an unattended run ends here.
  if (!askDetails) return;
  consoleWrite("Press any key to exit\n");
  platform::waitForKey();
  consoleWrite("\nIf this is displayed you must close the window in the normal way\n");
}

bool fileResultsRecord(platform::ResultsFile& file, const std::string& record,
                       const char* fileName) {
  const platform::AppendResult appended = file.append(record);
  // Closed whether or not the append worked, so that a failed append does not leave the file open.
  const bool closed = file.close();
  std::string message;
  // Set before the tests below because the close failure adds to this text with +=. The two
  // messages for an unsaved record assign instead, which loses nothing: this one needs saved to be
  // true.
  if (appended.saved && appended.fileReplaced)
    message = platform::format(
        "%s was removed or replaced during the run; the record was filed in the %s there now\n",
        fileName, fileName);
  if (!appended.saved && appended.partialBytesLeft == 0) {
    message = platform::format(
        "The results of this run were not saved to %s: %s; the file is left as it was\n", fileName,
        appended.error.c_str());
  } else if (!appended.saved) {
    // The cast makes the count match %llu whatever integer type the field has.
    message = platform::format(
        "The results of this run were not saved to %s: %s; %llu bytes of a partial record "
        "were left at its end (%s)\n",
        fileName, appended.error.c_str(),
        static_cast<unsigned long long>(appended.partialBytesLeft), appended.restoreError.c_str());
  } else if (!closed) {
    // The record was flushed before the close, so it is in the file; the
    // failed close is still worth knowing.
    message += platform::format("%s could not be closed after the record was saved: %s\n",
                                fileName, file.error().c_str());
  }
  if (!message.empty()) platform::errorWrite(message.c_str());
  // A failed close alone does not make this false: the user reads the message, but the record
  // counts as filed and dhry's main does not return 1 for it.
  return appended.saved;
}

}  // namespace common
