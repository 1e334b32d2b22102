/*
 * Runs the program under test in a temporary directory and hands back its output and exit code. A
 * test fills a TempDir, passes it to runTolven with the text for standard input, and then reads
 * the files that the program left there, before the TempDir goes and takes them along. Standard
 * output and standard error share one pipe, so the result holds them in the order they were
 * written. A run that outlasts its timeout is killed and marked, and afterBanner takes off the
 * opening line, whose clock time changes from run to run.
 */
#include "e2e/run_binary.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <stdexcept>

namespace tolven::e2e {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string pattern = "/tmp/tolven-e2e-XXXXXX";
  // mkdtemp replaces the X's in place, so it needs a string that it may change, which then holds
  // the path.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string TempDir::pathOf(std::string_view name) const { return (fs::path(path_) / name).string(); }

std::string TempDir::write(std::string_view name, std::string_view bytes) const {
  const fs::path file = fs::path(path_) / name;
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
  return file.string();
}

std::string TempDir::makeDir(std::string_view name) const {
  const fs::path dir = fs::path(path_) / name;
  fs::create_directories(dir);
  return dir.string();
}

std::string TempDir::read(std::string_view name) const {
  // A file that cannot be opened reads as empty, so only exists() tells a missing file from an
  // empty one.
  std::ifstream in(fs::path(path_) / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool TempDir::exists(std::string_view name) const {
  std::error_code ignored;
  return fs::exists(fs::path(path_) / name, ignored);
}

namespace {

// The child's environment: the fixed entries, the sanitizer settings passed on, then `extra`,
// a later entry replacing an earlier one of the same name.
std::vector<std::string> childEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> env = {"TZ=UTC", "PATH=/usr/bin:/bin"};
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  }
  for (const std::string& entry : extra) {
    // The name keeps its '=', so an entry for TZ replaces "TZ=UTC" but would leave a variable such
    // as TZDIR alone.
    const std::string name = entry.substr(0, entry.find('=') + 1);
    std::erase_if(env, [&](const std::string& e) { return e.starts_with(name); });
    env.push_back(entry);
  }
  return env;
}

// An unnamed file holding `text`, positioned at its start.
int inputFile(std::string_view text) {
  char name[] = "/tmp/tolven-e2e-stdin-XXXXXX";
  const int fd = ::mkostemp(name, O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("mkostemp failed");
  ::unlink(name);
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) throw std::runtime_error("cannot write the input file");
    done += static_cast<std::size_t>(n);
  }
  ::lseek(fd, 0, SEEK_SET);
  return fd;
}

}  // namespace

RunResult runTolven(const TempDir& dir, std::string_view stdinText,
                    const std::vector<std::string>& extraEnv, int timeoutMs) {
  const std::string binary = TOLVEN_BINARY;
  std::vector<std::string> env = childEnvironment(extraEnv);
  std::vector<char*> envp;
  // These pointers lead into the strings of `env`, which must stay unchanged until execve.
  // Building them before the fork leaves little more than system calls for the child.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string argv0 = binary;
  char* argv[] = {argv0.data(), nullptr};

  // The whole input lies in a file before the child starts, so the parent need not feed it while
  // reading its output, and the two cannot block each other. After the text, the child reads end
  // of file.
  const int in = inputFile(stdinText);
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");

  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // A failed chdir shows up as exit code 126 and a failed execve as 127.
    if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
    ::dup2(in, STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(out[1], STDERR_FILENO);
    ::execve(binary.c_str(), argv, envp.data());
    ::_exit(127);
  }
  ::close(in);
  ::close(out[1]);

  RunResult result;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  char buffer[65536];
  for (;;) {
    // Worked out anew on each round, so output that arrives in small pieces cannot stretch the
    // limit. When poll times out, the loop comes back here and finds no time left.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) {
      result.timedOut = true;
      ::kill(pid, SIGKILL);
      break;
    }
    struct pollfd p{out[0], POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // Zero means that the last write end is closed, which is why the parent had to close its own
    // copy above.
    if (n <= 0) break;
    result.output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out[0]);

  int status = 0;
  // Waiting is needed after a kill too, or the child would stay behind as a zombie.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  // A child ended by SIGKILL, which is signal 9, gives 137.
  if (WIFSIGNALED(status)) result.exitCode = 128 + WTERMSIG(status);
  return result;
}

std::string afterBanner(const std::string& output) {
  static const std::regex kBanner(
      "TOLVEN      - [A-Z][a-z]{2} [0-9]{2} [0-9]{4}  [0-9]{2}:[0-9]{2}:[0-9]{2}");
  const std::size_t end = output.find('\n');
  // A problem comes back as text, so that the caller's comparison fails and shows the reason.
  if (end == std::string::npos) return "<no banner line in: " + output + ">";
  const std::string first = output.substr(0, end);
  if (!std::regex_match(first, kBanner)) return "<bad banner line: " + first + ">";
  return output.substr(end + 1);
}

}  // namespace tolven::e2e
