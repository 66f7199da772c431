// SPDX-License-Identifier: MIT
#pragma once
// One record of a results file, as whetcal and whetform append it to
// Whets.txt and dhry to Dhry.txt, with every field it holds.

#include <array>
#include <string>
#include <vector>

namespace results {

enum class Program { Whetcal, Whetform, Dhry };

// "whetcal", "whetform", "dhry": the names used in every output.
const char* programName(Program program);

// A number as filed. The text is kept (with "0" put before a bare decimal
// point, as whetform writes ".549") so that outputs can repeat exactly the
// digits the program wrote instead of a re-rounded binary value.
struct Number {
  // False when the program filled the field with asterisks because the
  // value did not fit its width.
  bool present = false;
  double value = 0;  // may be infinite or NaN when the file says inf or nan
  std::string text;

  bool finite() const;
};

// One line of a Whetstone module table.
struct ModuleEntry {
  std::string label;  // e.g. "N3 if then else", without its padding
  Number result;      // the module's check value
  // Modules N1, N2 and N6 are rated in MFLOPS, the others in MOPS; the
  // column the rate was filed in says which.
  bool ratedInMflops = false;
  Number rate;
  Number seconds;
};

struct Record {
  std::string file;  // as named on the command line ("<stdin>" for -)
  long line = 0;     // line of the file where the record starts
  long lastLine = 0;  // its last line (the archive keeps the lines between)
  // The record's bytes as filed, from the start of its first line to the
  // line end of its last line (blank lines inside it included): two
  // records are the same record when these bytes are.
  std::string raw;
  Program program = Program::Whetcal;
  int month = 0;
  int year = 0;

  // The run details in the order the programs ask them, and the two
  // build-description texts filed between them.
  std::string pcModel;
  std::string cpu;
  std::string clockMhz;
  std::string cache;
  std::string hwOptions;
  std::string osDos;
  std::string compiler;
  std::string options;
  std::string runBy;
  std::string from;
  std::string email;

  // Whetstone records.
  std::array<ModuleEntry, 8> modules;  // N1 to N8
  Number mwips;
  Number seconds;  // total module time of the timed run
  // The spreadsheet line's nine values as filed (MWIPS, then the rates in
  // its column order), which the table's figures should repeat.
  std::array<Number, 9> sheet;

  // Dhrystone records.
  bool checkOk = false;  // "O.K." rather than "WRONG"
  long long checkValue = 0;
  Number microseconds;
  Number dhrystonesPerSecond;
  Number vaxMips;

  bool isWhetstone() const { return program != Program::Dhry; }
  // The headline rating: MWIPS, or VAX MIPS for Dhrystone records.
  const Number& rating() const { return isWhetstone() ? mwips : vaxMips; }
  const char* ratingUnit() const { return isWhetstone() ? "MWIPS" : "VAX MIPS"; }
};

// A part of the input that could not be read as a record.
struct Problem {
  std::string file;
  long line = 0;
  std::string message;
};

}  // namespace results
