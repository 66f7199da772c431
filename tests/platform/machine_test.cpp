// SPDX-License-Identifier: MIT
// Machine details read from fake /sys, /proc and /etc trees (the root is
// BENCH_SYSROOT), and from this machine's own.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/machine.h"
#include "tests/support/file_tree.h"
#include "tests/support/run_program.h"

namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

// One fake machine: each file is a path relative to the root with its content, and expected lists
// what detection must return for them. A field left empty in expected is a demand too: nothing may
// be made up for a source that is not there.
struct Tree {
  const char* name;
  Files files;
  platform::MachineDetails expected;
};

// Relative to the root and ending in a slash, so that the rows below can append names such as
// "index0/level". It must stay defined before kTrees, which is built from it when the program
// starts.
const std::string kCache = "sys/devices/system/cpu/cpu0/cache/";

// The expected values pin the choice of source and the rounding. In the first tree 4600000 kHz
// gives "4600" although cpuinfo says 799.932, and the highest cache level wins: 12288K / 1024 is a
// whole 12 MB, while the board's 1536K is not a whole number of MB and stays in KB. A clock of
// 2449.500 rounds to 2450, and BogoMIPS is not taken for a clock. The board's model is built with
// an explicit length of 22 to keep the NUL after its 21 characters, which must not reach the
// result.
const Tree kTrees[] = {
    {"PcWithEverySource",
     {{"sys/class/dmi/id/sys_vendor", "Acme Computers\n"},
      {"sys/class/dmi/id/product_name", "  Rocket   5000\t\n"},
      {"proc/cpuinfo",
       "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Core(TM) i7-8700 CPU @ "
       "3.20GHz\ncpu MHz\t\t: 799.932\n\nprocessor\t: 1\nmodel name\t: other\n"},
      {"sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", "4600000\n"},
      {kCache + "index0/level", "1\n"},
      {kCache + "index0/type", "Data\n"},
      {kCache + "index0/size", "32K\n"},
      {kCache + "index1/level", "1\n"},
      {kCache + "index1/type", "Instruction\n"},
      {kCache + "index1/size", "32K\n"},
      {kCache + "index2/level", "2\n"},
      {kCache + "index2/type", "Unified\n"},
      {kCache + "index2/size", "256K\n"},
      {kCache + "index3/level", "3\n"},
      {kCache + "index3/type", "Unified\n"},
      {kCache + "index3/size", "12288K\n"},
      {"etc/os-release",
       "NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"},
      {"proc/sys/kernel/osrelease", "6.1.0-18-amd64\n"}},
     {"Acme Computers Rocket 5000", "Intel Core i7-8700", "4600", "L3 12 MB", "Debian 12, Linux 6.1"}},
    // An ARM board: the device tree's model, the implementer and part
    // instead of a model name, the current clock only where the kernel
    // gives no cpufreq, os-release in /usr/lib without PRETTY_NAME.
    {"BoardWithoutDmi",
     {{"proc/device-tree/model", std::string("Example Board Model B\0", 22)},
      {"proc/cpuinfo",
       "processor\t: 0\nBogoMIPS\t: 108.00\nCPU implementer\t: 0x41\n"
       "CPU architecture: 8\nCPU part\t: 0xd08\n"},
      {kCache + "index0/level", "1\n"},
      {kCache + "index0/size", "48K\n"},
      {kCache + "index1/level", "2\n"},
      {kCache + "index1/size", "1536K\n"},
      {"usr/lib/os-release", "NAME='Example OS'\nVERSION=\"3 \\\"Dune\\\"\"\n"}},
     {"Example Board Model B", "ARM part 0xd08", "", "L2 1536 KB", "Example OS 3"}},
    // The DMI product already names its maker; the clock from cpuinfo; no
    // os-release at all, so the kernel alone.
    {"ProductNamingItsMaker",
     {{"sys/class/dmi/id/sys_vendor", "QEMU\n"},
      {"sys/class/dmi/id/product_name", "QEMU Standard PC (Q35 + ICH9, 2009)\n"},
      {"proc/cpuinfo", "model name\t: AMD EPYC 7B13 64-Core Processor\ncpu MHz\t\t: 2449.500\n"},
      {"proc/sys/kernel/osrelease", "5.10.0\n"}},
     {"QEMU Standard PC (Q35 + ICH9, 2009)", "AMD EPYC 7B13", "2450", "", "Linux 5.10"}},
    {"NothingToRead", {}, {}},
};

class PlatformMachineDetection : public ::testing::TestWithParam<Tree> {};

// The fake root reaches detectMachine only through the environment, so the variable has to be set
// before the call. The tree can be removed before the comparisons because the result holds its own
// strings.
TEST_P(PlatformMachineDetection, ReadsEachFieldFromItsSourceOrLeavesItEmpty) {
  const Tree& tree = GetParam();
  const std::string root = testsupport::makeTempDir("sysroot_");
  testsupport::writeFiles(root, tree.files);
  setenv("BENCH_SYSROOT", root.c_str(), 1);
  const platform::MachineDetails found = platform::detectMachine();
  // The environment belongs to the whole process: left set, it would point later tests at a
  // directory that no longer exists.
  unsetenv("BENCH_SYSROOT");
  testsupport::removeTree(root);

  // EXPECT rather than ASSERT, so that one run shows each field that differs.
  EXPECT_EQ(found.model, tree.expected.model);
  EXPECT_EQ(found.cpu, tree.expected.cpu);
  EXPECT_EQ(found.clockMhz, tree.expected.clockMhz);
  EXPECT_EQ(found.cache, tree.expected.cache);
  EXPECT_EQ(found.os, tree.expected.os);
}

// The tree's name becomes part of the test's name, so a new row needs a unique one made of
// letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(PlatformMachineTrees, PlatformMachineDetection,
                         ::testing::ValuesIn(kTrees),
                         [](const ::testing::TestParamInfo<Tree>& info) {
                           return std::string(info.param.name);
                         });

// Opens the file for reading, so one that is present but not readable by this user counts as
// absent.
bool exists(const std::string& path) { return std::ifstream(path).good(); }

// This machine's own /proc and /etc: every field whose source is there is
// filled, and the CPU is the one that cpuinfo names.
TEST(PlatformMachineDetectionHere, FillsTheFieldsThisMachineHasSourcesFor) {
  // Drops a root inherited from the caller's environment, so that the real system files are read.
  unsetenv("BENCH_SYSROOT");
  const platform::MachineDetails found = platform::detectMachine();
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line, modelName;
  // Stops at the first processor's entry. The + 2 skips the colon and the space after it: "model
  // name\t: AMD EPYC" gives "AMD EPYC". Where cpuinfo has no such line, modelName stays empty.
  while (modelName.empty() && std::getline(cpuinfo, line))
    if (line.rfind("model name", 0) == 0) modelName = line.substr(line.find(':') + 2);
  if (!modelName.empty()) {
    EXPECT_NE(modelName.find(found.cpu), std::string::npos) << found.cpu;
  }
  // Holds without a condition: where cpuinfo gives no model name, something else must fill the
  // field, as the part number does for the ARM board above.
  EXPECT_NE(found.cpu, "");
  if (exists("/etc/os-release")) {
    // The comma demands a distribution name before the kernel, as in "Debian 12, Linux 6.1"; the
    // kernel alone would not pass.
    EXPECT_NE(found.os.find(", Linux "), std::string::npos) << found.os;
  }
  if (exists("/sys/devices/system/cpu/cpu0/cache/index0/size")) {
    EXPECT_EQ(found.cache.substr(0, 1), "L") << found.cache;
  }
  if (exists("/sys/class/dmi/id/product_name")) {
    EXPECT_NE(found.model, "");
  }
  // The system files end their values with a line feed and may hold tabs, so a value passed on
  // untrimmed would show up here.
  for (const std::string* field :
       {&found.model, &found.cpu, &found.clockMhz, &found.cache, &found.os})
    EXPECT_EQ(field->find_first_of("\t\r\n"), std::string::npos) << *field;
}

}  // namespace
