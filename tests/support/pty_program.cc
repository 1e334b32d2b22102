/*
 * Runs the program on a pseudo-terminal through two forks: the first child becomes the session
 * leader, the second becomes the program. The leader reports the program's pid through a pipe,
 * waits for it and passes on its exit code, so the test signals pid_ but reaps shell_. Output
 * reaches output_ only through pump, which the waiting methods call between their checks until a
 * deadline. A failed set-up step leaves pid_ at -1.
 */
#include "support/pty_program.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <chrono>
#include <fstream>

#include "support/run_binary.h"

namespace tolven::testutil {

namespace {

using Clock = std::chrono::steady_clock;

// The state letter of a process in /proc ("R", "S", "T" for stopped, ...).
char processState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(stat, text);
  // The command name stands in parentheses and may itself hold spaces or ")", so the last ")" is
  // the one that counts: in "12 (a) b) T 1" the state is T, two characters after it.
  const std::size_t close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() ? '?' : text[close + 2];
}

}  // namespace

PtyProgram::PtyProgram(const TempDir& dir, const std::vector<int>& ignoredSignals,
                       const std::vector<std::string>& extraEnv) {
  winsize size = {};
  size.ws_row = 25;
  size.ws_col = 80;
  if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
  initial_ = settings();
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return;
  std::vector<std::string> extra = {"TERM=xterm"};
  // Appended after TERM=xterm, so that a TERM entry of the caller's replaces it in
  // tolvenEnvironment.
  extra.insert(extra.end(), extraEnv.begin(), extraEnv.end());
  std::vector<std::string> env = e2e::tolvenEnvironment(extra);
  std::vector<char*> envp;
  // These pointers reach into the strings of env, which must stay unchanged until execve.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string binary = TOLVEN_BINARY;
  char* argv[] = {binary.data(), nullptr};

  shell_ = ::fork();
  if (shell_ == 0) {
    // The session leader, with the terminal as its controlling terminal.
    ::close(master_);
    ::close(report[0]);
    if (::login_tty(slave_) != 0 || ::chdir(dir.path().c_str()) != 0) ::_exit(126);
    const pid_t program = ::fork();
    // SIGTTOU is ignored around tcsetpgrp because the new group is still in the background, and
    // the call would otherwise stop the process.
    if (program == 0) {
      // A job of its own in the foreground, as a shell starts it.
      ::setpgid(0, 0);
      ::signal(SIGTTOU, SIG_IGN);
      ::tcsetpgrp(STDIN_FILENO, ::getpgrp());
      ::signal(SIGTTOU, SIG_DFL);
      // Ignored signals stay ignored across execve, whereas handlers would be reset.
      for (int sig : ignoredSignals) ::signal(sig, SIG_IGN);
      ::execve(binary.c_str(), argv, envp.data());
      ::_exit(127);
    }
    ::setpgid(program, program);
    // Both sides of the fork call setpgid, so the group exists whichever runs first, and before
    // the test learns the pid.
    [[maybe_unused]] const ssize_t n = ::write(report[1], &program, sizeof program);
    int status = 0;
    // Without WUNTRACED this returns only when the program ends, so the leader stays while the
    // program is stopped.
    while (::waitpid(program, &status, 0) < 0 && errno == EINTR) {
    }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  }
  ::close(report[1]);
  // The test's own write end is closed by now, so a leader that dies before it reports gives an
  // end of file here instead of a read that blocks.
  pid_t program = -1;
  if (shell_ > 0 && ::read(report[0], &program, sizeof program) == sizeof program) pid_ = program;
  ::close(report[0]);
}

PtyProgram::~PtyProgram() {
  // After waitForExit has reaped the leader its pid may belong to another process, so nothing is
  // killed then.
  if (shell_ > 0 && !ended_) {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
    ::kill(shell_, SIGKILL);
    ::waitpid(shell_, nullptr, 0);
  }
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
}

void PtyProgram::type(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

void PtyProgram::signal(int sig) {
  if (pid_ > 0) ::kill(pid_, sig);
}

bool PtyProgram::waitFor(std::string_view text, int millis) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(millis);
  for (;;) {
    const std::size_t at = output_.find(text, seen_);
    if (at != std::string::npos) {
      // The next search starts behind this match, so waiting twice for the same prompt needs two
      // prompts.
      seen_ = at + text.size();
      return true;
    }
    if (Clock::now() >= deadline || !pump(20)) return false;
  }
}

termios PtyProgram::settings() const {
  termios t{};
  ::tcgetattr(slave_, &t);
  return t;
}

void PtyProgram::setSettings(const termios& settings) {
  ::tcsetattr(slave_, TCSANOW, &settings);
}

bool PtyProgram::inKeyMode() const {
  const termios t = settings();
  return (t.c_lflag & (ICANON | ECHO)) == 0 && t.c_cc[VMIN] == 0;
}

bool PtyProgram::waitForKeyMode(bool on, int millis) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(millis);
  for (;;) {
    const termios t = settings();
    const tcflag_t flags = t.c_lflag & (ICANON | ECHO);
    const bool keyMode = flags == 0 && t.c_cc[VMIN] == 0;
    // A terminal with just one of ICANON and ECHO set counts as neither mode, so a half-made
    // change is waited out.
    const bool readsLines = flags == (ICANON | ECHO) || (flags == 0 && t.c_cc[VMIN] > 0);
    if (on ? keyMode : readsLines) return true;
    if (Clock::now() >= deadline) return false;
    // Paces the loop and also drains the terminal, so that the program does not block on a full
    // output buffer.
    pump(1);
  }
}

bool PtyProgram::waitForEditing(int millis) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(millis);
  for (;;) {
    const termios t = settings();
    if ((t.c_lflag & (ICANON | ECHO)) == 0 && t.c_cc[VMIN] > 0) return true;
    if (Clock::now() >= deadline) return false;
    pump(1);
  }
}

bool PtyProgram::waitUntilStopped(int millis) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(millis);
  for (;;) {
    // The program is the leader's child, not the test's, so waitpid cannot report the stop and
    // /proc is asked instead.
    if (processState(pid_) == 'T') return true;
    if (Clock::now() >= deadline) return false;
    pump(5);
  }
}

int PtyProgram::waitForExit(int millis) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(millis);
  while (Clock::now() < deadline) {
    int status = 0;
    if (::waitpid(shell_, &status, WNOHANG) == shell_) {
      // Tells the destructor that the leader is already reaped.
      ended_ = true;
      // Whatever the program wrote last.
      while (pump(0)) {
      }
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    pump(20);
  }
  return -1;
}

bool PtyProgram::pump(int millis) {
  pollfd p = {master_, POLLIN, 0};
  const int ready = ::poll(&p, 1, millis);
  if (ready < 0) return errno == EINTR;
  // A timeout means "nothing yet" to a waiting caller, but with 0 it returns false, which ends the
  // draining loop in waitForExit.
  if (ready == 0) return millis > 0;
  char buffer[65536];
  const ssize_t n = ::read(master_, buffer, sizeof buffer);
  if (n < 0) return errno == EINTR || errno == EAGAIN;
  if (n == 0) return false;
  output_.append(buffer, static_cast<std::size_t>(n));
  return true;
}

}  // namespace tolven::testutil
