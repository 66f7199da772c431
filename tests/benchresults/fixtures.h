#pragma once
// Records as the three programs file them, written out from their record
// layouts ("\n" for each line end; crlf() gives the bytes as filed).

#include <gtest/gtest.h>

#include <string>

namespace fixtures {

// text with its first `from` replaced by `to` (a failure if there is none):
// a fixture edited as a user or a fault would edit it.
inline std::string replaceOnce(std::string text, const std::string& from, const std::string& to) {
  // The first match decides, so `from` should carry enough of its line to name one place. In kDhry
  // the first "90" stands in the PC model, Gateway 2000, "P5-90", so replacing "90" by "100" would
  // edit the model and leave the clock at 90; the label Clock MHz and its blanks have to be part
  // of `from` to reach the clock. An empty `from` is found at position 0, which would put `to` in
  // front of the text.
  std::size_t at = text.find(from);
  // EXPECT records the failure, prints the text looked for and lets the function go on. The ASSERT
  // form cannot stand here, as it returns without a value and this function has one to return.
  // Without the failure, a fixture whose wording has changed would go to the parser unedited, and
  // the test would fail later, or pass, for a reason hard to see.
  EXPECT_NE(at, std::string::npos) << from;
  // The guard is needed because replace() at npos throws std::out_of_range. `to` may be longer or
  // shorter than `from`, and then what follows on that line moves: replacing "7.526" by "17.526"
  // in kWhetcal pushes the seconds of N2 one column to the right, while replacing " 7.526", with
  // the blank in front, keeps the columns in place.
  if (at != std::string::npos) text.replace(at, from.size(), to);
  // `text` is the function's own copy, taken by value, so the constant passed in stays as it was
  // for the next test. When nothing was found it comes back unedited, next to the failure noted
  // above. Calls can be nested to make several edits, the inner one first.
  return text;
}

// whetcal, run under a clock that advances 0.5 s per reading, answers
// typed at its nine questions.
inline const std::string kWhetcal =
    "----------------- ----------------------------- --------- --------- --------- --------- "
    "--------- --------- --------- --------- ---------\n"
    "Whetstone Single  Precision Benchmark in C/C++\n"
    "\n"
    "Month run         3/2026\n"
    "PC model          Dell, \"Optiplex\" 100%\n"
    "CPU               Pentium Pro\n"
    "Clock MHz         200\n"
    "Cache             256 KB\n"
    "H/W Options       \n"
    "OS/DOS            MS-DOS 6.22\n"
    "Compiler          Watcom C/C++ 10.5 16 bit\n"
    "OptLevel          -otexan -zp4 -om -fp5 -5r\n"
    "Run by            A. N. Other\n"
    "From              Leeds\n"
    "E-mail address    x@y.z\n"
    "\n"
    "Loop content                   Result              MFLOPS      MOPS   Seconds\n"
    "\n"
    "N1 floating point      -1.12475025653839111        10.752               0.050\n"
    "N2 floating point      -1.12274754047393799         7.526               0.500\n"
    "N3 if then else         1.00000000000000000                   5.796     0.500\n"
    "N4 fixed point         12.00000000000000000                  17.640     0.500\n"
    "N5 sin,cos etc.         0.49904659390449524                   4.659     0.500\n"
    "N6 floating point       0.99999988079071045        30.206               0.500\n"
    "N7 assignments          3.00000000000000000                  10.349     0.500\n"
    "N8 exp,sqrt etc.        0.75110864639282227                   2.083     0.500\n"
    "\n"
    "MWIPS                                              78.873               3.550\n"
    "\n"
    "Results  to  load  to  spreadsheet                  MWIPS   Mflops1   Mflops2   Mflops3   "
    "Cosmops   Expmops  Fixpmops    Ifmops    Eqmops\n"
    "Results  to  load  to  spreadsheet                 78.873    10.752     7.526    30.206     "
    "4.659     2.083    17.640     5.796    10.349\n"
    "\n";

// whetcal N: no questions, so eight empty answers and an e-mail of one
// space; the same run otherwise.
inline const std::string kWhetcalNoQuestions =
    "----------------- ----------------------------- --------- --------- --------- --------- "
    "--------- --------- --------- --------- ---------\n"
    "Whetstone Single  Precision Benchmark in C/C++\n"
    "\n"
    "Month run         12/1999\n"
    "PC model          \n"
    "CPU               \n"
    "Clock MHz         \n"
    "Cache             \n"
    "H/W Options       \n"
    "OS/DOS            \n"
    "Compiler          Watcom C/C++ 10.5 16 bit\n"
    "OptLevel          -otexan -zp4 -om -fp5 -5r\n"
    "Run by            \n"
    "From              \n"
    "E-mail address     \n"
    "\n"
    "Loop content                   Result              MFLOPS      MOPS   Seconds\n"
    "\n"
    "N1 floating point      -1.12475025653839111        10.752               0.050\n"
    "N2 floating point      -1.12274754047393799         7.526               0.500\n"
    "N3 if then else         1.00000000000000000                   5.796     0.500\n"
    "N4 fixed point         12.00000000000000000                  17.640     0.500\n"
    "N5 sin,cos etc.         0.49904659390449524                   4.659     0.500\n"
    "N6 floating point       0.99999988079071045        30.206               0.500\n"
    "N7 assignments          3.00000000000000000                  10.349     0.500\n"
    "N8 exp,sqrt etc.        0.75110864639282227                   2.083     0.500\n"
    "\n"
    "MWIPS                                              78.873               3.550\n"
    "\n"
    "Results  to  load  to  spreadsheet                  MWIPS   Mflops1   Mflops2   Mflops3   "
    "Cosmops   Expmops  Fixpmops    Ifmops    Eqmops\n"
    "Results  to  load  to  spreadsheet                 78.873    10.752     7.526    30.206     "
    "4.659     2.083    17.640     5.796    10.349\n"
    "\n";

// whetform: answers padded to 38 characters, F(w.d) numbers without a
// zero before the decimal point, the month in I(2).
inline const std::string kWhetform =
    "----------------- ----------------------------- --------- --------- --------- --------- "
    "--------- --------- --------- --------- ---------\n"
    "Single Precision  Fortran Whetstone Benchmark\n"
    "\n"
    "Month run          3/2026\n"
    "PC Supplier/model Zeos, \"Pantera\" 90%                   \n"
    "CPU chip type     Pentium P5                            \n"
    "Clock MHz         90                                    \n"
    "Cache size        256K                                  \n"
    "Chipset/options                                         \n"
    "OS/DOS            MS-DOS 6.22                           \n"
    "Compiler          MS Fortran 5.1                        \n"
    "Options           DOS.exe F77 I/L80287 time and loop opt\n"
    "Run by            Jo Bloggs & Co                        \n"
    "From              Leeds, UK                             \n"
    "Mail address      jo@example.com                        \n"
    "\n"
    "Loop content                   Result              MFLOPS      MOPS   Seconds\n"
    "\n"
    "N1 floating point      -1.12475000000000000         9.876                .050\n"
    "N2 floating point      -1.12274800000000000         7.654               2.500\n"
    "N3 if then else         1.00000000000000000                   5.432     2.500\n"
    "N4 fixed point         12.00000000000000000                  17.640     2.500\n"
    "N5 sin,cos etc.          .49907400000000000                    .987     2.500\n"
    "N6 floating point        .99999990000000000        30.206               2.500\n"
    "N7 assignments          3.00000000000000000                  10.349     2.500\n"
    "N8 exp,sqrt etc.         .75095530000000000                    .456     2.500\n"
    "\n"
    "MWIPS                                              45.678              17.550\n"
    "\n"
    "Results  to  load  to  spreadsheet                  MWIPS   Mflops1   Mflops2   Mflops3   "
    "Cosmops   Expmops  Fixpmops    Ifmops    Eqmops\n"
    "Results  to  load  to  spreadsheet                 45.678     9.876     7.654    30.206      "
    ".987      .456    17.640     5.432    10.349\n"
    "\n";

// dhry: 160000 runs in 5.77 s.
inline const std::string kDhry =
    "-------------------- -----------------------------------\n"
    "Dhrystone Benchmark  Version 1.1 (Language: C or C++)\n"
    "\n"
    "Month run            3/1997\n"
    "PC model             Gateway 2000, \"P5-90\"\n"
    "CPU                  Pentium\n"
    "Clock MHz            90\n"
    "Cache                256 KB\n"
    "H/W Options          PCI; 100% ISA\n"
    "OS/DOS               DOS 6.22\n"
    "Compiler             Watcom C/C++ 10.5 16 bit\n"
    "OptLevel                -otexan -zp8 -5r\n"
    "Run by               A. N. Other\n"
    "From                 Leeds\n"
    "E-Mail address       x@y.z\n"
    "\n"
    "Array2Glob8/7: O.K.      160010\n"
    "\n"
    "Microseconds 1 loop:         36.06\n"
    "Dhrystones / second:       27730\n"
    "VAX MIPS rating:             15.78\n"
    "\n";

}  // namespace fixtures
