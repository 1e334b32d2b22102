// The real program on a pseudo-terminal: ESC stops a walk through a file, the sequence that an
// arrow key sends does not, and the terminal is left in line mode with echo.
#include <fcntl.h>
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

#include "support/run_binary.h"

namespace tolven::e2e {
namespace {

using Clock = std::chrono::steady_clock;

// The program running on a pseudo-terminal. The test keeps the slave side open as well, to read
// the terminal settings while the program runs and after it has ended.
class PtyProgram {
 public:
  explicit PtyProgram(const TempDir& dir) {
    winsize size = {};
    size.ws_row = 25;
    size.ws_col = 80;
    if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
    initial_ = settings();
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
  bool waitFor(std::string_view text, int millis = 5000) {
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

  /// The terminal's settings before the program started (it may change them at once, at its
  /// first prompt).
  const termios& initialSettings() const { return initial_; }

  /// Waits for the program to end; its exit code, or -1 when it does not end within `millis`.
  int waitForExit(int millis = 5000) {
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
  termios initial_{};
  pid_t pid_ = -1;
  bool ended_ = false;
  std::string output_;
  std::size_t seen_ = 0;
};

// A file whose walk takes a good while: many individuals, none holding the string searched for.
std::string largeFile() {
  constexpr int kIndividuals = 200000;
  std::string ged = "0 HEAD\n1 CHAR ANSEL\n";
  ged.reserve(static_cast<std::size_t>(kIndividuals) * 120);
  for (int k = 1; k <= kIndividuals; ++k) {
    const std::string n = std::to_string(k);
    ged.append("0 @I").append(n).append("@ INDI\n1 NAME Person").append(n);
    ged.append(" /Family/\n1 SEX M\n1 BIRT\n2 DATE 12 JAN 1850\n2 PLAC Boston, MA\n1 FAMS @F");
    ged.append(n).append("@\n");
  }
  return ged.append("0 TRLR\n");
}

constexpr tcflag_t kLineModeFlags = ICANON | ECHO;

TEST(PtyTest, EscStopsAWalkAndArrowKeysDoNot) {
  TempDir dir;
  dir.write("tolven.txt", "");
  dir.write("big.ged", largeFile());
  dir.write("small.ged", "0 HEAD\n0 @I1@ INDI\n1 NAME Ann /Jones/\n0 TRLR\n");
  PtyProgram program(dir);
  ASSERT_TRUE(program.started());
  const termios before = program.initialSettings();
  ASSERT_EQ(before.c_lflag & kLineModeFlags, kLineModeFlags);

  ASSERT_TRUE(program.waitFor("1. Enter path to the newest .GED or ?: "));
  program.type("big\n");
  ASSERT_TRUE(program.waitFor("2. Enter path to the oldest .GED or ?: "));
  program.type("small\n");
  ASSERT_TRUE(program.waitFor("Enter command: "));

  // ESC pressed while the search walks the file.
  std::size_t from = program.seen();
  program.type("SNOSUCHTEXT\n");
  program.type("\x1b");
  ASSERT_TRUE(program.waitFor("Run interupted")) << program.since(from);
  ASSERT_TRUE(program.waitFor("Enter command: ")) << program.since(from);
  EXPECT_EQ(program.since(from).find("not found"), std::string::npos) << program.since(from);

  // Back at the prompt the terminal reads lines again: in line mode with echo, or in the line
  // editor's mode (no echo, reads wait for a key).
  auto lineMode = [&] {
    const termios t = program.settings();
    return (t.c_lflag & kLineModeFlags) == kLineModeFlags ||
           ((t.c_lflag & kLineModeFlags) == 0 && t.c_cc[VMIN] > 0);
  };
  const auto deadline = Clock::now() + std::chrono::seconds(2);
  while (!lineMode() && Clock::now() < deadline) ::usleep(10000);
  EXPECT_TRUE(lineMode());

  // An arrow key pressed as a search of the small file starts is read whole and ignored: the
  // walk runs to its end, and none of the key's bytes reach the next command line.
  from = program.seen();
  program.type("2SNOSUCHTEXT\n\x1b[A");
  ASSERT_TRUE(program.waitFor("NOSUCHTEXT - not found")) << program.since(from);
  ASSERT_TRUE(program.waitFor("Enter command: ")) << program.since(from);
  EXPECT_EQ(program.since(from).find("Run interupted"), std::string::npos) << program.since(from);

  program.type("q\n");
  EXPECT_EQ(program.waitForExit(), 0) << program.since(from);
  const termios after = program.settings();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
  EXPECT_EQ(after.c_cc[VTIME], before.c_cc[VTIME]);
}

// ESC while T copies a file: the unfinished "tlv.ged" is deleted (an earlier translation was
// emptied when the copying began) and no output is claimed.
TEST(PtyTest, EscDeletesTheUnfinishedTranslation) {
  TempDir dir;
  dir.write("tolven.txt", "");
  dir.write("big.ged", largeFile());
  dir.write("tlv.ged", "an earlier translation\n");
  PtyProgram program(dir);
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.waitFor("1. Enter path to the newest .GED or ?: "));
  program.type("big\n");
  ASSERT_TRUE(program.waitFor("2. Enter path to the oldest .GED or ?: "));
  program.type("\n");
  ASSERT_TRUE(program.waitFor("Enter command: "));

  const std::size_t from = program.seen();
  program.type("T\n");
  ASSERT_TRUE(program.waitFor("DESTINATION type  (1/2/?): ")) << program.since(from);
  program.type("1\n");
  ASSERT_TRUE(program.waitFor("Manipulate the REFN numbers? (Y/N/?)      ")) << program.since(from);
  // The ESC is waiting already when the copying starts, once "tlv.ged" has been created.
  program.type("N\n\x1b");
  ASSERT_TRUE(program.waitFor("Run interupted")) << program.since(from);
  ASSERT_TRUE(program.waitFor("Enter command: ")) << program.since(from);
  EXPECT_EQ(program.since(from).find("Output is in file"), std::string::npos)
      << program.since(from);
  EXPECT_FALSE(dir.exists("tlv.ged"));

  program.type("q\n");
  EXPECT_EQ(program.waitForExit(), 0) << program.since(from);
}

}  // namespace
}  // namespace tolven::e2e
