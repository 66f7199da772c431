// SPDX-License-Identifier: MIT
#include "platform/machine.h"
#include "platform/machine_text.h"

#include <windows.h>

#include <string>
#include <vector>

namespace platform {

namespace {

std::string tidy(const std::string& text) { return tidyMachineText(text); }

// The registry's reader, loaded only when a program detects: linked in, it
// would load advapi32.dll into every run (and, under Wine, change how often
// the clock is read before the program starts).
using RegGetValueFunction = LSTATUS(WINAPI*)(HKEY, LPCSTR, LPCSTR, DWORD, LPDWORD, PVOID, LPDWORD);
RegGetValueFunction registryReader() {
  static const RegGetValueFunction reader = [] {
    HMODULE advapi = LoadLibraryA("advapi32.dll");
    return advapi ? reinterpret_cast<RegGetValueFunction>(
                        reinterpret_cast<void*>(GetProcAddress(advapi, "RegGetValueA")))
                  : nullptr;
  }();
  return reader;
}

std::string registryText(const char* key, const char* name) {
  char value[256] = {};
  DWORD size = sizeof value - 1;
  const RegGetValueFunction read = registryReader();
  if (!read || read(HKEY_LOCAL_MACHINE, key, name, RRF_RT_REG_SZ, nullptr, value, &size) !=
                   ERROR_SUCCESS)
    return "";
  return tidy(value);
}

DWORD registryNumber(const char* key, const char* name) {
  DWORD value = 0, size = sizeof value;
  const RegGetValueFunction read = registryReader();
  if (!read || read(HKEY_LOCAL_MACHINE, key, name, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
                   ERROR_SUCCESS)
    return 0;
  return value;
}

constexpr const char* kBios = "HARDWARE\\DESCRIPTION\\System\\BIOS";
constexpr const char* kProcessor = "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";
constexpr const char* kWindows = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

std::string detectModel() {
  const std::string maker = registryText(kBios, "SystemManufacturer");
  const std::string model = registryText(kBios, "SystemProductName");
  if (model.rfind(maker, 0) == 0) return model;  // the maker already named
  return tidy(maker + " " + model);
}

// The largest cache level and its size, from the processor's own account.
std::string detectCache() {
  DWORD bytes = 0;
  GetLogicalProcessorInformation(nullptr, &bytes);
  if (bytes == 0) return "";
  std::vector<SYSTEM_LOGICAL_PROCESSOR_INFORMATION> info(bytes / sizeof(info[0]) + 1);
  if (!GetLogicalProcessorInformation(info.data(), &bytes)) return "";
  int level = 0;
  unsigned long long size = 0;
  for (std::size_t i = 0; i < bytes / sizeof(info[0]); ++i) {
    if (info[i].Relationship != RelationCache || info[i].Cache.Type == CacheInstruction) continue;
    const int thisLevel = info[i].Cache.Level;
    const unsigned long long thisSize = info[i].Cache.Size;
    if (thisLevel > level || (thisLevel == level && thisSize > size)) {
      level = thisLevel;
      size = thisSize;
    }
  }
  if (level == 0 || size < 1024) return "";
  return cacheDescription(level, static_cast<long long>(size / 1024));
}

std::string detectOs() {
  std::string name = registryText(kWindows, "ProductName");
  const std::string release = registryText(kWindows, "DisplayVersion");
  const std::string build = registryText(kWindows, "CurrentBuildNumber");
  if (name.empty()) return "";
  if (!release.empty()) name += " " + release;
  if (!build.empty()) name += ", build " + build;
  return name;
}

}  // namespace

// From the registry's hardware description and the system's own calls;
// BENCH_SYSROOT is a setting of the POSIX side only.
MachineDetails detectMachine() {
  MachineDetails details;
  details.model = detectModel();
  details.cpu = shortProcessorName(registryText(kProcessor, "ProcessorNameString"));
  const DWORD mhz = registryNumber(kProcessor, "~MHz");
  if (mhz > 0) details.clockMhz = std::to_string(mhz);
  details.cache = detectCache();
  details.os = detectOs();
  return details;
}

}  // namespace platform
