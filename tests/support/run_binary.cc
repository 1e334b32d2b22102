/*
 * Starts a command with a controlled environment, feeds its standard input, and gathers its
 * output, exit code and peak memory. The run functions that return a RunResult all end in
 * runWithInput, which spawns the program and then runs one poll loop for output, paced input, a
 * pending signal and the time limit. Input is either an unlinked temporary file or a pipe whose
 * write end the loop feeds and closes. runWatched adds a comparison of the directory's files
 * before and after. The text helpers at the end cut out parts of the output and return a
 * descriptive text when a marker or line is missing.
 */
#include "support/run_binary.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <stdexcept>

namespace tolven::e2e {

namespace fs = std::filesystem;

std::vector<std::string> tolvenEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> env = {"TZ=UTC", "PATH=/usr/bin:/bin"};
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  }
  for (const std::string& entry : extra) {
    // The name keeps its "=", so that "TZ=" does not also match a longer name such as "TZDIR=".
    // Entries are handled in order, so the last of several with one name wins: TERM=xterm followed
    // by TERM=dumb leaves TERM=dumb.
    const std::string name = entry.substr(0, entry.find('=') + 1);
    std::erase_if(env, [&](const std::string& e) { return e.starts_with(name); });
    env.push_back(entry);
  }
  return env;
}

testutil::TerminalDriver startOnTerminal(const TempDir& dir,
                                         const testutil::TerminalOptions& options,
                                         const std::vector<std::string>& extraEnv) {
  // The default comes first, so a TERM in extraEnv replaces it.
  std::vector<std::string> extra = {"TERM=xterm"};
  extra.insert(extra.end(), extraEnv.begin(), extraEnv.end());
  return testutil::TerminalDriver(TOLVEN_BINARY, dir.path(), tolvenEnvironment(extra), options);
}

namespace {

// An unnamed file holding `text`, positioned at its start.
int inputFile(std::string_view text) {
  // A writable array, because mkostemp puts the chosen name into it. Once unlinked, the file lives
  // only as long as its descriptors. The caller owns the returned one, and runWithInput closes it
  // after the spawn.
  char name[] = "/tmp/tolven-e2e-stdin-XXXXXX";
  const int fd = ::mkostemp(name, O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("mkostemp failed");
  ::unlink(name);
  std::size_t done = 0;
  while (done < text.size()) {
    // A write may take only part of the text, so the loop goes on from the bytes already done.
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) throw std::runtime_error("cannot write the input file");
    done += static_cast<std::size_t>(n);
  }
  ::lseek(fd, 0, SEEK_SET);
  return fd;
}

// The high-water mark of the resident memory of process `pid` (VmHWM) in KiB, or 0 when it
// cannot be read. It belongs to the program once the program has printed anything: before its
// exec, the forked child still counts the memory of the test process.
long residentPeakKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // Skips the six characters of "VmHWM:"; atol then passes over the blanks and stops at the
    // unit, so "VmHWM:  5120 kB" gives 5120.
    if (line.starts_with("VmHWM:")) return std::atol(line.c_str() + 6);
  }
  return 0;
}

// Runs `command` in `workDir` with `in` as its standard input. When `feed` is the write end
// of that input, the pieces are written to it one by one, `pauseMs` apart, the first at once,
// and it is closed after the last. A `signal` is sent once it is ready. An `addressSpace`
// other than 0 limits the program's address space.
RunResult runWithInput(const std::vector<std::string>& command, const std::string& workDir, int in,
                       int feed, const std::vector<std::string>& pieces, int pauseMs,
                       const std::vector<std::string>& extraEnv, int timeoutMs,
                       const SignalWhen* signal = nullptr, std::size_t addressSpace = 0) {
  using Clock = std::chrono::steady_clock;
  // An empty command throws here, before anything is opened. The name is used as a path, without a
  // search through PATH.
  const std::string& binary = command.at(0);
  std::vector<std::string> env = tolvenEnvironment(extraEnv);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  // argv needs writable strings, hence the copy; words and env must both outlive the spawn.
  std::vector<std::string> words = command;
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  int out[2];
  // Both output streams are joined to this one pipe, which keeps their order. Close-on-exec keeps
  // the pipe's original descriptors out of the program, while the copies made by adddup2 stay open
  // in it.
  if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  // Spawned rather than forked: a fork copies the page tables of the test process, which is
  // slow for a large one (the sanitized builds), and the program's memory is then measured
  // from its own start.
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
  ::posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
  ::posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  ::posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
  pid_t pid = -1;
  // A limit is the test's own while it starts the program, which keeps it.
  rlimit saved = {};
  ::getrlimit(RLIMIT_AS, &saved);
  if (addressSpace != 0) {
    // Only the soft limit is lowered. The hard limit stays as it was, because an unprivileged
    // process could not raise it again afterwards.
    const rlimit limited = {addressSpace, saved.rlim_max};
    if (::setrlimit(RLIMIT_AS, &limited) != 0) throw std::runtime_error("setrlimit failed");
  }
  const int spawned =
      ::posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), envp.data());
  // Restored before the result of the spawn is checked, so a failed start does not leave the test
  // process limited.
  if (addressSpace != 0) ::setrlimit(RLIMIT_AS, &saved);
  ::posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + binary);
  ::close(in);
  ::close(out[1]);

  RunResult result;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  auto nextPiece = Clock::now();
  std::size_t piece = 0;
  char buffer[65536];
  for (;;) {
    // The maximum is kept because the reading falls back to 0 once the process has ended and its
    // memory is gone.
    if (!result.output.empty()) result.peakRssKb = std::max(result.peakRssKb, residentPeakKb(pid));
    // Here pieces is not empty: runTolvenPaced passes -1 as the feed when it has none.
    if (feed >= 0 && Clock::now() >= nextPiece) {
      // A program that has ended early must not take the test down with SIGPIPE.
      struct sigaction ignore = {};
      struct sigaction old = {};
      ignore.sa_handler = SIG_IGN;
      ::sigaction(SIGPIPE, &ignore, &old);
      const std::string& text = pieces[piece];
      [[maybe_unused]] const ssize_t n = ::write(feed, text.data(), text.size());
      ::sigaction(SIGPIPE, &old, nullptr);
      nextPiece = Clock::now() + std::chrono::milliseconds(pauseMs);
      // Closing the pipe after the last piece gives the program its end of input; -1 then switches
      // off both the feeding and the final close.
      if (++piece == pieces.size()) {
        ::close(feed);
        feed = -1;
      }
    }
    if (signal != nullptr && signal->ready(result.output)) {
      ::kill(pid, signal->sig);
      // Cleared after sending, so the signal goes out once and the loop stops waking every
      // millisecond for it.
      signal = nullptr;
    }
    // Sleeps until the earliest thing due. With the deadline 10000 ms away and the next piece due
    // in 200 ms, poll waits 200 ms at most, and 1 ms while a signal is pending.
    auto wake = deadline;
    if (feed >= 0) wake = std::min(wake, nextPiece);
    if (signal != nullptr) wake = std::min(wake, Clock::now() + std::chrono::milliseconds(1));
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(wake - Clock::now()).count();
    if (Clock::now() >= deadline) {
      // The output gathered so far is kept. The program is still reaped below, and one ended by
      // this SIGKILL gets exit code 128 + 9 = 137.
      result.timedOut = true;
      ::kill(pid, SIGKILL);
      break;
    }
    pollfd p = {out[0], POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(std::max<long long>(left, 0)));
    // After a timeout or an interrupted poll, the top of the loop does whatever has become due.
    if (ready <= 0) continue;
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // The end of file comes when the last holder of the write end has closed it. The parent closed
    // its own copy after the spawn, without which this read would never end.
    if (n <= 0) break;
    result.output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  if (feed >= 0) ::close(feed);

  int status = 0;
  // The process is not reaped before this point, so its pid could not pass to another process
  // while the loop still sent signals to it.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.exitCode = 128 + WTERMSIG(status);
  return result;
}

}  // namespace

RunResult runTolven(const TempDir& dir, std::string_view stdinText,
                    const std::vector<std::string>& extraEnv, int timeoutMs) {
  return runCommand({TOLVEN_BINARY}, dir.path(), stdinText, extraEnv, timeoutMs);
}

RunResult runCommand(const std::vector<std::string>& command, const std::string& workDir,
                     std::string_view stdinText, const std::vector<std::string>& extraEnv,
                     int timeoutMs) {
  // A feed of -1 with no pieces turns the pacing off; the file supplies the whole input.
  return runWithInput(command, workDir, inputFile(stdinText), -1, {}, 0, extraEnv, timeoutMs);
}

RunResult runTolvenSignalled(const TempDir& dir, std::string_view stdinText, const SignalWhen& when,
                             int timeoutMs) {
  return runWithInput({TOLVEN_BINARY}, dir.path(), inputFile(stdinText), -1, {}, 0, {}, timeoutMs,
                      &when);
}

RunResult runTolvenWithin(const TempDir& dir, std::string_view stdinText,
                          std::size_t addressSpaceBytes, int timeoutMs) {
  return runWithInput({TOLVEN_BINARY}, dir.path(), inputFile(stdinText), -1, {}, 0, {}, timeoutMs,
                      nullptr, addressSpaceBytes);
}

RunResult runTolvenPaced(const TempDir& dir, const std::vector<std::string>& pieces, int pauseMs,
                         const std::vector<std::string>& extraEnv, int timeoutMs) {
  int in[2];
  if (::pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  // With no pieces the write end is closed before the start, so the program finds its input at an
  // end at once.
  if (pieces.empty()) {
    ::close(in[1]);
    in[1] = -1;
  }
  return runWithInput({TOLVEN_BINARY}, dir.path(), in[0], in[1], pieces, pauseMs, extraEnv,
                      timeoutMs);
}

namespace {

// Every regular file below `dir` with its bytes, by its path relative to `dir`.
std::map<std::string, std::string> filesOf(const TempDir& dir) {
  std::map<std::string, std::string> files;
  std::error_code error;
  // With the error code, a directory that cannot be opened gives an empty map instead of an
  // exception.
  for (const auto& entry : fs::recursive_directory_iterator(dir.path(), error)) {
    if (!entry.is_regular_file(error)) continue;
    const std::string name = fs::relative(entry.path(), dir.path(), error).string();
    files[name] = dir.read(name);
  }
  return files;
}

}  // namespace

WatchedRun runWatched(const TempDir& dir, std::string_view stdinText,
                      const std::vector<std::string>& extraEnv, int timeoutMs) {
  // Must be taken before the run. Contents are compared, not times, so a file rewritten with the
  // same bytes does not count as changed. The map's order makes both name lists sorted.
  const auto before = filesOf(dir);
  WatchedRun watched{runTolven(dir, stdinText, extraEnv, timeoutMs), {}, {}};
  for (const auto& [name, bytes] : filesOf(dir)) {
    const auto old = before.find(name);
    if (old == before.end()) {
      watched.created.push_back(name);
    } else if (old->second != bytes) {
      watched.changed.push_back(name);
    }
  }
  return watched;
}

bool WatchedRun::leftAlone(const std::vector<std::string>& names) const {
  // Looks only at files that existed before the run; a name in created does not count, and an
  // empty list gives true.
  return std::none_of(names.begin(), names.end(), [&](const std::string& name) {
    return std::find(changed.begin(), changed.end(), name) != changed.end();
  });
}

std::string textAfter(const std::string& text, const std::string& marker) {
  const std::size_t at = text.find(marker);
  if (at == std::string::npos) return "<no \"" + marker + "\" in: " + text + ">";
  return text.substr(at + marker.size());
}

std::string textBetween(const std::string& text, const std::string& marker) {
  const std::size_t at = text.find(marker);
  if (at == std::string::npos) return "<no \"" + marker + "\" in: " + text + ">";
  const std::size_t start = at + marker.size();
  const std::size_t end = text.find(marker, start);
  // With the marker "> ", the text "a> b> c" gives "b". Two markers in a row give an empty text.
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string afterFirstLine(const std::string& text, const std::string& pattern,
                           const std::string& what) {
  const std::size_t end = text.find('\n');
  // A line counts only when its newline is there, so output cut off within the first line is
  // reported as missing.
  if (end == std::string::npos) return "<no " + what + " line in: " + text + ">";
  const std::string first = text.substr(0, end);
  // The pattern must match the whole line without its newline, not just a part of it.
  if (!std::regex_match(first, std::regex(pattern)))
    return "<bad " + what + " line: " + first + ">";
  return text.substr(end + 1);
}

std::string afterBanner(const std::string& output) {
  return afterFirstLine(output,
                        "TOLVEN      - [A-Z][a-z]{2} [0-9]{2} [0-9]{4}  [0-9]{2}:[0-9]{2}:[0-9]{2}",
                        "banner");
}

}  // namespace tolven::e2e
