// SPDX-License-Identifier: MIT
// Fuzzes the questionnaire's line input: any bytes (long lines, NUL, CR
// without LF, Ctrl-Z anywhere, invalid UTF-8) must give answers of at most
// 79 characters that match a plain model of the input rules.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/questionnaire.h"
#include "platform/input.h"

namespace {

// The rules, stated plainly: input ends at the first Ctrl-Z; CRs are
// dropped; LF ends a line; an unfinished last line still counts; each line
// keeps its first 79 characters; a line whose bytes not kept (beyond 79,
// or CRs) reach the discard bound ends there.
std::vector<std::string> modelLines(const std::string& input) {
  std::string text = input.substr(0, input.find('\x1A'));
  std::vector<std::string> lines;
  std::string line;
  std::size_t discarded = 0;
  bool pending = false;
  for (char c : text) {
    pending = true;
    if (c != '\n' && c != '\r' && line.size() < common::kMaxAnswerLength) {
      line += c;
      continue;
    }
    if (c == '\n' || ++discarded >= platform::kMaxDiscardedPerLine) {
      lines.push_back(line);
      line.clear();
      discarded = 0;
      pending = false;
    }
  }
  if (pending) lines.push_back(line);
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> expected = modelLines(input);

  std::string buffer = input;
  FILE* f = fmemopen(buffer.empty() ? nullptr : &buffer[0], buffer.size(), "rb");
  if (!f) return 0;
  platform::LineReader reader(f);
  // Nine answers as the questionnaire reads them, then the rest.
  std::string fields[9];
  fields[8] = " ";
  for (std::size_t i = 0; i < 9; ++i) {
    std::string before = fields[i];
    common::readAnswer(fields[i], reader);
    std::string want = i < expected.size() && !expected[i].empty()
                           ? expected[i].substr(0, expected[i].find('\0'))
                           : before;
    if (fields[i] != want || fields[i].size() > common::kMaxAnswerLength) std::abort();
  }
  for (std::size_t i = 9; i < expected.size(); ++i) {
    platform::LineRead r = reader.read(common::kMaxAnswerLength);
    if (!r.gotLine || r.text != expected[i]) std::abort();
  }
  if (reader.read(common::kMaxAnswerLength).gotLine) std::abort();
  std::fclose(f);
  return 0;
}
