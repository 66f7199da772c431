// SPDX-License-Identifier: MIT
#include "whetform/form.h"

#include <cstring>

#include "common/questionnaire.h"
#include "common/results_log.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/input.h"
#include "whetform/record_output.h"
#include "whetform/report.h"
#include "whetform/run.h"

namespace whetform {

namespace {

constexpr int kLabelWidth = 18;

struct Question {
  const char* promptLabel;
  const char* fileLabel;
};

constexpr Question kQuestions[kQuestionCount] = {
    {"PC Supplier/model", "PC Supplier/model"},
    {"CPU chip type", "CPU chip type"},
    {"Clock MHz", "Clock MHz"},
    {"Cache size", "Cache size"},
    {"Chipset/options", "Chipset/options"},
    {"OS/DOS", "OS/DOS"},
    {"Your name", "Run by"},
    {"Where from", "From"},
    {"Mail address", "Mail address"},
};
// The build-description lines stand between answers 6 and 7.
constexpr int kAnswersBeforeBuild = 6;

// One answer: the first 38 characters of the line as typed, padded with
// blanks; the rest of the line is discarded. At end of input the answer is
// empty, and the prompt's line stays open (no Enter ended it).
std::string readAnswer() {
  // A carriage return ends the line as a line feed does (CR LF is one line
  // end), so a file with CR-only line ends gives one answer per line.
  const platform::LineRead line =
      platform::readLine(kAnswerLength, platform::CarriageReturn::EndsLine);
  if (line.gotLine) console.answerRead();
  return editText(line.text, kAnswerLength);
}

std::string fileLine(const char* label, const std::string& text) {
  return editText(label, kLabelWidth) + text;
}

}  // namespace

Answers askDetails() {
  Answers answers;
  for (int q = 0; q < kQuestionCount; ++q) {
    console.writePrompt(" " + editText(kQuestions[q].promptLabel, kLabelWidth));
    answers[std::size_t(q)] = readAnswer();
  }
  return answers;
}

Answers detectedAnswers() {
  Answers answers;
  const auto machine = common::detectedMachineAnswers();
  for (std::size_t q = 0; q < answers.size(); ++q)
    answers[q] = editText(q < machine.size() ? machine[q] : "", kAnswerLength);
  return answers;
}

std::string composeResultsRecord(const Answers& answers, int month, int year) {
  std::string r;
  addFileRecords(r, {"----------------- ----------------------------- --------- --------- --------- "
                     "--------- --------- --------- --------- --------- ---------"});
  addFileRecords(r, {"Single Precision  Fortran Whetstone Benchmark", ""});
  addFileRecords(r, {editText("Month run", kLabelWidth) + editI(month, 2) + "/" + editI(year, 4)});
  // Answers are data, placed in their fields as typed.
  for (int q = 0; q < kAnswersBeforeBuild; ++q)
    addFileRecords(r, {fileLine(kQuestions[q].fileLabel, answers[std::size_t(q)])});
  addFileRecords(r, {fileLine("Compiler", kCompilerText)});
  addFileRecords(r, {fileLine("Options", kOptionsText)});
  for (int q = kAnswersBeforeBuild; q < kQuestionCount; ++q)
    addFileRecords(r, {fileLine(kQuestions[q].fileLabel, answers[std::size_t(q)])});

  addFileRecords(r, {"", "Loop content                   Result" + blanks(14) + "MFLOPS      MOPS   Seconds", ""});
  for (int m = 1; m <= 8; ++m) {
    const ModuleResult& e = moduleResults[m];
    const std::string head =
        editText(std::string_view(e.label, sizeof e.label), kLabelWidth) + editF(e.result, 25, 17);
    // The kind is told by the marker that recordModule leaves in mops.
    if (e.mops == kMflopsMarker)
      addFileRecords(r, {head + blanks(5) + editF(e.mflops, 9, 3) + blanks(11) + editF(e.seconds, 9, 3)});
    else
      addFileRecords(r, {head + blanks(15) + editF(e.mops, 9, 3) + blanks(1) + editF(e.seconds, 9, 3)});
  }
  addFileRecords(r, {"", "MWIPS" + blanks(43) + editF(mwips, 9, 3) + blanks(11) + editF(timeUsed, 9, 3), ""});
  const std::string lead = "Results  to  load  to  spreadsheet             ";
  std::string headings = lead;
  for (const whetstone::SheetColumn& c : whetstone::kSheetColumns)
    headings += blanks(10 - int(std::strlen(c.heading))) + c.heading;
  addFileRecords(r, {headings});
  std::string line = lead;
  for (const whetstone::SheetColumn& c : whetstone::kSheetColumns)
    line += editF(whetstone::sheetValue(c, mwips, moduleResults), 10, 3);
  addFileRecords(r, {line, ""});
  return r;
}

bool fillFormAndFile(platform::ResultsFile& file, AnswerSource source) {
  const platform::CalendarDate date = platform::calendarDate();
  Answers answers;
  switch (source) {
    case AnswerSource::kAsk:
      console.write({" Enter datails in the boxes for filing with the results", ""});
      answers = askDetails();
      break;
    case AnswerSource::kBlank: answers.fill(editText("", kAnswerLength)); break;
    case AnswerSource::kDetect: answers = detectedAnswers(); break;
  }

  if (!common::fileResultsRecord(file, composeResultsRecord(answers, date.month, date.year),
                                 kResultsFileName))
    return false;
  console.write({"", " Results are in file Whets.txt", ""});
  return true;
}

}  // namespace whetform
