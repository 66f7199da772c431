#include "benchresults/inputs.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "results/text.h"

namespace benchresults {

namespace fs = std::filesystem;
using results::complain;

namespace {

std::string lower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

// A directory stands for every Whets.txt and Dhry.txt below it (any case),
// in the order of their paths.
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
      std::string file = lower(walk->path().filename().string());
      if ((file == "whets.txt" || file == "dhry.txt") && walk->is_regular_file(error))
        found.push_back(walk->path().string());
    }
    if (error) {
      complain("cannot read the directory " + name + " whole: " + error.message());
      allFound = false;
    }
    if (found.empty()) complain(name + ": no Whets.txt or Dhry.txt in this directory or below it");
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
