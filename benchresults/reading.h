// SPDX-License-Identifier: MIT
#pragma once
// What every record read goes through: duplicates out, the selection, then
// the format (directly, or sorted through the spool); and the totals said
// at the end.

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "benchresults/inputs.h"
#include "benchresults/output.h"
#include "results/formatter.h"
#include "results/parallel_parser.h"
#include "results/parser.h"
#include "results/select.h"
#include "results/spool.h"

namespace benchresults {

class Pipeline : public results::RecordSink {
 public:
  Pipeline(const results::Selection& selection, results::Formatter& formatter, Output& output,
           results::SortingSpool* spool)
      : selection_(selection), formatter_(formatter), output_(output), spool_(spool) {}

  void record(const results::Record& r) override;
  void problem(const results::Problem& p) override;

  // The same work for a file read in parts by worker threads: each part's
  // sink hashes, selects and, once the format allows, formats its records
  // in its worker; deliver() then does in order what must be done in
  // order (duplicates, counts, notes, output).
  std::unique_ptr<results::PartSink> newPart();
  void deliver(results::PartSink& part);

  // The records the spool sorted, into the format, formatted on worker
  // threads (threads: as for readInputs).
  void replay(std::optional<unsigned> threads);

  std::size_t records() const { return records_; }
  std::size_t problems() const { return problems_; }
  std::size_t duplicates() const { return duplicates_; }
  std::size_t selectedRecords() const { return selected_; }

 private:
  const results::Selection& selection_;
  results::Formatter& formatter_;
  Output& output_;
  results::SortingSpool* spool_;
  results::DuplicateFilter seen_;
  std::size_t records_ = 0, problems_ = 0, duplicates_ = 0, selected_ = 0;
  // The formatter that parts take their rows from, once there is one.
  std::mutex rowsMutex_;
  std::unique_ptr<results::Formatter> rows_;
  bool haveRows_ = false;

  class PreparedPart;
  void duplicate(const std::string& file, long line);
  void add(const results::Record& r);
  void show(const results::Record& r);
};

// Reads each input once (a file named twice, or under two names, is read
// once) through the pipeline; false when one could not be read whole.
// Worker threads parse the input (threads: how many; unset: as many as
// pay, 0: none).
bool readInputs(const std::vector<Input>& inputs, Pipeline& pipeline,
                std::optional<unsigned> threads = std::nullopt);

// The closing lines on stderr: copies left out, the formatter's notes,
// the parts that were not records.
void reportTotals(const Pipeline& pipeline, const results::Formatter& formatter);

}  // namespace benchresults
