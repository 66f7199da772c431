#include "tests/support/run_program.h"

#include "launcher_config.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace testsupport {

namespace {
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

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

void removeTree(const std::string& path) {
  if (path.empty()) return;
  std::string cmd = "chmod -R u+rwx '" + path + "' 2>/dev/null; rm -rf '" + path + "'";
  if (std::system(cmd.c_str()) != 0) {
    // Leftover temporary files are harmless.
  }
}

const Launcher& buildLauncher() {
  static const Launcher launcher{TEST_LAUNCHER, TEST_LAUNCHER_ENV_OPTION};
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
    c.env.push_back("FAKETIME=" + fakeTime);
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
  c.env.erase(std::remove(c.env.begin(), c.env.end(), std::string()), c.env.end());
  c.argv.push_back(program);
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

RunResult runProgram(const std::string& program, const RunOptions& options) {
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
    size_t done = 0;
    while (done < options.stdinText.size()) {
      ssize_t n = write(pipeFds[1], options.stdinText.data() + done, options.stdinText.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
  }

  RunResult result;
  int status = 0;
  bool signalled = options.signalWhenOutputContains.empty();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
  for (;;) {
    pid_t w = waitpid(pid, &status, WNOHANG);
    if (w == pid) break;
    if (!signalled && slurp(outPath).find(options.signalWhenOutputContains) != std::string::npos) {
      kill(pid, options.killSignal);
      signalled = true;
      if (options.resumeAfterMs > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(options.resumeAfterMs));
        kill(pid, SIGCONT);
      }
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      result.timedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (pipeFds[1] >= 0) close(pipeFds[1]);
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  if (options.stdoutPath.empty()) result.out = slurp(outPath);
  result.err = slurp(errPath);
  removeTree(scratch);
  if (!options.fakeTime.empty()) removeStaleFaketimeSegments();
  return result;
}

}  // namespace testsupport
