// SPDX-License-Identifier: MIT
// benchresults: reads the results files that the suite's programs append
// (Whets.txt with whetcal and whetform records, Dhry.txt with dhry records)
// and lists, exports, charts or compares their records.
//
// Exit status: 0 when every file was read whole; 1 when a file could not be
// read or written, or a part of a file could not be read as a record (it is
// reported on stderr and left out); 2 for a usage error.

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "benchresults/command_line.h"
#include "benchresults/inputs.h"
#include "benchresults/output.h"
#include "benchresults/reading.h"
#include "platform/file_identity.h"
#include "results/text.h"

using namespace benchresults;
using results::complain;

int main(int argc, char** argv) {
  // The commands defined, the arguments parsed.
  CommandLine commandLine;
  if (std::optional<int> done = commandLine.parse(argc, argv)) return *done;
  if (std::optional<int> status = commandLine.runArchiveCommand()) return *status;
  const Settings& s = commandLine.settings();

  // The selection and the formatter chosen.
  std::string error;
  std::optional<results::Selection> selection = commandLine.selection(error);
  if (!selection) {
    complain(error);
    return kUsage;
  }
  results::OutputOptions outputOptions;
  outputOptions.terminal = commandLine.toStdout() && platform::standardOutputIsTerminal();
  outputOptions.raw = s.raw;
  std::unique_ptr<results::Formatter> formatter =
      commandLine.formatter(*selection, outputOptions, error);
  if (!formatter) {
    complain(error);
    return kUsage;
  }

  // The inputs, and an output refused when it is one of them.
  std::vector<Input> inputs;
  bool allRead = expandInputs(s.files, inputs);
  if (outputIsAnInput(s.output, commandLine.toStdout(), inputs)) return kUsage;
  Output output;
  if (!output.open(s.output)) return kFailure;

  // The inputs read through the pipeline into the formatter; the chart
  // keeps and orders its own rows, compare ignores the order.
  std::unique_ptr<results::SortingSpool> spool;
  if (commandLine.streams() &&
      (selection->sort != results::SortKey::File || selection->reverse))
    spool = std::make_unique<results::SortingSpool>(selection->sort, selection->reverse);
  Pipeline pipeline(*selection, *formatter, output, spool.get());
  int status = kOk;
  try {
    formatter->begin(output.buffer());
    allRead = readInputs(inputs, pipeline, s.threads) && allRead;
    if (spool) pipeline.replay(s.threads);
    formatter->finish(output.buffer());
  } catch (const results::FormatError& e) {
    complain(e.what());
    status = kUsage;
  } catch (const std::exception& e) {
    complain(e.what());
    status = kFailure;
  }

  // The totals reported.
  reportTotals(pipeline, *formatter);
  // Records were read, but the selection left none: the output is the
  // format's empty one, and this says why.
  if (status == kOk && pipeline.records() > 0 && pipeline.selectedRecords() == 0 &&
      !commandLine.selectionText().empty())
    complain("no records match " + commandLine.selectionText());
  bool written = output.close();
  if (status != kOk) return status;
  return allRead && written && pipeline.problems() == 0 ? kOk : kFailure;
}
