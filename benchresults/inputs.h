// SPDX-License-Identifier: MIT
#pragma once
// The files benchresults reads: the names on its command line, a
// directory standing for the results files below it.

#include <optional>
#include <string>
#include <vector>

#include "platform/file_identity.h"

namespace benchresults {

struct Input {
  std::string path;  // "-" for standard input
  std::string shown;
  std::optional<platform::FileIdentity> identity;
};

// The inputs that the names stand for, in order; false (with a line on
// stderr) when a directory could not be read whole.
bool expandInputs(const std::vector<std::string>& names, std::vector<Input>& inputs);

// Writing the output over one of the results files would destroy it: -o
// naming it, or standard output redirected to it (>, >>). True (with a
// line on stderr) when the output is one of the inputs.
bool outputIsAnInput(const std::string& output, bool toStdout, const std::vector<Input>& inputs);

}  // namespace benchresults
