// SPDX-License-Identifier: MIT
#pragma once
// Which records an output shows, and in what order: a program, matches on
// answer fields, removal of records that were read twice, and sorting.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "results/fields.h"
#include "results/record.h"

namespace results {

// "whetcal", "whetform" or "dhry".
std::optional<Program> programNamed(std::string_view name);

// --match FIELD=TEXT: the record's FIELD holds TEXT, ignoring the case of
// ASCII letters.
struct FieldMatch {
  const DetailField* field = nullptr;
  std::string text;  // in lower case
};

// Reads FIELD=TEXT; an empty string on success, else what is wrong. FIELD
// is one of the answer fields' names (pc_model, cpu, clock_mhz ...).
std::string parseMatch(std::string_view argument, FieldMatch& match);

// The names that FIELD may take, comma-separated, for messages and help.
std::string matchFieldNames();

// rating: fastest first; date: newest first; file: as read (the files in
// the order given, the records in file order).
// Program: by program name (dhry, whetcal, whetform), each in upload
// order; the archive's pages sort by it.
enum class SortKey { File, Rating, Date, Program };

std::optional<SortKey> sortKeyNamed(std::string_view name);

struct Selection {
  std::optional<Program> program;
  std::vector<FieldMatch> matches;  // all must hold
  SortKey sort = SortKey::File;
  bool reverse = false;  // the sort order turned round; ties stay as read
  bool removeDuplicates = true;
  // False: only records whose own figures agree (results/plausibility.h).
  bool includeInconsistent = true;
};

// Whether a record passes the program, the matches and the consistency
// asked for.
bool selected(const Selection& selection, const Record& record);

// Where a record goes in the order of a SortKey: records compare by
// kind, then by `primary`, then by the order they were read in
// (`sequence`). By rating, each program is ranked on its own (whetcal,
// then whetform, then dhry), since the programs are different benchmarks,
// and records without a finite rating come last of their program, also
// reversed.
struct SortPosition {
  int kind = 0;  // by rating: 2 * program, + 1 without a finite rating
  double primary = 0;
  std::uint64_t sequence = 0;
};

SortPosition sortPosition(SortKey key, const Record& record, std::uint64_t sequence);

// True when a goes before b.
bool sortsBefore(const SortPosition& a, const SortPosition& b, bool reverse);

// Remembers the records seen by a 128-bit hash of their bytes, at any
// number of records: 16 bytes a slot in memory, at most maxSlots slots
// (16 MiB, about 786,000 records; the table is doubled as it fills, so
// the old and new tables, 24 MiB, are the peak); when that is full the hashes go,
// sorted, to a temporary file as one more run, and each later record is
// also looked up in the runs (one block of 4 KiB read per run, found from
// an index of every 256th hash kept in memory).
class DuplicateFilter {
 public:
  static constexpr std::size_t kMaxSlots = std::size_t(1) << 20;
  explicit DuplicateFilter(std::size_t maxSlots = kMaxSlots);
  ~DuplicateFilter();
  DuplicateFilter(const DuplicateFilter&) = delete;
  DuplicateFilter& operator=(const DuplicateFilter&) = delete;

  struct Hash {
    std::uint64_t low = 0, high = 0;
  };
  // What a record is known by; pure, so other threads may work it out.
  static Hash hashOf(std::string_view raw);

  // True the first time these bytes (or their hash) are seen. Throws
  // std::runtime_error when the temporary file cannot be written or read
  // back.
  bool firstTime(std::string_view raw) { return firstTime(hashOf(raw)); }
  bool firstTime(const Hash& hash);
  // How many runs went to the temporary file.
  std::size_t runs() const { return runs_.size(); }

 private:
  using Slot = Hash;
  struct Run {
    std::uint64_t first = 0, count = 0;  // slot index in the file, and how many
    std::vector<Slot> index;             // every kIndexStep-th slot of the run
  };
  static constexpr std::size_t kIndexStep = 256;
  void grow();
  void spill();
  bool inRuns(const Slot& wanted);
  std::vector<Slot> slots_;
  std::size_t used_ = 0;
  std::size_t maxSlots_;
  std::FILE* file_ = nullptr;
  std::uint64_t written_ = 0;  // slots in the file
  std::vector<Run> runs_;
  std::vector<Slot> block_;
};

// The whole selection on records held in memory: filtered, duplicates
// removed (each one noted in `duplicates` as a Problem at the copy's
// place, when given), sorted.
std::vector<Record> selectRecords(std::vector<Record> records, const Selection& selection,
                                  std::vector<Problem>* duplicates = nullptr);

// The note for a record left out as a copy of one read before.
std::string duplicateNote();

}  // namespace results
