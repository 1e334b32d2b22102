// The program's command line: --help and --version answer on standard output and end, any
// other argument is refused with the usage on standard error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/run_binary.h"

namespace tolven::e2e {
namespace {

// What one run left behind. exitCode stays -1 when the fork or the wait fails or a signal ends the
// child, so such a run matches neither 0 nor 2.
struct Answer {
  std::string out;
  std::string err;
  int exitCode = -1;
};

// Runs the program with `args` in `dir`, its standard input empty, its two outputs in files.
Answer runWithArguments(const TempDir& dir, const std::vector<std::string>& args) {
  // The strings own the bytes and envp only points into them, so env must stay unchanged until
  // execve has run; words and argv are tied in the same way.
  std::vector<std::string> env = tolvenEnvironment();
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  // execve finds the end of each list by its null pointer.
  envp.push_back(nullptr);
  std::string binary = TOLVEN_BINARY;
  std::vector<std::string> words = {binary};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const std::string outPath = dir.pathOf("stdout.txt");
  const std::string errPath = dir.pathOf("stderr.txt");
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    // O_TRUNC matters because a test runs the program several times in one directory: a shorter
    // output would otherwise keep the tail of a longer one.
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The child leaves by _exit, so it neither flushes stdio buffers copied from the test process
    // nor runs its exit handlers. 126 means the setup failed, 127 that execve did.
    if (in < 0 || out < 0 || err < 0 || ::chdir(dir.path().c_str()) != 0) ::_exit(126);
    ::dup2(in, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    ::execve(binary.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  Answer answer;
  int status = 0;
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
    answer.exitCode = WEXITSTATUS(status);
  }
  // Read only after the wait, when the child has finished writing.
  answer.out = dir.read("stdout.txt");
  answer.err = dir.read("stderr.txt");
  return answer;
}

TEST(CommandLineTest, HelpShowsTheUsageAndVersionTheVersion) {
  TempDir dir;
  const Answer help = runWithArguments(dir, {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_TRUE(help.out.starts_with("Usage: tolven [--help | --version]\n\n")) << help.out;
  for (const char* part : {"TOLVEN is interactive", "\"Enter command: \"", "tolven.txt", "tlv.mm",
                           "tlv.ged", "tlv.err", "tlv.lst", "tlv.rsl"}) {
    EXPECT_NE(help.out.find(part), std::string::npos) << part << "\n" << help.out;
  }

  const Answer version = runWithArguments(dir, {"--version"});
  EXPECT_EQ(version.exitCode, 0);
  // The version macro must be a string literal, since it is joined to its neighbours at compile
  // time.
  EXPECT_EQ(version.out, "tolven " TOLVEN_VERSION "\n");
  EXPECT_EQ(version.err, "");

  // Neither starts the program: no banner, no question.
  for (const Answer& a : {help, version}) EXPECT_EQ(a.out.find("Enter path"), std::string::npos);
}

TEST(CommandLineTest, AnyOtherArgumentIsRefusedWithTheUsageOnStandardError) {
  TempDir dir;
  const std::string usage = runWithArguments(dir, {"--help"}).out;
  const std::vector<std::vector<std::string>> cases = {
      {"-h"}, {"--helpme"}, {"family.ged"}, {"--version", "new.ged"}, {""}};
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE(args.front());
    const Answer a = runWithArguments(dir, args);
    EXPECT_EQ(a.exitCode, 2);
    EXPECT_EQ(a.out, "");
    // After a leading --version the extra word is the one named: {"--version", "new.ged"} gives
    // 'new.ged', while {""} gives ''.
    const std::string refused = args.front() == "--version" ? args.back() : args.front();
    EXPECT_EQ(a.err, "tolven: unknown argument '" + refused + "'\n\n" + usage);
  }
}

}  // namespace
}  // namespace tolven::e2e
