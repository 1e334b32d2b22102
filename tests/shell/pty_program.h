// The real program on a pseudo-terminal, for the tests of what happens at a terminal: keys
// typed, the output read as it comes, and the terminal settings seen while the program runs
// and after it has ended.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/run_binary.h"

namespace tolven::e2e {

/// The program running on a pseudo-terminal. The test keeps the slave side open as well, to
/// read the terminal settings while the program runs and after it has ended.
class PtyProgram {
 public:
  using Clock = std::chrono::steady_clock;

  explicit PtyProgram(const TempDir& dir) {
    winsize size = {};
    size.ws_row = 25;
    size.ws_col = 80;
    if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
    std::vector<std::string> env = tolvenEnvironment({"TERM=xterm"});
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string binary = TOLVEN_BINARY;
    char* argv[] = {binary.data(), nullptr};
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(master_);
      if (::login_tty(slave_) != 0 || ::chdir(dir.path().c_str()) != 0) ::_exit(126);
      ::execve(binary.c_str(), argv, envp.data());
      ::_exit(127);
    }
  }

  ~PtyProgram() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
  }

  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  bool started() const { return pid_ > 0; }

  /// Bytes as typed on the keyboard.
  void type(std::string_view bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  /// Waits until `text` appears in the output after the previous match; true when it does
  /// within `millis`. The output up to the end of the match counts as seen.
  bool waitFor(std::string_view text, int millis = 10000) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(millis);
    for (;;) {
      const std::size_t at = output_.find(text, seen_);
      if (at != std::string::npos) {
        seen_ = at + text.size();
        return true;
      }
      if (Clock::now() >= deadline || !pump(20)) return false;
    }
  }

  /// The output since `from`.
  std::string since(std::size_t from) const { return output_.substr(from); }
  std::size_t seen() const { return seen_; }

  termios settings() const {
    termios t{};
    ::tcgetattr(slave_, &t);
    return t;
  }

  /// True once the terminal reads lines with echo, as at a prompt; waits up to `millis`.
  bool inLineMode(int millis = 2000) const { return waitForMode(true, millis); }
  /// True once the terminal delivers single keys without echo, as while a command checks for
  /// ESC between records; waits up to `millis`.
  bool inKeyMode(int millis = 10000) const { return waitForMode(false, millis); }

  /// Waits for the program to end; its exit code, or -1 when it does not end within `millis`.
  int waitForExit(int millis = 10000) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(millis);
    while (Clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      pump(20);
    }
    return -1;
  }

 private:
  bool waitForMode(bool lineMode, int millis) const {
    constexpr tcflag_t kLineModeFlags = ICANON | ECHO;
    const auto deadline = Clock::now() + std::chrono::milliseconds(millis);
    for (;;) {
      if (((settings().c_lflag & kLineModeFlags) == kLineModeFlags) == lineMode) return true;
      if (Clock::now() >= deadline) return false;
      ::usleep(1000);
    }
  }

  // Reads what the program has written, waiting up to `millis` for it; false on a read error.
  bool pump(int millis) {
    pollfd p = {master_, POLLIN, 0};
    const int ready = ::poll(&p, 1, millis);
    if (ready < 0) return errno == EINTR;
    if (ready == 0) return true;
    char buffer[65536];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n < 0) return errno == EINTR || errno == EAGAIN;
    if (n == 0) return false;
    output_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
  std::string output_;
  std::size_t seen_ = 0;
};

}  // namespace tolven::e2e
