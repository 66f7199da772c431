#include "common/questionnaire.h"

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/input.h"

bool askDetailsFromCommandLine(int argc, char** argv) {
  return !(argc > 1 && (argv[1][0] == 'N' || argv[1][0] == 'n'));
}

void readAnswer(std::string& field, platform::LineReader& reader) {
  platform::LineRead line = reader.read(kMaxAnswerLength);
  if (!line.text.empty()) field = line.text;
}

void readAnswer(std::string& field) {
  platform::LineRead line = platform::readLine(kMaxAnswerLength);
  if (!line.text.empty()) field = line.text;
}

void askRunDetails(RunDetails& details, const char* resultsFileName) {
  platform::consolePrintf("Enter the following which will be added with results to file %s\n",
                          resultsFileName);
  platform::consoleWrite(
      "When submitting a number of results you need only provide details once\n"
      "but a cross reference such as an abbreviated CPU type would be useful.\n"
      "You can kill (exit or close) the program now and no data will be added.\n\n");

  struct Question {
    const char* prompt;
    std::string RunDetails::*field;
  };
  static const Question questions[] = {
      {"PC Supplier/model     ? ", &RunDetails::pcSupplierModel},
      {"CPU chip              ? ", &RunDetails::cpuChip},
      {"Clock MHz             ? ", &RunDetails::clockMhz},
      {"Cache size            ? ", &RunDetails::cacheSize},
      {"Chipset & H/W options ? ", &RunDetails::chipsetOptions},
      {"OS/DOS version        ? ", &RunDetails::osDosVersion},
      {"Your name             ? ", &RunDetails::yourName},
      {"Company/Location      ? ", &RunDetails::companyLocation},
      {"E-mail address        ? ", &RunDetails::emailAddress},
  };
  for (const Question& q : questions) {
    platform::consoleWrite(q.prompt);
    readAnswer(details.*(q.field));
  }
}

void readRunDate(RunDetails& details) {
  platform::CalendarDate date = platform::calendarDate();
  details.month = static_cast<std::uint8_t>(date.month);
  details.year = static_cast<std::uint16_t>(date.year);
}
