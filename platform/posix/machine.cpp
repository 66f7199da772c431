// SPDX-License-Identifier: MIT
// Machine details on Linux: the DMI tables in /sys/class/dmi/id (or the
// device tree's model), /proc/cpuinfo, the cpufreq and cache directories of
// cpu0 in /sys, /etc/os-release and the kernel release in /proc.

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/machine_text.h"

namespace platform {

namespace {

std::string tidy(const std::string& raw) { return tidyMachineText(raw); }

class SystemTree {
 public:
  SystemTree() {
    const char* root = std::getenv("BENCH_SYSROOT");
    if (root && *root) root_ = root;
  }

  // The whole file, or "" when it cannot be read.
  std::string read(const std::string& path) const {
    std::ifstream in(root_ + path, std::ios::binary);
    if (!in) return "";
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // The first line (or, for the device tree, the text up to its NUL).
  std::string value(const std::string& path) const {
    std::string text = read(path);
    return tidy(text.substr(0, text.find_first_of(std::string("\n\0", 2))));
  }

  std::vector<std::filesystem::path> entries(const std::string& path) const {
    std::vector<std::filesystem::path> found;
    std::error_code error;
    for (std::filesystem::directory_iterator it(root_ + path, error), end; !error && it != end;
         it.increment(error))
      found.push_back(it->path().filename());
    return found;
  }

 private:
  std::string root_;
};

// "key<tabs>: value" lines of /proc/cpuinfo; the first processor's value.
std::string cpuinfoField(const std::string& cpuinfo, const std::string& key) {
  std::istringstream lines(cpuinfo);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos || tidy(line.substr(0, colon)) != key) continue;
    return tidy(line.substr(colon + 1));
  }
  return "";
}

std::string detectModel(const SystemTree& tree) {
  const std::string vendor = tree.value("/sys/class/dmi/id/sys_vendor");
  const std::string product = tree.value("/sys/class/dmi/id/product_name");
  if (product.empty()) return tree.value("/proc/device-tree/model");
  if (vendor.empty() || product.compare(0, vendor.size(), vendor) == 0) return product;
  return vendor + " " + product;
}

// Processors without a model name (ARM) name their implementer and part.
std::string implementerName(const std::string& code) {
  struct Known {
    long code;
    const char* name;
  };
  static const Known known[] = {{0x41, "ARM"},     {0x42, "Broadcom"},  {0x43, "Cavium"},
                                {0x46, "Fujitsu"}, {0x48, "HiSilicon"}, {0x4e, "NVIDIA"},
                                {0x50, "APM"},     {0x51, "Qualcomm"},  {0x53, "Samsung"},
                                {0x61, "Apple"},   {0xc0, "Ampere"}};
  const long value = std::strtol(code.c_str(), nullptr, 0);
  for (const Known& k : known)
    if (k.code == value) return k.name;
  return "implementer " + code;
}

std::string detectCpu(const std::string& cpuinfo) {
  for (const char* key : {"model name", "Processor", "cpu model", "cpu"}) {
    std::string name = cpuinfoField(cpuinfo, key);
    if (!name.empty()) return shortProcessorName(name);
  }
  const std::string implementer = cpuinfoField(cpuinfo, "CPU implementer");
  if (implementer.empty()) return "";
  std::string name = implementerName(implementer);
  const std::string part = cpuinfoField(cpuinfo, "CPU part");
  if (!part.empty()) name += " part " + part;
  return name;
}

// A whole number of MHz from a number of the given unit per MHz; "" if the
// text is no positive number.
std::string wholeMhz(const std::string& text, double perMhz) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || !(value > 0)) return "";
  return std::to_string(std::llround(value / perMhz));
}

std::string detectClock(const SystemTree& tree, const std::string& cpuinfo) {
  std::string mhz =
      wholeMhz(tree.value("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"), 1000.0);
  if (mhz.empty()) mhz = wholeMhz(cpuinfoField(cpuinfo, "cpu MHz"), 1.0);
  return mhz;
}

// sysfs sizes read "48K", "2048K" or "32M"; the result is in KB.
long long cacheKilobytes(const std::string& size) {
  char* end = nullptr;
  const long long value = std::strtoll(size.c_str(), &end, 10);
  if (end == size.c_str() || value <= 0) return 0;
  switch (*end) {
    case 'K': return value;
    case 'M': return value * 1024;
    case 'G': return value * 1024 * 1024;
    default: return value / 1024;
  }
}

std::string detectCache(const SystemTree& tree) {
  const std::string dir = "/sys/devices/system/cpu/cpu0/cache/";
  long level = 0;
  long long kilobytes = 0;
  for (const std::filesystem::path& entry : tree.entries(dir)) {
    if (entry.string().rfind("index", 0) != 0) continue;
    const std::string index = dir + entry.string() + "/";
    if (tree.value(index + "type") == "Instruction") continue;
    const long thisLevel = std::strtol(tree.value(index + "level").c_str(), nullptr, 10);
    const long long thisSize = cacheKilobytes(tree.value(index + "size"));
    if (thisLevel <= 0 || thisSize <= 0) continue;
    if (thisLevel > level || (thisLevel == level && thisSize > kilobytes)) {
      level = thisLevel;
      kilobytes = thisSize;
    }
  }
  if (level == 0) return "";
  return cacheDescription(level, kilobytes);
}

// An os-release value, with its shell quoting taken off.
std::string osReleaseField(const std::string& osRelease, const std::string& key) {
  std::istringstream lines(osRelease);
  for (std::string line; std::getline(lines, line);) {
    if (line.compare(0, key.size() + 1, key + "=") != 0) continue;
    std::string value = line.substr(key.size() + 1);
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
      value = value.substr(1, value.size() - 2);
    std::string unescaped;
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (value[i] == '\\' && i + 1 < value.size()) ++i;
      unescaped += value[i];
    }
    return tidy(unescaped);
  }
  return "";
}

// "12" of "12", "22.04" of "22.04", "3.19" of "3.19.1": the release
// without its point releases, so that an update leaves the answer alone.
std::string majorRelease(const std::string& version) {
  const std::size_t first = version.find('.');
  if (first == std::string::npos) return version;
  return version.substr(0, version.find('.', first + 1));
}

// The distribution without the words every Linux system's name has.
std::string distributionName(const std::string& name) {
  std::istringstream words(name);
  std::string kept;
  for (std::string word; words >> word;)
    if (word != "GNU/Linux" && word != "Linux") kept += (kept.empty() ? "" : " ") + word;
  return kept;
}

// "Debian 12, Linux 6.1": distribution, release and the kernel's major
// and minor version, the parts that stay the same from run to run.
std::string detectOs(const SystemTree& tree) {
  std::string osRelease = tree.read("/etc/os-release");
  if (osRelease.empty()) osRelease = tree.read("/usr/lib/os-release");
  std::string name = distributionName(osReleaseField(osRelease, "NAME"));
  if (name.empty()) name = osReleaseField(osRelease, "ID");
  // A file with no name but the one to show: that one, as it stands.
  if (name.empty()) name = osReleaseField(osRelease, "PRETTY_NAME");
  std::string release = osReleaseField(osRelease, "VERSION_ID");
  if (release.empty()) {
    const std::string version = osReleaseField(osRelease, "VERSION");
    release = version.substr(0, version.find(' '));
    if (release.empty() || release[0] < '0' || release[0] > '9') release.clear();
  }
  if (!release.empty()) name = tidy(name + " " + majorRelease(release));
  const std::string kernel = tree.value("/proc/sys/kernel/osrelease");
  const std::string kernelVersion =
      majorRelease(kernel.substr(0, kernel.find_first_not_of("0123456789.")));
  if (kernelVersion.empty()) return name;
  return name.empty() ? "Linux " + kernelVersion : name + ", Linux " + kernelVersion;
}

}  // namespace

MachineDetails detectMachine() {
  const SystemTree tree;
  const std::string cpuinfo = tree.read("/proc/cpuinfo");
  MachineDetails details;
  details.model = detectModel(tree);
  details.cpu = detectCpu(cpuinfo);
  details.clockMhz = detectClock(tree, cpuinfo);
  details.cache = detectCache(tree);
  details.os = detectOs(tree);
  return details;
}

}  // namespace platform
