// SPDX-License-Identifier: MIT
#include "results/line_reader.h"

#include <cstring>

#include "results/tokens.h"

namespace results::parsing {

// Input already in memory is read where it lies, so its bytes must outlive the reader. With atEnd_
// set from the start, next() never calls refill() and storage_ stays empty.
LineReader::LineReader(ByteSource& source) : source_(source) {
  if (const std::string_view* text = source.whole()) {
    data_ = text->data();
    size_ = text->size();
    atEnd_ = true;
    inMemory_ = true;
  } else {
    storage_.resize(kBlock);
    data_ = storage_.data();
  }
}

// Closes the gap by moving the unread bytes down to `from`. With base_ 0, from 100, position_ 5000
// and size_ 6000, the last 1000 bytes move to 100 and size_ becomes 1100. Later offsets count as
// if the run had never been there.
bool LineReader::forget(std::uint64_t from) {
  if (inMemory_) return false;
  std::size_t at = std::size_t(from - base_), to = std::size_t(position_ - base_);
  std::memmove(storage_.data() + at, storage_.data() + to, size_ - to);
  size_ -= to - at;
  position_ = from;
  return true;
}

void LineReader::refill() {
  std::size_t keep = std::size_t(keep_ - base_);
  if (keep > 0) {
    std::memmove(storage_.data(), storage_.data() + keep, size_ - keep);
    size_ -= keep;
    base_ = keep_;
  }
  // Grows the buffer when under half a block is free, so a long kept record still leaves room to
  // read.
  if (storage_.size() - size_ < kBlock / 2) storage_.resize(storage_.size() * 2);
  data_ = storage_.data();
  std::size_t count = source_.read(storage_.data() + size_, storage_.size() - size_);
  if (count == 0) atEnd_ = true;
  size_ += count;
}

void LineReader::skipOverlongLine(LineSpan& line) {
  std::size_t at = std::size_t(position_ - base_);
  // next() found no line feed in the bytes held, so those past the limit can go.
  size_ = at + kMaxLineLength;
  line.begin = position_;
  line.tooLong = true;
  line.lineEnd = false;
  std::size_t length = kMaxLineLength;
  while (length > 0 && data_[at + length - 1] == '\r') --length;
  line.length = length;
  for (;;) {
    if (storage_.size() - size_ < kBlock / 2) storage_.resize(storage_.size() * 2);
    data_ = storage_.data();
    // Every read lands on the same spot and overwrites the dropped part.
    char* fresh = storage_.data() + size_;
    std::size_t count = source_.read(fresh, storage_.size() - size_);
    if (count == 0) {
      atEnd_ = true;
      break;
    }
    const char* feed = static_cast<const char*>(std::memchr(fresh, '\n', count));
    if (feed) {
      std::size_t rest = count - std::size_t(feed + 1 - fresh);
      std::memmove(fresh, feed + 1, rest);
      size_ += rest;
      line.lineEnd = true;
      break;
    }
  }
  line.end = position_ + kMaxLineLength;
  position_ = line.end;
}

bool Cursor::readNonBlank() {
  Line& slot = slots_[(head_ + count_) % kSlots];
  slot.blankBegin = reader_.position();
  slot.blankOverflow = false;
  // Keeps the earliest bytes still needed: the open record, else the oldest queued line with its
  // blanks, else the current position.
  reader_.keepFrom(inRecord_ ? recordBegin_ : count_ ? slots_[head_].blankBegin : slot.blankBegin);
  while (reader_.next(slot.span)) {
    ++lines_;
    if (first_) {
      first_ = false;
      if (slot.span.length >= 3 && text(slot).substr(0, 3) == "\xEF\xBB\xBF") {  // editors' BOM
        slot.span.begin += 3;
        slot.span.length -= 3;
      }
    }
    std::string_view shown = text(slot);
    if (!slot.span.tooLong && isBlank(shown)) {
      if (slot.span.end - slot.blankBegin > kMaxBlankRun) {
        // The position returns to blankBegin, so the run is measured afresh, while blankOverflow
        // stays set.
        reader_.forget(slot.blankBegin);
        slot.blankOverflow = true;
      }
      continue;
    }
    slot.number = lines_;
    slot.ruler = !slot.span.tooLong && isRuler(shown);
    slot.title = slot.span.tooLong ? nullptr : titleLayout(shown);
    ++count_;
    return true;
  }
  return false;
}

}  // namespace results::parsing
