// The I and F display of the real program as a person at a terminal sees it: the person asked
// for in yellow, the others in grey, the screen cleared unless the item ends in "*"; and no
// colour or screen sequences at all when standard output goes to a pipe.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "support/run_binary.h"

namespace tolven::e2e {
namespace {

using Clock = std::chrono::steady_clock;

// The program with a pseudo-terminal as its keyboard, writing either to that terminal or to a
// pipe.
class DisplaySession {
 public:
  DisplaySession(const TempDir& dir, bool outputToPipe) {
    winsize size = {};
    size.ws_row = 25;
    size.ws_col = 80;
    int pipeEnds[2] = {-1, -1};
    if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
    if (outputToPipe && ::pipe(pipeEnds) != 0) return;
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
      if (outputToPipe) {
        ::close(pipeEnds[0]);
        if (::dup2(pipeEnds[1], STDOUT_FILENO) < 0 || ::dup2(pipeEnds[1], STDERR_FILENO) < 0)
          ::_exit(126);
      }
      ::execve(binary.c_str(), argv, envp.data());
      ::_exit(127);
    }
    ::close(slave_);
    slave_ = -1;
    if (outputToPipe) {
      ::close(pipeEnds[1]);
      output_ = pipeEnds[0];
    } else {
      output_ = master_;
    }
  }

  ~DisplaySession() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0 && output_ != master_) ::close(output_);
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
  }

  DisplaySession(const DisplaySession&) = delete;
  DisplaySession& operator=(const DisplaySession&) = delete;

  bool started() const { return pid_ > 0 && output_ >= 0; }

  void type(std::string_view bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  /// Waits for `text` after the previous match and gives what was written up to its end since
  /// the previous match; a text that names the miss when it does not come within 5 seconds.
  std::string upTo(std::string_view text) {
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    for (;;) {
      const std::size_t at = seen_.find(text, from_);
      if (at != std::string::npos) {
        std::string piece = seen_.substr(from_, at + text.size() - from_);
        from_ = at + text.size();
        return piece;
      }
      if (Clock::now() >= deadline) return "(no \"" + std::string(text) + "\" in the output)";
      pollfd p = {output_, POLLIN, 0};
      if (::poll(&p, 1, 20) > 0) {
        char buffer[65536];
        const ssize_t n = ::read(output_, buffer, sizeof buffer);
        if (n <= 0) return "(the output ended before \"" + std::string(text) + "\")";
        seen_.append(buffer, static_cast<std::size_t>(n));
      }
    }
  }

  const std::string& everything() const { return seen_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  int output_ = -1;
  pid_t pid_ = -1;
  std::string seen_;
  std::size_t from_ = 0;
};

const std::string kFile =
    "0 HEAD\n0 @I1@ INDI\n1 NAME Ann /Lee/\n1 FAMS @F1@\n"
    "0 @I2@ INDI\n1 NAME Bo /Lee/\n1 FAMC @F1@\n1 FAMS @F2@\n"
    "0 @I3@ INDI\n1 NAME Cy /Lee/\n1 FAMC @F1@\n0 @I4@ INDI\n1 NAME Di /Ek/\n1 FAMS @F2@\n"
    "0 @F1@ FAM\n1 WIFE @I1@\n1 CHIL @I2@\n1 CHIL @I3@\n"
    "0 @F2@ FAM\n1 HUSB @I2@\n1 WIFE @I4@\n1 MARR\n2 DATE 1925\n0 TRLR\n";

const std::string kClear = "\x1b[2J\x1b[H";
const std::string kGreen = "\x1b[0;92m";
const std::string kCyan = "\x1b[0;96m";
const std::string kYellow = "\x1b[0;93m";
const std::string kGrey = "\x1b[0m";

void startSession(DisplaySession& session) {
  ASSERT_TRUE(session.started());
  EXPECT_NE(session.upTo("newest .GED or ?: "), "");
  session.type("family\n");
  EXPECT_NE(session.upTo("oldest .GED or ?: "), "");
  session.type("\n");
  EXPECT_NE(session.upTo("Enter command: "), "");
}

TEST(DisplayPtyTest, PersonInYellowOthersInGreyOnACleanScreen) {
  TempDir dir;
  dir.write("tolven.txt", "");
  dir.write("family.ged", kFile);
  DisplaySession session(dir, false);
  startSession(session);

  session.type("I2\n");
  const std::string shown = session.upTo("Enter command: ");
  // The progress lines, then the clear screen, then the display from the top-left corner.
  const std::size_t clear = shown.find(kClear);
  ASSERT_NE(clear, std::string::npos) << shown;
  EXPECT_NE(shown.rfind("   Filling in individuals", clear), std::string::npos) << shown;
  const std::string display = shown.substr(clear + kClear.size());
  for (const std::string& part : {
           kGreen + "FAMILY.GED",
           kCyan + "F1       ",
           kGrey + "H _____   _____________________    W I1     Ann /Lee/",
           kYellow + "  I2     Bo /Lee/                  " + kGrey + "  I3     Cy /Lee/",
           kCyan + "F2       1925",
           kYellow + "H I2     Bo /Lee/                  " + kGrey + "W I4     Di /Ek/",
           kYellow + "Birth =  __ ___ ____",
       }) {
    EXPECT_NE(display.find(part), std::string::npos) << part << "\nin\n" << display;
  }
  // The prompt comes back in the normal colour.
  EXPECT_NE(display.find(kGrey + "\r\nEnter command: "), std::string::npos) << display;

  // With "*" the screen is kept and the progress lines are left out; the colours stay.
  session.type("I2*\n");
  const std::string kept = session.upTo("Enter command: ");
  EXPECT_EQ(kept.find(kClear), std::string::npos) << kept;
  EXPECT_EQ(kept.find("   Finding"), std::string::npos) << kept;
  EXPECT_NE(kept.find(kYellow + "H I2     Bo /Lee/"), std::string::npos) << kept;
  session.type("q\n");
}

TEST(DisplayPtyTest, NoSequencesWhenTheOutputIsNoTerminal) {
  TempDir dir;
  dir.write("tolven.txt", "");
  dir.write("family.ged", kFile);
  DisplaySession session(dir, true);
  startSession(session);

  session.type("I2\n");
  const std::string shown = session.upTo("Enter command: ");
  EXPECT_NE(shown.find("  I2     Bo /Lee/                    I3     Cy /Lee/"), std::string::npos)
      << shown;
  EXPECT_NE(shown.find("H I2     Bo /Lee/                  W I4     Di /Ek/"), std::string::npos)
      << shown;
  EXPECT_EQ(session.everything().find('\x1b'), std::string::npos) << session.everything();
  session.type("q\n");
}

}  // namespace
}  // namespace tolven::e2e
