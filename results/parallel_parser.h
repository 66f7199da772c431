// SPDX-License-Identifier: MIT
#pragma once
// Reads a results file as parseResults does, with the parsing spread over
// worker threads: the input is cut into parts of about a mebibyte, each
// part is parsed by a worker into a sink of its own, and the sinks come
// back to the calling thread in the input's order.
//
// A part ends just before a ruler line whose next non-blank line is a
// title: the parser always stands at such a line between records (no
// record reads past it, a run of lines that are not a record stops at it),
// so the parts read alone exactly as the whole input reads, line numbers,
// problems and record bytes alike. A worker reads on past its part's end
// to that ruler and its title, so that a record cut short before it is
// reported as the whole input would report it. Where no such line comes
// for a long stretch (a file of junk), the rest of the input is read in
// the calling thread, in pieces, so that memory stays bounded.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "results/parser.h"

namespace results {

// What one part's records and problems go to. It is filled in a worker
// thread and handed back to the calling thread, then reused for a later
// part.
class PartSink : public RecordSink {
 public:
  // Called in the worker thread before each part, the first included:
  // forget the last part.
  virtual void beginPart() = 0;
};

struct ParallelOptions {
  // Worker threads; 0: one fewer than the processors, at most 8.
  unsigned workers = 0;
  // The size of a part; tests make it small to cut everywhere.
  std::size_t partBytes = std::size_t(1) << 18;
  // Past this size a part without a place to cut ends the parallel
  // reading.
  std::size_t maxPartBytes = std::size_t(8) << 20;
};

// The worker threads the options give on this machine; 0 when parsing in
// parallel would gain nothing (one processor).
unsigned parallelWorkers(const ParallelOptions& options = {});

// Reads every record of one input into sinks made by newSink (a few, each
// reused), calling deliver for each part's sink in the input's order, in
// the calling thread. An exception thrown by deliver, or by a sink in a
// worker, stops the reading (the workers are stopped first) and is passed
// on.
void parseResultsInParallel(const std::string& fileName, ByteSource& source,
                            const std::function<std::unique_ptr<PartSink>()>& newSink,
                            const std::function<void(PartSink&)>& deliver,
                            const ParallelOptions& options = {});

}  // namespace results
