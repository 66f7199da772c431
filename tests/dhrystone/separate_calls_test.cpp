// SPDX-License-Identifier: MIT
// Dhrystone figures are only comparable when the procedures are separate
// calls and the string copy and comparison go through the C library. This
// reads the machine code of the real dhry program and checks that each
// procedure calls exactly the ones its statements name.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>

namespace {

// Base name of a disassembly symbol: "dhrystone::Proc7(short, ...)" ->
// "dhrystone::Proc7", "strcpy@plt" -> "strcpy".
std::string baseName(const std::string& symbol) {
  std::string s = symbol.substr(0, symbol.find('('));
  std::size_t at = s.find("@plt");
  if (at != std::string::npos) s.erase(at);
  return s;
}

struct Disassembly {
  std::map<std::string, std::set<std::string>> calls;  // function -> called functions
  std::set<std::string> functions;                     // base names
  std::set<std::string> symbols;                       // full names, for clones
};

Disassembly disassemble(const std::string& program) {
  Disassembly d;
  std::string command = std::string(OBJDUMP_PATH) + " -d -C --no-show-raw-insn '" + program + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return d;
  std::string current;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe)) {
    std::string line(buffer);
    std::size_t open = line.find('<');
    std::size_t close = line.rfind(">:");
    if (open != std::string::npos && close != std::string::npos && line[0] != ' ') {
      current = baseName(line.substr(open + 1, close - open - 1));
      d.functions.insert(current);
      d.symbols.insert(line.substr(open + 1, close - open - 1));
      continue;
    }
    // Calls and tail calls: "call <target>" and "jmp <target>" on x86-64,
    // "bl <target>" and "b <target>" on aarch64; jumps inside the function
    // carry an offset ("<f+0x10>") and are not calls.
    bool isCall = false;
    for (const char* op : {"\tcall ", "\tjmp ", "\tbl\t", "\tb\t"})
      isCall = isCall || line.find(op) != std::string::npos;
    std::size_t end = line.rfind('>');
    if (!isCall || open == std::string::npos || end == std::string::npos) continue;
    std::string target = line.substr(open + 1, end - open - 1);
    if (target.find('+') != std::string::npos && target.find("@plt") == std::string::npos) continue;
    d.calls[current].insert(baseName(target));
  }
  pclose(pipe);
  return d;
}

TEST(DhryCalls, ProceduresStaySeparateCallsWithLibraryStrings) {
  if (std::string(OBJDUMP_PATH).empty()) GTEST_SKIP() << "no objdump";
  const Disassembly d = disassemble(DHRY_PATH);
  ASSERT_FALSE(d.calls.empty()) << "objdump gave nothing";

  const std::map<std::string, std::set<std::string>> expected = {
      {"dhrystone::DhryRun",
       {"dhrystone::Proc5", "dhrystone::Proc4", "strcpy", "dhrystone::Func2", "dhrystone::Proc7",
        "dhrystone::Proc8", "dhrystone::Proc1", "dhrystone::Func1", "dhrystone::Proc6",
        "dhrystone::Proc2"}},
      {"dhrystone::Proc1", {"dhrystone::Proc3", "dhrystone::Proc6", "dhrystone::Proc7"}},
      {"dhrystone::Proc3", {"dhrystone::Proc7"}},
      {"dhrystone::Proc6", {"dhrystone::Func3"}},
      {"dhrystone::Func2", {"dhrystone::Func1", "strcmp"}},
      {"dhrystone::Proc2", {}},
      {"dhrystone::Proc4", {}},
      {"dhrystone::Proc5", {}},
      {"dhrystone::Proc7", {}},
      {"dhrystone::Proc8", {}},
      {"dhrystone::Func1", {}},
      {"dhrystone::Func3", {}},
  };
  for (const auto& [function, callees] : expected) {
    EXPECT_TRUE(d.functions.count(function)) << function << " is not a function of its own";
    auto found = d.calls.find(function);
    const std::set<std::string> actual = found == d.calls.end() ? std::set<std::string>{} : found->second;
    EXPECT_EQ(actual, callees) << function;
  }
  // No specialised copies of a procedure (constant arguments folded in, or
  // references turned into values).
  for (const std::string& s : d.symbols) {
    if (expected.count(baseName(s))) {
      EXPECT_EQ(s.find("[clone"), std::string::npos) << s;
    }
  }

  bool runCalled = false;
  for (const auto& [function, callees] : d.calls) runCalled |= callees.count("dhrystone::DhryRun") > 0;
  EXPECT_TRUE(runCalled) << "the pass loop does not call DhryRun";
}

}  // namespace
