// SPDX-License-Identifier: MIT
// The Windows side of the platform layer, run under Wine by
// scripts/test-windows.sh.
#include <gtest/gtest.h>
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/machine.h"
#include "platform/results_file.h"
#include "tests/support/text_compare.h"

namespace {

namespace fs = std::filesystem;

class PlatformWindowsResultsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("results_" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

TEST_F(PlatformWindowsResultsFile, CreatesAndAppendsCrLfWithoutTruncating) {
  const std::string p = path("R.txt");
  for (int i = 0; i < 2; ++i) {
    platform::ResultsFile f;
    ASSERT_TRUE(f.open(p.c_str(), platform::ResultsAccess::ReadAppend)) << f.error();
    const platform::AppendResult r = f.append("line\n\n");
    EXPECT_TRUE(r.saved) << r.error;
    EXPECT_TRUE(f.close());
  }
  EXPECT_EQ(testsupport::readFile(p), "line\r\n\r\nline\r\n\r\n");
}

TEST_F(PlatformWindowsResultsFile, RecordsOfProgramsAppendingAtOnceStayWhole) {
  // Each append holds the file lock: records of several writers never
  // interleave, whatever their size.
  const std::string p = path("Shared.txt");
  const std::string a(70000, 'a'), b(70000, 'b');
  auto writer = [&](const std::string& record) {
    platform::ResultsFile f;
    ASSERT_TRUE(f.open(p.c_str(), platform::ResultsAccess::AppendOnly)) << f.error();
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(f.append(record + "\n").saved);
  };
  std::thread t1(writer, a), t2(writer, b);
  t1.join();
  t2.join();
  const std::string text = testsupport::readFile(p);
  ASSERT_EQ(text.size(), 40 * (a.size() + 2));
  for (std::size_t at = 0; at < text.size(); at += a.size() + 2) {
    const char c = text[at];
    EXPECT_EQ(text.substr(at, a.size() + 2), std::string(a.size(), c) + "\r\n") << "at " << at;
  }
}

TEST_F(PlatformWindowsResultsFile, WaitsAMomentForAFileHeldUnsharedAndLetsItBeMoved) {
  const std::string p = path("Busy.txt");
  const auto hold = [&](DWORD access, DWORD share) {
    return CreateFileA(p.c_str(), access, share, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
  };
  // Held without sharing for a moment (as a virus scanner may): taken
  // once let go.
  HANDLE held = hold(GENERIC_READ, 0);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::thread release([held] {
    Sleep(300);
    CloseHandle(held);
  });
  platform::ResultsFile waited;
  EXPECT_TRUE(waited.open(p.c_str(), platform::ResultsAccess::ReadAppend)) << waited.error();
  release.join();
  EXPECT_TRUE(waited.append("a\n").saved);
  EXPECT_TRUE(waited.close());

  // Held past the wait: refused, in the same words as on POSIX systems.
  held = hold(GENERIC_READ, 0);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  platform::ResultsFile refused;
  EXPECT_FALSE(refused.open(p.c_str(), platform::ResultsAccess::AppendOnly));
  EXPECT_EQ(refused.error(), "Permission denied");
  CloseHandle(held);

  // A program that may rename or delete the file while it is open does
  // not shut the append out, nor does the open file shut that program out.
  HANDLE mover = hold(DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  ASSERT_NE(mover, INVALID_HANDLE_VALUE);
  platform::ResultsFile shared;
  ASSERT_TRUE(shared.open(p.c_str(), platform::ResultsAccess::ReadAppend)) << shared.error();
  HANDLE second = hold(DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  EXPECT_NE(second, INVALID_HANDLE_VALUE);
  if (second != INVALID_HANDLE_VALUE) CloseHandle(second);
  EXPECT_TRUE(shared.append("b\n").saved);
  EXPECT_TRUE(shared.close());
  CloseHandle(mover);
  EXPECT_EQ(testsupport::readFile(p), "a\r\nb\r\n");
}

TEST_F(PlatformWindowsResultsFile, RefusesWhatIsNoFileAndSaysWhy) {
  fs::create_directory(dir_ / "D.txt");
  platform::ResultsFile d;
  EXPECT_FALSE(d.open(path("D.txt").c_str(), platform::ResultsAccess::ReadAppend));
  EXPECT_EQ(d.error(), "Is a directory");

  platform::ResultsFile missing;
  EXPECT_FALSE(missing.open(path("no/such/dir/R.txt").c_str(), platform::ResultsAccess::ReadAppend));
  EXPECT_EQ(missing.error(), "No such file or directory");

  // The null device is a character device: it takes every record.
  platform::ResultsFile nul;
  ASSERT_TRUE(nul.open("NUL", platform::ResultsAccess::AppendOnly)) << nul.error();
  EXPECT_TRUE(nul.append("record\n").saved);
}

TEST(PlatformWindowsConsole, StandardStreamsAreBinarySoCrLfStaysCrLf) {
  // Set before main; _setmode returns the mode it replaces.
  for (FILE* stream : {stdin, stdout, stderr}) {
    const int fd = _fileno(stream);
    const int previous = _setmode(fd, _O_BINARY);
    EXPECT_EQ(previous, _O_BINARY) << "descriptor " << fd;
  }
}

TEST(PlatformWindowsClock, OneReadingIsTheLocalTimeOfDayAndDate) {
  SYSTEMTIME before{}, after{};
  GetLocalTime(&before);
  const platform::TimeOfDay t = platform::timeOfDay();
  const platform::CalendarDate d = platform::calendarDate();
  GetLocalTime(&after);
  auto hundredths = [](int h, int m, int s, int c) { return ((h * 60 + m) * 60 + s) * 100 + c; };
  const int read = hundredths(t.hours, t.minutes, t.seconds, t.hundredths);
  const int low = hundredths(before.wHour, before.wMinute, before.wSecond, before.wMilliseconds / 10);
  const int high = hundredths(after.wHour, after.wMinute, after.wSecond, after.wMilliseconds / 10);
  if (low <= high) {  // not across midnight
    EXPECT_GE(read, low);
    EXPECT_LE(read, high);
  }
  EXPECT_TRUE(d.year == before.wYear || d.year == after.wYear);
  EXPECT_TRUE(d.month == before.wMonth || d.month == after.wMonth);
  EXPECT_GE(t.hundredths, 0);
  EXPECT_LE(t.hundredths, 99);
}

TEST(PlatformWindowsMachine, DetectsTheProcessorAndTheSystem) {
  // Every Windows (and Wine) describes its processor and itself in the
  // registry; the maker and model need not be there.
  const platform::MachineDetails d = platform::detectMachine();
  EXPECT_FALSE(d.cpu.empty());
  EXPECT_FALSE(d.os.empty());
  EXPECT_NE(d.clockMhz.find_first_of("123456789"), std::string::npos) << d.clockMhz;
  for (const std::string& field : {d.model, d.cpu, d.clockMhz, d.cache, d.os}) {
    EXPECT_EQ(field.find("  "), std::string::npos) << field;
    if (!field.empty()) {
      EXPECT_NE(field.front(), ' ') << field;
      EXPECT_NE(field.back(), ' ') << field;
    }
  }
  if (!d.cache.empty()) {
    EXPECT_EQ(d.cache[0], 'L') << d.cache;
    const std::string unit = d.cache.substr(d.cache.size() - 2);
    EXPECT_TRUE(unit == "KB" || unit == "MB") << d.cache;
  }
}

}  // namespace
