// SPDX-License-Identifier: MIT
#include "benchresults/inputs.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "results/parser.h"
#include "results/text.h"

namespace benchresults {

namespace fs = std::filesystem;
using results::complain;

namespace {

std::string lower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Whether a file found in a directory is a results file: its name ends in
// .txt (any case) and its first 4 KiB hold the start of a record, so that
// a renamed results file is read and other text files are passed over.
bool looksLikeResults(const fs::path& path) {
  if (lower(path.extension().string()) != ".txt") return false;
  std::FILE* file = std::fopen(path.string().c_str(), "rb");
  if (!file) return true;  // read it, so that the reason is reported
  char head[4096];
  const std::size_t n = std::fread(head, 1, sizeof head, file);
  std::fclose(file);
  return results::holdsRecordStart(std::string_view(head, n));
}

}  // namespace

// A directory stands for every results file below it, in the order of
// their paths.
bool expandInputs(const std::vector<std::string>& names, std::vector<Input>& inputs) {
  bool allFound = true;
  for (const std::string& name : names) {
    if (name == "-") {
      inputs.push_back({name, "<stdin>", platform::regularFileIdentity(platform::StandardStream::Input)});
      continue;
    }
    std::error_code error;
    if (!fs::is_directory(name, error)) {
      inputs.push_back({name, name, platform::regularFileIdentity(name)});
      continue;
    }
    std::vector<std::string> found;
    fs::recursive_directory_iterator walk(name, error), end;
    if (error) {
      complain("cannot read the directory " + name + ": " + error.message());
      allFound = false;
      continue;
    }
    for (; walk != end; walk.increment(error)) {
      if (error) break;
      if (walk->is_regular_file(error) && looksLikeResults(walk->path()))
        found.push_back(walk->path().string());
    }
    if (error) {
      complain("cannot read the directory " + name + " whole: " + error.message());
      allFound = false;
    }
    if (found.empty()) complain(name + ": no results files in this directory or below it");
    std::sort(found.begin(), found.end());
    for (std::string& path : found) {
      auto identity = platform::regularFileIdentity(path);
      inputs.push_back({path, path, identity});
    }
  }
  return allFound;
}

bool outputIsAnInput(const std::string& output, bool toStdout, const std::vector<Input>& inputs) {
  std::optional<platform::FileIdentity> outputIdentity =
      toStdout ? platform::regularFileIdentity(platform::StandardStream::Output)
               : platform::regularFileIdentity(output);
  if (!outputIdentity) return false;
  for (const Input& input : inputs) {
    if (input.identity && *input.identity == *outputIdentity) {
      complain("the output " + (toStdout ? std::string("(standard output)") : output) +
               " is the results file " + input.shown + "; not overwriting it");
      return true;
    }
  }
  return false;
}

}  // namespace benchresults
