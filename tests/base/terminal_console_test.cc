// The terminal console's output: everything written arrives, even when signals interrupt the
// writes, and bytes are passed as they are when the output is not a terminal.
#include "base/terminal_console.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace tolven {
namespace {

extern "C" void ignoreSignal(int) {}

TEST(TerminalConsoleTest, FlushWritesEverythingThroughInterruptedWrites) {
  std::string text;
  for (int k = 0; text.size() < 1024 * 1024; ++k) {
    text += "line " + std::to_string(k) + " \x1b[2J\x07\n";
  }
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(pipeFds[1], STDOUT_FILENO);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    TerminalConsole console;
    // A handler without SA_RESTART: a write blocked on the full pipe returns EINTR.
    struct sigaction action = {};
    action.sa_handler = ignoreSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGUSR1, &action, nullptr);
    console.writePlain(text);
    console.flush();
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  // The child fills the pipe and waits in write; each signal interrupts that write.
  for (int k = 0; k < 5; ++k) {
    ::usleep(20000);
    ::kill(child, SIGUSR1);
  }
  std::string received;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    received.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(received.size(), text.size());
  EXPECT_TRUE(received == text) << "the bytes differ";
}

}  // namespace
}  // namespace tolven
