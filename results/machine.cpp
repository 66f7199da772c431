// SPDX-License-Identifier: MIT
#include "results/machine.h"

#include <cstdio>
#include <initializer_list>

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace results {

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

// Drops blanks at both ends and turns each inner run into one space: "  Pentium \t II " gives
// "Pentium II". Only A to Z are lowered, so the bytes of other characters pass unchanged.
std::string tidied(std::string_view answer, bool lower) {
  std::string out;
  bool pendingBlank = false;
  for (char c : answer) {
    if (blank(c)) {
      // A blank is only remembered here and written before the next character, so trailing ones
      // never appear.
      pendingBlank = !out.empty();
      continue;
    }
    if (pendingBlank) out += ' ';
    pendingBlank = false;
    out += lower && c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
  }
  return out;
}

// The parts joined by a unit separator, which no answer holds (the
// programs store a line of text), so no two lists of parts share a key.
std::string joinedKey(std::initializer_list<const std::string*> parts) {
  std::string key;
  bool first = true;
  for (const std::string* part : parts) {
    // Empty parts still get their separator, so a value in the first field and the same value in
    // the second give different keys.
    if (!first) key += '\x1f';
    first = false;
    key += normalizedAnswer(*part);
  }
  return key;
}

std::string joinedName(std::initializer_list<std::string> parts) {
  std::string name;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    if (!name.empty()) name += " \xC2\xB7 ";  // middle dot
    name += part;
  }
  return name.empty() ? "(no answers)" : name;
}

// Accepts digits with at most one point: "233" and "4.77" pass, while ".", "1.2.3" and "233MHz" do
// not.
bool bareNumber(const std::string& text) {
  if (text.empty()) return false;
  bool digit = false, point = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digit;
}

}  // namespace

std::string normalizedAnswer(std::string_view answer) { return tidied(answer, true); }

std::string tidiedAnswer(std::string_view answer) { return tidied(answer, false); }

// The answers keep their case for name(). key() lowers them, so records that differ only in case
// or spacing share a key.
MachineIdentity MachineIdentity::of(const Record& r) {
  return {tidiedAnswer(r.pcModel), tidiedAnswer(r.cpu), tidiedAnswer(r.clockMhz),
          tidiedAnswer(r.cache)};
}

std::string MachineIdentity::key() const { return joinedKey({&pcModel, &cpu, &clockMhz, &cache}); }

std::string MachineIdentity::id() const {
  const std::string k = key();
  // Sixteen hex digits, padded with zeros, and the closing null.
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx",
                static_cast<unsigned long long>(XXH3_64bits(k.data(), k.size())));
  return hex;
}

std::string MachineIdentity::name() const {
  // A clock of "233" is shown as "233 MHz". An empty one is not a bare number, so it stays empty
  // and is skipped.
  return joinedName({pcModel, cpu, bareNumber(clockMhz) ? clockMhz + " MHz" : clockMhz, cache});
}

MachineConfiguration MachineConfiguration::of(const Record& r) {
  return {tidiedAnswer(r.hwOptions), tidiedAnswer(r.osDos)};
}

std::string MachineConfiguration::key() const { return joinedKey({&hwOptions, &osDos}); }

std::string MachineConfiguration::name() const { return joinedName({osDos, hwOptions}); }

}  // namespace results
