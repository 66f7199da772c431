// SPDX-License-Identifier: MIT
#pragma once
// Field-by-field comparison of a parsed record with the values its
// program filed.

#include <gtest/gtest.h>

#include <string>

#include "results/record.h"

namespace fixtures {

// text with its first `from` replaced by `to` (a failure if there is none):
// a fixture edited as a user or a fault would edit it.
inline std::string replaceOnce(std::string text, const std::string& from, const std::string& to) {
  // The first match decides, so `from` has to be long enough to name one place. An empty `from` is
  // found at 0 and puts `to` in front of the text.
  std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

}  // namespace fixtures

namespace expect {

// A number as it should be parsed: the digits by content and the double by value. With a null text
// the value is not looked at.
struct Value {
  const char* text;  // nullptr: a field of asterisks
  double value;
};

inline void number(const results::Number& n, const Value& v, const std::string& what) {
  SCOPED_TRACE(what);
  // Has to come before the comparisons below, because a null text cannot be compared with a
  // string. Neither the text nor the value of an absent number is checked.
  if (!v.text) {
    EXPECT_FALSE(n.present);
    return;
  }
  EXPECT_TRUE(n.present);
  EXPECT_EQ(n.text, v.text);
  // Exact comparison, without a tolerance: "0.050" has to give the same double as the literal
  // 0.05.
  EXPECT_EQ(n.value, v.value);
}

// One row of the module table. mflops tells which of the two rate columns held the rate: true for
// N1 with 10.752 under MFLOPS, false for N3 with 5.796 under MOPS.
struct Module {
  const char* label;
  Value result;
  bool mflops;
  Value rate;
  Value seconds;
};

// The tables below fill this by position, without member names, so swapping two members here would
// still compile and shift their expected texts.
struct Details {
  const char* pcModel;
  const char* cpu;
  const char* clockMhz;
  const char* cache;
  const char* hwOptions;
  const char* osDos;
  const char* compiler;
  const char* options;
  const char* runBy;
  const char* from;
  const char* email;
};

inline void details(const results::Record& r, const Details& d) {
  EXPECT_EQ(r.pcModel, d.pcModel);
  EXPECT_EQ(r.cpu, d.cpu);
  EXPECT_EQ(r.clockMhz, d.clockMhz);
  EXPECT_EQ(r.cache, d.cache);
  EXPECT_EQ(r.hwOptions, d.hwOptions);
  EXPECT_EQ(r.osDos, d.osDos);
  EXPECT_EQ(r.compiler, d.compiler);
  EXPECT_EQ(r.options, d.options);
  EXPECT_EQ(r.runBy, d.runBy);
  EXPECT_EQ(r.from, d.from);
  EXPECT_EQ(r.email, d.email);
}

// Takes the table by reference to an array of eight, so a table of another length does not
// compile.
inline void modules(const results::Record& r, const Module (&m)[8]) {
  for (int k = 0; k < 8; ++k) {
    // Failures name the module as printed, counted from 1: index 0 is N1.
    SCOPED_TRACE("module N" + std::to_string(k + 1));
    EXPECT_EQ(r.modules[k].label, m[k].label);
    number(r.modules[k].result, m[k].result, "result");
    EXPECT_EQ(r.modules[k].ratedInMflops, m[k].mflops);
    number(r.modules[k].rate, m[k].rate, "rate");
    number(r.modules[k].seconds, m[k].seconds, "seconds");
  }
}

// The module table of whetcal under a clock of 0.5 s per reading.
inline const Module kWhetcalModules[8] = {
    {"N1 floating point", {"-1.12475025653839111", -1.12475025653839111}, true, {"10.752", 10.752}, {"0.050", 0.05}},
    {"N2 floating point", {"-1.12274754047393799", -1.12274754047393799}, true, {"7.526", 7.526}, {"0.500", 0.5}},
    {"N3 if then else", {"1.00000000000000000", 1.0}, false, {"5.796", 5.796}, {"0.500", 0.5}},
    {"N4 fixed point", {"12.00000000000000000", 12.0}, false, {"17.640", 17.64}, {"0.500", 0.5}},
    {"N5 sin,cos etc.", {"0.49904659390449524", 0.49904659390449524}, false, {"4.659", 4.659}, {"0.500", 0.5}},
    {"N6 floating point", {"0.99999988079071045", 0.99999988079071045}, true, {"30.206", 30.206}, {"0.500", 0.5}},
    {"N7 assignments", {"3.00000000000000000", 3.0}, false, {"10.349", 10.349}, {"0.500", 0.5}},
    {"N8 exp,sqrt etc.", {"0.75110864639282227", 0.75110864639282227}, false, {"2.083", 2.083}, {"0.500", 0.5}},
};

// The empty fifth text is H/W Options, which the fixture leaves blank. Inner quotes and the
// percent sign are expected as typed.
inline const Details kWhetcalDetails = {
    "Dell, \"Optiplex\" 100%", "Pentium Pro", "200", "256 KB", "", "MS-DOS 6.22",
    "Watcom C/C++ 10.5 16 bit", "-otexan -zp4 -om -fp5 -5r", "A. N. Other", "Leeds", "x@y.z"};

inline void whetcal(const results::Record& r) {
  EXPECT_EQ(r.program, results::Program::Whetcal);
  EXPECT_EQ(r.month, 3);
  EXPECT_EQ(r.year, 2026);
  details(r, kWhetcalDetails);
  modules(r, kWhetcalModules);
  number(r.mwips, {"78.873", 78.873}, "mwips");
  // The total is the sum of the module times: 0.050 and seven times 0.500 make 3.550.
  number(r.seconds, {"3.550", 3.55}, "seconds");
}

// whetform's F(w.d) fields have no zero before the point; the parsed text
// has one.
inline const Module kWhetformModules[8] = {
    {"N1 floating point", {"-1.12475000000000000", -1.12475}, true, {"9.876", 9.876}, {"0.050", 0.05}},
    {"N2 floating point", {"-1.12274800000000000", -1.122748}, true, {"7.654", 7.654}, {"2.500", 2.5}},
    {"N3 if then else", {"1.00000000000000000", 1.0}, false, {"5.432", 5.432}, {"2.500", 2.5}},
    {"N4 fixed point", {"12.00000000000000000", 12.0}, false, {"17.640", 17.64}, {"2.500", 2.5}},
    {"N5 sin,cos etc.", {"0.49907400000000000", 0.499074}, false, {"0.987", 0.987}, {"2.500", 2.5}},
    {"N6 floating point", {"0.99999990000000000", 0.9999999}, true, {"30.206", 30.206}, {"2.500", 2.5}},
    {"N7 assignments", {"3.00000000000000000", 3.0}, false, {"10.349", 10.349}, {"2.500", 2.5}},
    {"N8 exp,sqrt etc.", {"0.75095530000000000", 0.7509553}, false, {"0.456", 0.456}, {"2.500", 2.5}},
};

// The fixture pads these answers to 38 characters; the blanks at the end are expected to be gone.
// The options text fills the 38 and comes through whole.
inline const Details kWhetformDetails = {
    "Zeos, \"Pantera\" 90%", "Pentium P5", "90", "256K", "", "MS-DOS 6.22", "MS Fortran 5.1",
    "DOS.exe F77 I/L80287 time and loop opt", "Jo Bloggs & Co", "Leeds, UK", "jo@example.com"};

inline void whetform(const results::Record& r) {
  EXPECT_EQ(r.program, results::Program::Whetform);
  EXPECT_EQ(r.month, 3);
  EXPECT_EQ(r.year, 2026);
  details(r, kWhetformDetails);
  modules(r, kWhetformModules);
  number(r.mwips, {"45.678", 45.678}, "mwips");
  number(r.seconds, {"17.550", 17.55}, "seconds");
}

// The options keep their three leading blanks: the parser is expected to cut off the label column
// and not to trim the front of the answer.
inline const Details kDhryDetails = {
    "Gateway 2000, \"P5-90\"", "Pentium", "90", "256 KB", "PCI; 100% ISA", "DOS 6.22",
    "Watcom C/C++ 10.5 16 bit", "   -otexan -zp8 -5r", "A. N. Other", "Leeds", "x@y.z"};

inline void dhry(const results::Record& r) {
  EXPECT_EQ(r.program, results::Program::Dhry);
  EXPECT_EQ(r.month, 3);
  EXPECT_EQ(r.year, 1997);
  details(r, kDhryDetails);
  EXPECT_TRUE(r.checkOk);
  // 160010 is the 160000 runs of the fixture plus 10. From its 5.77 s come 36.06 microseconds a
  // run and 27730 runs a second.
  EXPECT_EQ(r.checkValue, 160010);
  number(r.microseconds, {"36.06", 36.06}, "microseconds");
  number(r.dhrystonesPerSecond, {"27730", 27730}, "dhrystones per second");
  number(r.vaxMips, {"15.78", 15.78}, "vax mips");
}

}  // namespace expect
