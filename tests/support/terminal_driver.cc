#include "support/terminal_driver.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>

namespace tolven::testutil {

namespace {

using Clock = std::chrono::steady_clock;

// What a waiting search keeps of the output when not all of it is kept.
constexpr std::size_t kKeptBehind = std::size_t{1} << 20;

// The state letter of a process in /proc ("R", "S", "T" for stopped, ...).
char processState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(stat, text);
  const std::size_t close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() ? '?' : text[close + 2];
}

int exitCodeOf(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void closeBoth(int (&ends)[2]) {
  for (int& end : ends) {
    if (end >= 0) ::close(end);
    end = -1;
  }
}

}  // namespace

TerminalDriver::TerminalDriver(const std::string& program, const std::string& dir,
                               const std::vector<std::string>& env, const TerminalOptions& options)
    : keepAllOutput_(options.keepAllOutput) {
  const bool onTerminal = options.streams != Streams::kPipes;
  int input[2] = {-1, -1};   // the keyboard when there is no terminal
  int output[2] = {-1, -1};  // output and errors when they go to a pipe
  int report[2] = {-1, -1};  // the session leader tells the program's process id
  if (onTerminal) {
    winsize size = {};
    size.ws_row = 25;
    size.ws_col = 80;
    if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    initial_ = settings();
    keys_ = out_ = master_;
  } else if (::pipe2(input, O_CLOEXEC) != 0) {
    return;
  }
  if (options.streams != Streams::kTerminal && ::pipe2(output, O_CLOEXEC) != 0) {
    closeBoth(input);
    return;
  }
  if (options.jobControl && ::pipe2(report, O_CLOEXEC) != 0) {
    closeBoth(input);
    closeBoth(output);
    return;
  }

  // Everything the child needs, made before the fork.
  std::vector<std::string> entries = env;
  std::vector<char*> envp;
  for (std::string& e : entries) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string file = program;
  char* argv[] = {file.data(), nullptr};
  const auto exec = [&] {
    for (int sig : options.ignoredSignals) ::signal(sig, SIG_IGN);
    ::execve(file.c_str(), argv, envp.data());
    ::_exit(127);
  };

  child_ = ::fork();
  if (child_ == 0) {
    if (onTerminal ? ::login_tty(slave_) != 0 : ::dup2(input[0], STDIN_FILENO) < 0) ::_exit(126);
    if (output[1] >= 0 &&
        (::dup2(output[1], STDOUT_FILENO) < 0 || ::dup2(output[1], STDERR_FILENO) < 0))
      ::_exit(126);
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    if (!options.jobControl) exec();
    // The session leader, with the terminal as its controlling terminal.
    const pid_t job = ::fork();
    if (job == 0) {
      // A job of its own in the foreground, as a shell starts it.
      ::setpgid(0, 0);
      if (onTerminal) {
        ::signal(SIGTTOU, SIG_IGN);
        ::tcsetpgrp(STDIN_FILENO, ::getpgrp());
        ::signal(SIGTTOU, SIG_DFL);
      }
      exec();
    }
    if (job < 0) ::_exit(126);
    ::setpgid(job, job);
    [[maybe_unused]] const ssize_t n = ::write(report[1], &job, sizeof job);
    int status = 0;
    while (::waitpid(job, &status, 0) < 0 && errno == EINTR) {
    }
    ::_exit(exitCodeOf(status));
  }

  if (input[0] >= 0) ::close(input[0]);
  if (output[1] >= 0) ::close(output[1]);
  if (!onTerminal) keys_ = input[1];
  if (output[0] >= 0) out_ = output[0];
  if (report[1] >= 0) ::close(report[1]);
  if (child_ > 0 && !options.jobControl) pid_ = child_;
  pid_t job = -1;
  if (child_ > 0 && options.jobControl && ::read(report[0], &job, sizeof job) == sizeof job)
    pid_ = job;
  if (report[0] >= 0) ::close(report[0]);
}

TerminalDriver::~TerminalDriver() {
  if (child_ > 0 && !reaped_) {
    if (pid_ > 0 && pid_ != child_) ::kill(pid_, SIGKILL);
    ::kill(child_, SIGKILL);
    ::waitpid(child_, nullptr, 0);
  }
  for (int fd : {keys_, out_}) {
    if (fd >= 0 && fd != master_) ::close(fd);
  }
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
}

bool TerminalDriver::type(std::string_view bytes) {
  // A program that has ended must not take the driver down with SIGPIPE.
  struct sigaction ignore = {};
  struct sigaction old = {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &old);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(keys_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::sigaction(SIGPIPE, &old, nullptr);
  return done == bytes.size();
}

void TerminalDriver::signal(int sig) {
  if (pid_ > 0 && !reaped_) ::kill(pid_, sig);
}

bool TerminalDriver::waitFor(std::string_view text, int millis) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(millis);
  std::size_t from = seen_;  // where the text may begin, as a position in the whole output
  for (;;) {
    const std::size_t at = output_.find(text, from - dropped_);
    if (at != std::string::npos) {
      seen_ = dropped_ + at + text.size();
      return true;
    }
    // Each byte is searched once: the text can only begin in the last bytes read.
    const std::size_t end = dropped_ + output_.size();
    from = std::max(seen_, end >= text.size() ? end - text.size() + 1 : 0);
    if (!keepAllOutput_ && from - dropped_ > kKeptBehind) {
      output_.erase(0, from - dropped_);
      dropped_ = from;
    }
    if (outputEnded_ || Clock::now() >= deadline) return false;
    // While the driver holds the terminal open its output never ends: the program's end
    // tells instead.
    if (pump(20) == 0 && reaped()) drain();
  }
}

std::string TerminalDriver::since(std::size_t from) const {
  return output_.substr(std::min(std::max(from, dropped_) - dropped_, output_.size()));
}

termios TerminalDriver::settings() const {
  termios t{};
  if (slave_ >= 0) ::tcgetattr(slave_, &t);
  return t;
}

void TerminalDriver::setSettings(const termios& settings) {
  if (slave_ >= 0) ::tcsetattr(slave_, TCSANOW, &settings);
}

bool TerminalDriver::inKeyMode() const {
  const termios t = settings();
  return (t.c_lflag & (ICANON | ECHO)) == 0 && t.c_cc[VMIN] == 0;
}

bool TerminalDriver::waitForKeyMode(bool on, int millis) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(millis);
  for (;;) {
    const termios t = settings();
    const tcflag_t flags = t.c_lflag & (ICANON | ECHO);
    const bool keyMode = flags == 0 && t.c_cc[VMIN] == 0;
    const bool readsLines = flags == (ICANON | ECHO) || (flags == 0 && t.c_cc[VMIN] > 0);
    if (on ? keyMode : readsLines) return true;
    if (Clock::now() >= deadline) return false;
    pump(1);
  }
}

bool TerminalDriver::waitForEditing(int millis) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(millis);
  for (;;) {
    const termios t = settings();
    if ((t.c_lflag & (ICANON | ECHO)) == 0 && t.c_cc[VMIN] > 0) return true;
    if (Clock::now() >= deadline) return false;
    pump(1);
  }
}

bool TerminalDriver::waitUntilStopped(int millis) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(millis);
  for (;;) {
    if (processState(pid_) == 'T') return true;
    if (Clock::now() >= deadline) return false;
    pump(5);
  }
}

int TerminalDriver::waitForExit(int millis) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(millis);
  for (;;) {
    if (reaped()) {
      drain();
      return exitCode_;
    }
    if (Clock::now() >= deadline) return -1;
    pump(20);
  }
}

long TerminalDriver::pump(int millis) {
  if (outputEnded_ || out_ < 0) return -1;
  pollfd p = {out_, POLLIN, 0};
  const int ready = ::poll(&p, 1, millis);
  if (ready <= 0) return 0;
  char buffer[65536];
  const ssize_t n = ::read(out_, buffer, sizeof buffer);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
  if (n <= 0) {
    outputEnded_ = true;
    return -1;
  }
  output_.append(buffer, static_cast<std::size_t>(n));
  return n;
}

bool TerminalDriver::reaped() {
  if (reaped_ || child_ <= 0) return reaped_;
  int status = 0;
  if (::waitpid(child_, &status, WNOHANG) != child_) return false;
  reaped_ = true;
  exitCode_ = exitCodeOf(status);
  return true;
}

void TerminalDriver::drain() {
  // What the program wrote last may still be on its way through the terminal: read until
  // nothing more comes for a moment.
  while (pump(5) > 0) {
  }
  outputEnded_ = true;
}

}  // namespace tolven::testutil
