// SPDX-License-Identifier: MIT
#include "archive/store.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace archive {

std::unique_ptr<Store> openStore(const std::string& location) {
  for (const char* scheme : {"postgresql://", "postgres://"})
    if (location.compare(0, std::strlen(scheme), scheme) == 0) return openPostgresStore(location);
  return openSqliteStore(location);
}

namespace {

// A cursor's first character. parseCursor compares it with the order asked for, so a cursor from
// one order is refused in another; cursorText writes the same letters in its formats, and the two
// must agree.
char orderLetter(results::SortKey sort) {
  return sort == results::SortKey::Rating    ? 'r'
         : sort == results::SortKey::Date    ? 'd'
         : sort == results::SortKey::Program ? 'p'
                                             : 'f';
}

}  // namespace

// "r<kind>-<rating key's bits in hex>-<id>-<position>", "d<date key>-<id>-
// <position>", "f<id>-<position>": the bits keep the double exact.
std::string cursorText(results::SortKey sort, const PageKey& key, long long position) {
  char text[128];
  if (sort == results::SortKey::Rating) {
    // Copying the bytes avoids decimal rounding: a key of 1.5 in kind 0, id 42, position 100 gives
    // "r0-3ff8000000000000-42-100".
    std::uint64_t bits = 0;
    std::memcpy(&bits, &key.ratingKey, sizeof bits);
    std::snprintf(text, sizeof text, "r%lld-%016" PRIx64 "-%lld-%lld", key.ratingKind, bits, key.id,
                  position);
  } else if (sort == results::SortKey::Date) {
    std::snprintf(text, sizeof text, "d%lld-%lld-%lld", key.dateKey, key.id, position);
  } else if (sort == results::SortKey::Program) {
    std::snprintf(text, sizeof text, "p%s-%lld-%lld", key.program.c_str(), key.id, position);
  } else {
    std::snprintf(text, sizeof text, "f%lld-%lld", key.id, position);
  }
  return text;
}

bool parseCursor(const std::string& text, results::SortKey sort, PageKey& key,
                 long long& position) {
  if (text.empty() || text[0] != orderLetter(sort)) return false;
  const char* p = text.data() + 1;
  const char* end = text.data() + text.size();
  // Fields separated by '-'; only the date key may be negative.
  auto field = [&](auto& value, int base, bool last) {
    auto [next, error] = std::from_chars(p, end, value, base);
    if (error != std::errc() || next == p || (last ? next != end : next == end || *next != '-'))
      return false;
    p = last ? next : next + 1;
    return true;
  };
  // Filled in apart from key, which is assigned only once the whole text has passed.
  PageKey k;
  bool ok = false;
  if (sort == results::SortKey::Rating) {
    std::uint64_t bits = 0;
    ok = field(k.ratingKind, 10, false) && field(bits, 16, false) && field(k.id, 10, false) &&
         field(position, 10, true);
    std::memcpy(&k.ratingKey, &bits, sizeof bits);
    // NaN is the one value unequal to itself; it has no place in an order.
    ok = ok && k.ratingKey == k.ratingKey;  // no NaN
  } else if (sort == results::SortKey::Date) {
    ok = field(k.dateKey, 10, false) && field(k.id, 10, false) && field(position, 10, true);
  } else if (sort == results::SortKey::Program) {
    // The name runs to the first '-'. Without one, dash is end and p stays put, so it never passes
    // the end.
    const char* dash = std::find(p, end, '-');
    k.program.assign(p, dash);
    ok = results::programNamed(k.program).has_value() && dash != end;
    p = ok ? dash + 1 : p;
    ok = ok && field(k.id, 10, false) && field(position, 10, true);
  } else {
    ok = field(k.id, 10, false) && field(position, 10, true);
  }
  if (!ok || k.id < 1 || position < 0) return false;
  key = k;
  return true;
}

}  // namespace archive
