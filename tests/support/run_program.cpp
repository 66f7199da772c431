// SPDX-License-Identifier: MIT
#include "tests/support/run_program.h"

#include "launcher_config.h"
#include "tests/support/text_compare.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace testsupport {

namespace {
bool pidAlive(long pid) { return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

// Digits after prefix at the start of name, or -1.
long pidSuffix(const char* name, const char* prefix) {
  size_t n = std::strlen(prefix);
  if (std::strncmp(name, prefix, n) != 0 || name[n] == '\0') return -1;
  char* end = nullptr;
  long pid = std::strtol(name + n, &end, 10);
  return (*end == '\0' && pid > 0) ? pid : -1;
}
}  // namespace

void removeStaleFaketimeSegments() {
  DIR* dir = opendir("/dev/shm");
  if (!dir) return;
  while (dirent* e = readdir(dir)) {
    long pid = pidSuffix(e->d_name, "faketime_shm_");
    if (pid < 0) pid = pidSuffix(e->d_name, "sem.faketime_sem_");
    if (pid > 0 && !pidAlive(pid)) unlink((std::string("/dev/shm/") + e->d_name).c_str());
  }
  closedir(dir);
}

std::string makeTempDir(const std::string& prefix) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  return std::string(buf.data());
}

int ChildEnd::exitCode() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

int ChildEnd::signal() const { return WIFSIGNALED(status) ? WTERMSIG(status) : 0; }

ChildEnd waitForChild(pid_t pid, std::chrono::steady_clock::time_point deadline,
                      std::chrono::milliseconds poll, const std::function<void()>& whileRunning) {
  ChildEnd end;
  for (;;) {
    if (waitpid(pid, &end.status, WNOHANG) == pid) return end;
    if (whileRunning) whileRunning();
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &end.status, 0);
      end.timedOut = true;
      return end;
    }
    std::this_thread::sleep_for(poll);
  }
}

void removeTree(const std::string& path) {
  if (path.empty()) return;
  std::string cmd = "chmod -R u+rwx '" + path + "' 2>/dev/null; rm -rf '" + path + "'";
  if (std::system(cmd.c_str()) != 0) {
    // Leftover temporary files are harmless.
  }
}

namespace {
std::string environmentValue(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// The programs of another build of this tree, given when the tests run:
// a cross build whose own test drivers cannot start programs (the Windows
// build, whose .exe files run under Wine) borrows the end-to-end tests of
// the native build. TEST_PROGRAMS_FROM names that build's directory, where
// each program lies at the same place as here, with TEST_PROGRAM_SUFFIX
// (".exe") appended; TEST_LAUNCHER (words separated by blanks) then
// replaces this build's launcher.
std::string programOfThisRun(const std::string& program) {
  const std::string from = environmentValue("TEST_PROGRAMS_FROM");
  const std::string here = std::string(TEST_BUILD_DIR) + "/";
  if (from.empty() || program.compare(0, here.size(), here) != 0) return program;
  return from + "/" + program.substr(here.size()) + environmentValue("TEST_PROGRAM_SUFFIX");
}

// A launcher may read the clock itself before the program starts (Wine
// does, as it loads the program), and under an incrementing libfaketime
// schedule each read moves the clock on. TEST_LAUNCHER_CLOCK_READS says how
// many reads that is; a schedule that starts at a fixed time
// ("@YYYY-MM-DD HH:MM:SS[.fraction] i<step>") then starts that many steps
// earlier, so that the program's own first reading is the one it gets when
// it runs directly. Other schedules are left as they are.
long long parseNanoseconds(const std::string& decimal, std::size_t& pos) {
  long long whole = 0, fraction = 0, scale = 1000000000LL;
  while (pos < decimal.size() && std::isdigit(static_cast<unsigned char>(decimal[pos])))
    whole = whole * 10 + (decimal[pos++] - '0');
  if (pos < decimal.size() && decimal[pos] == '.') {
    ++pos;
    while (pos < decimal.size() && std::isdigit(static_cast<unsigned char>(decimal[pos]))) {
      scale /= 10;
      fraction += (decimal[pos++] - '0') * scale;
    }
  }
  return whole * 1000000000LL + fraction;
}

std::string startEarlier(const std::string& fakeTime, long long reads) {
  std::tm start{};
  char rest[64] = {};
  if (reads <= 0 || fakeTime.size() > 60 ||
      std::sscanf(fakeTime.c_str(), "@%d-%d-%d %d:%d:%d%63[^\n]", &start.tm_year, &start.tm_mon,
                  &start.tm_mday, &start.tm_hour, &start.tm_min, &start.tm_sec, rest) != 7)
    return fakeTime;
  const std::string tail(rest);
  std::size_t pos = 0;
  long long fraction = 0;
  if (!tail.empty() && tail[0] == '.') fraction = parseNanoseconds(tail, pos);
  const std::size_t stepAt = tail.find(" i", pos);
  if (stepAt == std::string::npos || tail.find_first_not_of(' ', pos) != stepAt + 1) return fakeTime;
  std::size_t stepPos = stepAt + 2;
  const long long step = parseNanoseconds(tail, stepPos);
  start.tm_year -= 1900;
  start.tm_mon -= 1;
  const long long at = static_cast<long long>(timegm(&start)) * 1000000000LL + fraction -
                       reads * step;
  long long seconds = at / 1000000000LL, nanos = at % 1000000000LL;
  if (nanos < 0) {
    nanos += 1000000000LL;
    --seconds;
  }
  const time_t t = static_cast<time_t>(seconds);
  std::tm shifted{};
  gmtime_r(&t, &shifted);
  char text[96];
  std::strftime(text, sizeof text, "@%Y-%m-%d %H:%M:%S", &shifted);
  std::string out(text);
  if (nanos != 0) {
    // libfaketime reads the fraction as a binary floating-point number and
    // cuts it to whole nanoseconds (.909 would become .908999999); half a
    // nanosecond more keeps the cut on the intended one.
    char digits[16];
    std::snprintf(digits, sizeof digits, ".%09lld5", nanos);
    out += digits;
  }
  return out + tail.substr(stepAt);
}

long long launcherClockReads() {
  return std::atoll(environmentValue("TEST_LAUNCHER_CLOCK_READS").c_str());
}

// The same for a replayed schedule (FAKETIME_LOAD_FILE, 16 bytes a
// reading): a copy beside it whose first reading stands that many times
// more in front, for the launcher's reads.
std::string replayLaterByLauncherReads(const std::string& variable) {
  const long long reads = launcherClockReads();
  const std::string path = variable.substr(variable.find('=') + 1);
  const std::string readings = readFile(path);
  if (reads <= 0 || readings.size() < 16) return variable;
  const std::string copy = path + ".launcher";
  std::ofstream out(copy, std::ios::binary | std::ios::trunc);
  for (long long i = 0; i < reads; ++i) out << readings.substr(0, 16);
  out << readings;
  return "FAKETIME_LOAD_FILE=" + copy;
}

std::vector<std::string> launcherOfThisRun() {
  std::vector<std::string> words;
  std::istringstream in(environmentValue("TEST_LAUNCHER"));
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}
}  // namespace

const Launcher& buildLauncher() {
  static const Launcher launcher = [] {
    Launcher l{TEST_LAUNCHER, TEST_LAUNCHER_ENV_OPTION};
    if (std::getenv("TEST_LAUNCHER")) l = Launcher{launcherOfThisRun(), ""};
    return l;
  }();
  return launcher;
}

bool throughLauncher() { return !buildLauncher().prefix.empty(); }

ChildCommand childCommand(const std::string& program, const std::vector<std::string>& args,
                          const std::string& fakeTime, const std::vector<std::string>& extraEnv,
                          const Launcher& launcher) {
  ChildCommand c;
  c.argv = launcher.prefix;
  for (char** e = environ; *e; ++e) {
    std::string v(*e);
    if (v.rfind("FAKETIME", 0) == 0 || v.rfind("LD_PRELOAD=", 0) == 0 || v.rfind("TZ=", 0) == 0 ||
        v.rfind("ASAN_OPTIONS=", 0) == 0)
      continue;
    c.env.push_back(v);
  }
  c.env.push_back("TZ=UTC");
  if (!fakeTime.empty()) {
    const std::string preload = std::string("LD_PRELOAD=") + FAKETIME_LIBRARY;
    if (launcher.envOption.empty()) {
      c.env.push_back(preload);
    } else {
      c.argv.push_back(launcher.envOption);
      c.argv.push_back(preload);
    }
    c.env.push_back("FAKETIME=" +
                    startEarlier(fakeTime, launcherClockReads()));
    c.env.push_back("FAKETIME_NO_CACHE=1");
    // The programs look at their results file's type; libfaketime's own
    // fstat would fake its times, and with a replayed schedule
    // (FAKETIME_LOAD_FILE) it deadlocks. File times are no part of a run.
    c.env.push_back("NO_FAKE_STAT=1");
    // A sanitized program would refuse to start with another library
    // preloaded ahead of its runtime.
    const char* asan = std::getenv("ASAN_OPTIONS");
    c.env.push_back(std::string("ASAN_OPTIONS=verify_asan_link_order=0") + (asan && *asan ? ":" : "") +
                    (asan ? asan : ""));
    removeStaleFaketimeSegments();
  }
  // An extra variable takes the place of one of the same name (TZ, say).
  for (const std::string& e : extraEnv) {
    const std::string name = e.substr(0, e.find('=') + 1);
    for (std::string& existing : c.env)
      if (existing.rfind(name, 0) == 0) existing.clear();
    c.env.push_back(e);
  }
  // libfaketime takes FAKETIME before a timestamp file.
  const bool fromFile = std::any_of(c.env.begin(), c.env.end(), [](const std::string& e) {
    return e.rfind("FAKETIME_TIMESTAMP_FILE=", 0) == 0;
  });
  for (std::string& e : c.env)
    if (fromFile && e.rfind("FAKETIME=", 0) == 0) e.clear();
  c.env.erase(std::remove(c.env.begin(), c.env.end(), std::string()), c.env.end());
  if (!fakeTime.empty()) {
    for (std::string& e : c.env)
      if (e.rfind("FAKETIME_LOAD_FILE=", 0) == 0) e = replayLaterByLauncherReads(e);
  }
  c.argv.push_back(programOfThisRun(program));
  c.argv.insert(c.argv.end(), args.begin(), args.end());
  for (std::string& a : c.argv) c.argvPointers.push_back(&a[0]);
  c.argvPointers.push_back(nullptr);
  for (std::string& e : c.env) c.envPointers.push_back(&e[0]);
  c.envPointers.push_back(nullptr);
  return c;
}

std::string shellCommandFor(const std::string& program) {
  std::vector<std::string> words = buildLauncher().prefix;
  words.push_back(program);
  std::string line;
  for (const std::string& w : words) {
    std::string quoted = "'";
    for (char ch : w) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    line += (line.empty() ? "" : " ") + quoted + "'";
  }
  return line;
}

void execChild(const ChildCommand& command) {
  execve(command.argvPointers[0], command.argvPointers.data(), command.envPointers.data());
  _exit(127);
}

namespace {
void writeAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
}

RunResult runOnce(const std::string& program, const RunOptions& options) {
  signal(SIGPIPE, SIG_IGN);
  std::string scratch = makeTempDir("run_");
  const std::string inPath = scratch + "/stdin",
                    outPath = options.stdoutPath.empty() ? scratch + "/stdout" : options.stdoutPath,
                    errPath = scratch + "/stderr";
  {
    std::ofstream in(inPath, std::ios::binary);
    in << options.stdinText;
  }
  const ChildCommand command =
      childCommand(program, options.args, options.fakeTime, options.extraEnv,
                   options.hostProgram ? Launcher{} : buildLauncher());

  int pipeFds[2] = {-1, -1};
  if (options.stdinMode == StdinMode::Pipe && pipe2(pipeFds, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");

  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (!options.workDir.empty() && chdir(options.workDir.c_str()) != 0) _exit(126);
    if (options.stdinMode == StdinMode::Closed) {
      // A truly closed fd 0 would be taken by libfaketime's shared memory
      // segment before main runs; a write-only descriptor makes every read
      // fail with EBADF, which is what the program sees of a closed stdin.
      int fd = open("/dev/null", O_WRONLY);
      if (fd < 0) _exit(126);
      dup2(fd, STDIN_FILENO);
      if (fd != STDIN_FILENO) close(fd);
    } else if (options.stdinMode == StdinMode::Pipe) {
      dup2(pipeFds[0], STDIN_FILENO);
    } else {
      int fd = open(options.stdinMode == StdinMode::DevNull   ? "/dev/null"
                    : options.stdinMode == StdinMode::DevZero ? "/dev/zero"
                                                              : inPath.c_str(),
                    O_RDONLY);
      if (fd < 0) _exit(126);
      dup2(fd, STDIN_FILENO);
      close(fd);
    }
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0) _exit(126);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    close(out);
    close(err);
    if (options.stdoutMode == StdoutMode::DevFull) {
      int full = open("/dev/full", O_WRONLY);
      if (full < 0) _exit(126);
      dup2(full, STDOUT_FILENO);
      close(full);
    } else if (options.stdoutMode == StdoutMode::ClosedPipe) {
      int ends[2];
      if (pipe(ends) != 0) _exit(126);
      dup2(ends[1], STDOUT_FILENO);
      close(ends[0]);
      close(ends[1]);
    }
    if (options.fileSizeLimit > 0) {
      const rlimit limit{rlim_t(options.fileSizeLimit), rlim_t(options.fileSizeLimit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    // The test process ignores SIGPIPE; its children start as from a shell.
    signal(SIGPIPE, SIG_DFL);
    setsid();  // no controlling terminal: the programs see no keyboard
    execChild(command);
  }

  if (options.stdinMode == StdinMode::Pipe) {
    close(pipeFds[0]);
    writeAll(pipeFds[1], options.stdinText);
  }

  bool signalled = options.signalWhenOutputContains.empty();
  const ChildEnd end = waitForChild(
      pid, std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds),
      std::chrono::milliseconds(2), [&] {
        if (signalled || readFile(outPath).find(options.signalWhenOutputContains) == std::string::npos)
          return;
        if (options.atOutput)
          options.atOutput();
        else
          kill(pid, options.killSignal);
        signalled = true;
        if (!options.stdinAtOutput.empty() && pipeFds[1] >= 0) {
          writeAll(pipeFds[1], options.stdinAtOutput);
          close(pipeFds[1]);
          pipeFds[1] = -1;
        }
        if (options.resumeAfterMs > 0) {
          std::this_thread::sleep_for(std::chrono::milliseconds(options.resumeAfterMs));
          kill(pid, SIGCONT);
        }
      });
  if (pipeFds[1] >= 0) close(pipeFds[1]);
  RunResult result;
  result.timedOut = end.timedOut;
  result.exitCode = end.exitCode();
  result.signal = end.signal();
  if (options.stdoutPath.empty()) result.out = readFile(outPath);
  result.err = readFile(errPath);
  removeTree(scratch);
  if (!options.fakeTime.empty()) removeStaleFaketimeSegments();
  return result;
}
}  // namespace

RunResult runProgram(const std::string& program, const RunOptions& options) {
  RunResult result = runOnce(program, options);
  // Wine, starting many programs at once, now and then ends one with
  // status 1 before the program has written a byte. Every program of
  // this build writes a message before it fails, and files its record
  // only after its output, so such a run never started: it is started
  // again (and said so), as long as nothing was sent to it that a second
  // start would not get the same way.
  const bool restartable = !options.hostProgram && throughLauncher() &&
                           options.stdoutPath.empty() && options.stdinMode != StdinMode::Pipe &&
                           options.signalWhenOutputContains.empty();
  for (int again = 0; restartable && again < 2 && result.signal == 0 && !result.timedOut &&
                      result.exitCode == 1 && result.out.empty() && result.err.empty();
       ++again) {
    std::fprintf(stderr, "%s ended with status 1 before any output under the launcher: started again\n",
                 program.c_str());
    result = runOnce(program, options);
  }
  return result;
}

}  // namespace testsupport
