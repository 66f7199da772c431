// SPDX-License-Identifier: MIT
#include "results/select.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "platform/temporary_file.h"

#include "results/plausibility.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace results {

// Decides which records are shown and in what order. The name lookups and parseMatch turn words
// into the parts of a Selection; selectRecords drops repeated records, keeps those that selected
// accepts, and sorts them by the positions that sortPosition works out and sortsBefore compares.
// DuplicateFilter holds hashes in an open-addressed table and, once that has reached its largest
// size and fills up, moves them to sorted runs in a temporary file. A lookup therefore tries the
// table first and then the runs.
std::optional<Program> programNamed(std::string_view name) {
  for (Program p : {Program::Whetcal, Program::Whetform, Program::Dhry})
    if (name == programName(p)) return p;
  return std::nullopt;
}

namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Only the haystack is folded, so the needle must already be in lower case, as parseMatch leaves
// it. An empty needle matches any text, so "cpu=" rules nothing out.
bool containsIgnoringCase(std::string_view haystack, std::string_view lowerNeedle) {
  if (lowerNeedle.empty()) return true;
  if (haystack.size() < lowerNeedle.size()) return false;
  for (std::size_t i = 0; i + lowerNeedle.size() <= haystack.size(); ++i) {
    std::size_t k = 0;
    while (k < lowerNeedle.size() && lowerAscii(haystack[i + k]) == lowerNeedle[k]) ++k;
    if (k == lowerNeedle.size()) return true;
  }
  return false;
}

}  // namespace

std::string matchFieldNames() {
  std::string names;
  for (const DetailField& field : kDetailFields) {
    if (!field.answer) continue;
    if (!names.empty()) names += ", ";
    names += field.name;
  }
  return names;
}

// Splits at the first equals sign, so a later one belongs to the text: "cpu=A=b" looks for "a=b".
// match is written only once the field name is accepted; on an error it keeps what it held.
std::string parseMatch(std::string_view argument, FieldMatch& match) {
  std::size_t equals = argument.find('=');
  if (equals == std::string_view::npos)
    return "--match takes FIELD=TEXT, e.g. cpu=pentium; not \"" + std::string(argument) + "\"";
  std::string_view name = argument.substr(0, equals);
  const DetailField* field = detailFieldNamed(name);
  if (!field || !field->answer)
    return "--match: no answer field \"" + std::string(name) + "\"; the fields are " +
           matchFieldNames();
  match.field = field;
  match.text.clear();
  for (char c : argument.substr(equals + 1)) match.text += lowerAscii(c);
  return "";
}

std::optional<SortKey> sortKeyNamed(std::string_view name) {
  if (name == "file") return SortKey::File;
  if (name == "rating") return SortKey::Rating;
  if (name == "date") return SortKey::Date;
  if (name == "program") return SortKey::Program;
  return std::nullopt;
}

// Each match needs its field set, as a successful parseMatch does. The consistency check comes
// last and is skipped when inconsistent records are wanted.
bool selected(const Selection& selection, const Record& record) {
  if (selection.program && record.program != *selection.program) return false;
  for (const FieldMatch& m : selection.matches)
    if (!containsIgnoringCase(record.*(m.field->member), m.text)) return false;
  return selection.includeInconsistent || isConsistent(record);
}

SortPosition sortPosition(SortKey key, const Record& record, std::uint64_t sequence) {
  SortPosition position;
  position.sequence = sequence;
  switch (key) {
    // The sequence is copied into primary because ties on sequence are not reversed; without the
    // copy, reverse would leave file order unchanged.
    case SortKey::File: position.primary = double(sequence); break;  // exact below 2^53
    case SortKey::Rating:
      // One ranking per program: their ratings are on different scales.
      position.kind = 2 * int(record.program) + (record.rating().finite() ? 0 : 1);
      // Otherwise primary stays 0: a NaN here would compare false both ways and break the strict
      // ordering that std::sort relies on.
      if (record.rating().finite()) position.primary = -record.rating().value;  // fastest first
      break;
    // Months counted from year 0, negated for newest first: January 2024 gives -24289 and sorts
    // before December 2023 at -24288.
    case SortKey::Date: position.primary = -(double(record.year) * 12 + record.month); break;
    case SortKey::Program: {
      // By name, as the archive's SQL orders the text.
      static const int kByName[] = {1, 2, 0};  // whetcal, whetform, dhry
      position.primary = kByName[int(record.program)];
      break;
    }
  }
  return position;
}

// kind is compared before reverse is looked at, so program groups and unrated records keep their
// places. Distinct sequences leave no ties, which makes the result of std::sort repeatable.
bool sortsBefore(const SortPosition& a, const SortPosition& b, bool reverse) {
  if (a.kind != b.kind) return a.kind < b.kind;
  if (a.primary != b.primary) return reverse ? a.primary > b.primary : a.primary < b.primary;
  return a.sequence < b.sequence;
}

namespace {

// Compares the first elements, then the second. spill and inRuns both pass the high half first; if
// they differed, the searches would miss hashes.
bool slotBefore(const std::uint64_t (&a)[2], const std::uint64_t (&b)[2]) {
  return a[0] != b[0] ? a[0] < b[0] : a[1] < b[1];
}

std::runtime_error spillError(const char* what) {
  return std::runtime_error(std::string("duplicate detection: ") + what +
                            " the temporary file: " + std::strerror(errno));
}

}  // namespace

DuplicateFilter::DuplicateFilter(std::size_t maxSlots) : maxSlots_(maxSlots) {}

DuplicateFilter::~DuplicateFilter() {
  if (file_) std::fclose(file_);
}

DuplicateFilter::Hash DuplicateFilter::hashOf(std::string_view raw) {
  XXH128_hash_t hash = XXH3_128bits(raw.data(), raw.size());
  Hash out{hash.low64, hash.high64};
  if (out.low == 0 && out.high == 0) out.low = 1;  // 0,0 marks a free slot
  return out;
}

// Room is made before the search, keeping the table at most three quarters full: with 768 of 1024
// slots used, the next call grows it, as 769 * 4 = 3076 exceeds 3072. The free slots that remain
// are what ends the probing loop.
bool DuplicateFilter::firstTime(const Hash& wanted) {
  if (slots_.empty() || (used_ + 1) * 4 > slots_.size() * 3) {
    if (slots_.size() < maxSlots_) grow();
    else spill();
  }
  std::size_t mask = slots_.size() - 1;
  for (std::size_t i = wanted.low & mask;; i = (i + 1) & mask) {
    Slot& slot = slots_[i];
    if (slot.low == wanted.low && slot.high == wanted.high) return false;
    if (slot.low == 0 && slot.high == 0) {
      // The runs are read only when the table lacks the hash, so a repeat still in memory costs no
      // file access.
      if (!runs_.empty() && inRuns(wanted)) return false;
      slot = wanted;
      ++used_;
      return true;
    }
  }
}

void DuplicateFilter::grow() {
  std::size_t size = slots_.empty() ? 1024 : slots_.size() * 2;
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(size, Slot{});
  std::size_t mask = size - 1;
  for (const Slot& s : old) {
    if (s.low == 0 && s.high == 0) continue;
    std::size_t i = s.low & mask;
    while (slots_[i].low != 0 || slots_[i].high != 0) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

// The table's hashes, sorted, become a run of the file; the table is
// emptied for the records that follow.
void DuplicateFilter::spill() {
  if (!file_ && !(file_ = platform::temporaryFile())) throw spillError("cannot create");
  std::vector<Slot> sorted;
  sorted.reserve(used_);
  for (const Slot& s : slots_)
    if (s.low != 0 || s.high != 0) sorted.push_back(s);
  std::sort(sorted.begin(), sorted.end(), [](const Slot& a, const Slot& b) {
    return slotBefore({a.high, a.low}, {b.high, b.low});
  });
  Run run;
  run.first = written_;
  run.count = sorted.size();
  for (std::size_t k = 0; k < sorted.size(); k += kIndexStep) run.index.push_back(sorted[k]);
  if (!platform::seekTo(file_, written_ * sizeof(Slot)) ||
      std::fwrite(sorted.data(), sizeof(Slot), sorted.size(), file_) != sorted.size() ||
      std::fflush(file_) != 0)
    throw spillError("cannot write");
  // The bookkeeping changes only after the write and flush succeed, so a throw above leaves the
  // hashes in the table.
  written_ += sorted.size();
  runs_.push_back(std::move(run));
  std::fill(slots_.begin(), slots_.end(), Slot{});
  used_ = 0;
}

bool DuplicateFilter::inRuns(const Slot& wanted) {
  auto before = [](const Slot& a, const Slot& b) { return slotBefore({a.high, a.low}, {b.high, b.low}); };
  for (const Run& run : runs_) {
    // The block whose first hash is the last not after the one wanted.
    auto next = std::upper_bound(run.index.begin(), run.index.end(), wanted, before);
    if (next == run.index.begin()) continue;
    // In a run of 600 hashes the index covers slots 0, 256 and 512; a hash beyond the last of
    // these gives start 512 and count 88, the short final block.
    const std::uint64_t start = std::uint64_t(next - run.index.begin() - 1) * kIndexStep;
    const std::size_t count = std::size_t(std::min<std::uint64_t>(kIndexStep, run.count - start));
    block_.resize(count);
    if (!platform::seekTo(file_, (run.first + start) * sizeof(Slot)) ||
        std::fread(block_.data(), sizeof(Slot), count, file_) != count)
      throw spillError("cannot read back");
    if (std::binary_search(block_.begin(), block_.end(), wanted, before)) return true;
  }
  return false;
}

std::string duplicateNote() { return "the same record as one read before; listed once"; }

std::vector<Record> selectRecords(std::vector<Record> records, const Selection& selection,
                                  std::vector<Problem>* duplicates) {
  DuplicateFilter seen;
  std::vector<Record> kept;
  for (Record& r : records) {
    // Copies are looked for before the other filters, so one is noted even when the selection
    // would not show the record.
    if (selection.removeDuplicates && !seen.firstTime(r.raw)) {
      if (duplicates) duplicates->push_back({r.file, r.line, duplicateNote()});
      continue;
    }
    if (selected(selection, r)) kept.push_back(std::move(r));
  }
  std::vector<std::pair<SortPosition, std::size_t>> order;
  order.reserve(kept.size());
  for (std::size_t k = 0; k < kept.size(); ++k)
    order.push_back({sortPosition(selection.sort, kept[k], k), k});
  std::sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
    return sortsBefore(a.first, b.first, selection.reverse);
  });
  std::vector<Record> sorted;
  sorted.reserve(kept.size());
  for (const auto& entry : order) sorted.push_back(std::move(kept[entry.second]));
  return sorted;
}

}  // namespace results
