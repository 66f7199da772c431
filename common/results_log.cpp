#include "common/results_log.h"

#include "platform/console.h"

bool openResultsLog(platform::ResultsFile& file, const char* fileName) {
  if (file.open(fileName)) return true;
  platform::errorWrite(
      platform::format("Cannot open %s: %s\n", fileName, file.error().c_str()).c_str());
  return false;
}

bool fileResultsRecord(platform::ResultsFile& file, const std::string& record,
                       const char* fileName) {
  const bool written = file.appendText(record);
  std::string reason = file.error();
  const bool closed = file.close();
  if (written && !closed) reason = file.error();
  if (written && closed) return true;
  platform::errorWrite(
      platform::format("The results of this run were not saved to %s: %s\n", fileName,
                       reason.c_str())
          .c_str());
  return false;
}
