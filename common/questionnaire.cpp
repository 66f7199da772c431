// SPDX-License-Identifier: MIT
#include "common/questionnaire.h"

#include "common/build_info.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/input.h"
#include "platform/machine.h"

namespace common {

// Fills a RunDetails from detected machine data or from answers typed at the console.
// fillDetectedDetails() stores the six texts of detectedMachineAnswers() by position, while
// askRunDetails() prompts for nine fields and hands each one to readAnswer(). readRunDate() sets
// only the month and year, so it goes with either source. The caller owns the object, and fields
// that a function does not reach keep what they held.
std::array<std::string, 6> detectedMachineAnswers() {
  const platform::MachineDetails machine = platform::detectMachine();
  std::array<std::string, 6> answers = {machine.model,           machine.cpu, machine.clockMhz,
                                        machine.cache,           BENCH_BUILD_DESCRIPTION, machine.os};
  for (std::string& answer : answers) answer = fitDetectedAnswer(answer);
  return answers;
}

void fillDetectedDetails(RunDetails& details) {
  // Must stay in the order of the array from detectedMachineAnswers(): a swap on one side alone
  // would file an answer under the wrong label.
  std::string* fields[] = {&details.pcSupplierModel, &details.cpuChip,
                           &details.clockMhz,        &details.cacheSize,
                           &details.chipsetOptions,  &details.osDosVersion};
  const std::array<std::string, 6> answers = detectedMachineAnswers();
  // The texts are already at most 38 characters, so the cut at 79 matters only if that width is
  // raised. An empty text is stored too and clears the field, unlike an empty typed line.
  for (std::size_t i = 0; i < answers.size(); ++i)
    *fields[i] = answers[i].substr(0, kMaxAnswerLength);
}

namespace {
// An answer is a terminated text: a NUL byte typed into it ends it there.
void storeAnswer(std::string& field, const platform::LineRead& line) {
  // Without a NUL, find() gives npos and the whole text is kept. A line that starts with a NUL is
  // not empty, so it stores an empty answer.
  if (!line.text.empty()) field = line.text.substr(0, line.text.find('\0'));
}
}  // namespace

void readAnswer(std::string& field, platform::LineReader& reader) {
  storeAnswer(field, reader.read(kMaxAnswerLength));
}

void readAnswer(std::string& field) { storeAnswer(field, platform::readLine(kMaxAnswerLength)); }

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
  // Pointers to members let one static table serve any RunDetails object; the questions are asked
  // in table order.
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

}  // namespace common
