// SPDX-License-Identifier: MIT
// How the harness starts a program decides whether a cross build's tests
// can run at all: libfaketime must be preloaded into the program and never
// into an emulator of another architecture, and an LD_PRELOAD of the test's
// own environment must reach no child.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace {

using testsupport::ChildCommand;
using testsupport::Launcher;

std::vector<std::string> withPrefix(const std::vector<std::string>& v, const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& s : v)
    if (s.rfind(prefix, 0) == 0) found.push_back(s);
  return found;
}

TEST(SupportLauncher, ThePreloadReachesTheProgramAndNeverTheLauncher) {
  setenv("LD_PRELOAD", "/inherited/libother.so", 1);
  const std::string clock = "@2026-03-05 10:00:00 i0.5";
  struct Case {
    const char* name;
    Launcher launcher;
    std::string fakeTime;
    std::vector<std::string> argvBeforePreload;  // the launcher's words
    bool preloadOnCommandLine;
    bool preloadInEnvironment;
  };
  const Case cases[] = {
      {"direct", Launcher{}, clock, {}, false, true},
      {"emulator with an environment option", Launcher{{"/usr/bin/qemu-aarch64", "-L", "/"}, "-E"},
       clock, {"/usr/bin/qemu-aarch64", "-L", "/"}, true, false},
      {"launcher passing its environment on", Launcher{{"/usr/bin/wine"}, ""}, clock,
       {"/usr/bin/wine"}, false, true},
      {"real clock under the emulator", Launcher{{"/usr/bin/qemu-aarch64", "-L", "/"}, "-E"}, "",
       {"/usr/bin/qemu-aarch64", "-L", "/"}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ChildCommand command =
        testsupport::childCommand("/bin/prog", {"N", "x y"}, c.fakeTime, {"EXTRA=1"}, c.launcher);

    std::vector<std::string> argv = c.argvBeforePreload;
    if (c.preloadOnCommandLine) {
      argv.push_back("-E");
      argv.push_back(withPrefix(command.argv, "LD_PRELOAD=").at(0));
    }
    argv.insert(argv.end(), {"/bin/prog", "N", "x y"});
    EXPECT_EQ(command.argv, argv);

    const std::vector<std::string> preloads = withPrefix(command.env, "LD_PRELOAD=");
    ASSERT_EQ(preloads.size(), c.preloadInEnvironment ? 1u : 0u);
    for (const std::vector<std::string>* where : {&command.argv, &command.env})
      for (const std::string& p : withPrefix(*where, "LD_PRELOAD="))
        EXPECT_NE(p.find("/libfaketime.so.1"), std::string::npos) << p;
    EXPECT_EQ(withPrefix(command.env, "FAKETIME=").size(), c.fakeTime.empty() ? 0u : 1u);
    EXPECT_EQ(withPrefix(command.env, "TZ="), std::vector<std::string>{"TZ=UTC"});
    EXPECT_EQ(withPrefix(command.env, "EXTRA="), std::vector<std::string>{"EXTRA=1"});

    // The arrays handed to execve, built before the fork.
    ASSERT_EQ(command.argvPointers.size(), command.argv.size() + 1);
    ASSERT_EQ(command.envPointers.size(), command.env.size() + 1);
    EXPECT_EQ(command.argvPointers.back(), nullptr);
    EXPECT_EQ(command.envPointers.back(), nullptr);
    EXPECT_EQ(std::string(command.argvPointers[0]), command.argv[0]);
  }
  unsetenv("LD_PRELOAD");
}

}  // namespace
