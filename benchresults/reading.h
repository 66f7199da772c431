// SPDX-License-Identifier: MIT
#pragma once
// What every record read goes through: duplicates out, the selection, then
// the format (directly, or sorted through the spool); and the totals said
// at the end.

#include <cstddef>
#include <vector>

#include "benchresults/inputs.h"
#include "benchresults/output.h"
#include "results/formatter.h"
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
};

// Reads each input once (a file named twice, or under two names, is read
// once) through the pipeline; false when one could not be read whole.
bool readInputs(const std::vector<Input>& inputs, Pipeline& pipeline);

// The closing lines on stderr: copies left out, the formatter's notes,
// the parts that were not records.
void reportTotals(const Pipeline& pipeline, const results::Formatter& formatter);

}  // namespace benchresults
