#include "common/results_log.h"

#include "platform/console.h"

bool openResultsLog(platform::ResultsFile& file, const char* fileName,
                    platform::ResultsAccess access) {
  if (file.open(fileName, access)) return true;
  platform::errorWrite(
      platform::format("Cannot open %s: %s\n", fileName, file.error().c_str()).c_str());
  return false;
}

bool fileResultsRecord(platform::ResultsFile& file, const std::string& record,
                       const char* fileName) {
  const platform::AppendResult appended = file.append(record);
  const bool closed = file.close();
  if (appended.saved && closed) return true;
  std::string message;
  if (!appended.saved && appended.restoreError.empty()) {
    message = platform::format("The results of this run were not saved to %s: %s; the file is left as it was\n",
                               fileName, appended.error.c_str());
  } else if (!appended.saved) {
    message = platform::format(
        "The results of this run were not saved to %s: %s; %llu bytes of a partial record "
        "were left at its end (%s)\n",
        fileName, appended.error.c_str(),
        static_cast<unsigned long long>(appended.partialBytesLeft), appended.restoreError.c_str());
  } else {
    // The record was flushed before the close, so it is in the file; the
    // failed close is still worth knowing.
    message = platform::format("%s could not be closed after the record was saved: %s\n",
                               fileName, file.error().c_str());
  }
  platform::errorWrite(message.c_str());
  return appended.saved;
}
